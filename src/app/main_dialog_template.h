#pragma once

#include <cstdint>
#include <string>

#include "window/dialog.h"

namespace tilomat {

// Control ids of the main dialog.
enum MainDialogItem : int32_t {
    kBrowseButton = 5,
    kViewButton = 6,
    kSourceNameEdit = 1002,
    kWidthEdit = 1004,
    kHeightEdit = 1005,
    kOverlapXEdit = 1006,
    kSaveButton = 1007,
    kOverlapYEdit = 1008,
    kOverlapYEqualCheck = 1016,   // "равно горизонтальному"
    kSizeFromSourceCheck = 1017,  // "как у источника"
    kTileStatus = 1019,
    kPreviewCheck = 1021,
    kSourceStatus = 1024,
    kBlendList = 1030,      // how the bands are blended: the items of BlendMode, in order
    kEqualizeCheck = 1031,  // "Выровнять освещение"
};

// The main dialog's template: its frame and its controls in tab order.
extern const DialogTemplate kMainDialogTemplate;

// The text of one of the dialog's items, cut to the 255 bytes its buffers hold.
std::string item_text(const Window& dialog, int32_t id);

}  // namespace tilomat
