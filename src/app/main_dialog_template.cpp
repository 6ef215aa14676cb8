/*
 * Lays out the main dialog as a constant table and reads the text of its controls back. Each row
 * gives an id, a kind, a caption, style bits and a rectangle, and the rows' order is the tab
 * order. Rows with id -1 are captions and frames that no code addresses, while the two status
 * lines start empty and are filled by recompute. The lines of the blend list must keep the order
 * of BlendMode, since make_tile casts the selected index straight to it.
 */
#include "app/main_dialog_template.h"

#include "foundation/translation.h"
#include "window/styles.h"

namespace tilomat {

namespace {

// Labels, group boxes and status lines pass 0 instead, so the Tab key skips them.
constexpr uint32_t kTab = kWsTabStop;

// Rectangles in dialog units: x, y, width, height.
constexpr DialogItem kItems[] = {
    {kSourceNameEdit, ControlKind::Edit, "", kTab, {11, 12, 260, 12}},
    {kViewButton, ControlKind::Button, Text::ru("Просмотр..."), kTab, {162, 28, 57, 13}},
    {kBrowseButton, ControlKind::Button, Text::ru("Выбрать..."), kTab, {222, 28, 49, 13}},
    {kSizeFromSourceCheck,
     ControlKind::CheckBox,
     Text::ru("как у источника"),
     kTab | kAutoCheck,
     {117, 67, 86, 11}},
    {kWidthEdit, ControlKind::Edit, "", kTab | kDigitsOnly, {221, 59, 49, 12}},
    {kHeightEdit, ControlKind::Edit, "", kTab | kDigitsOnly, {221, 74, 49, 12}},
    {kOverlapXEdit, ControlKind::Edit, "", kTab | kDigitsOnly, {221, 89, 49, 12}},
    {kEqualizeCheck,
     ControlKind::CheckBox,
     Text::ru("Выровнять освещение"),
     kTab | kAutoCheck,
     {117, 89, 101, 11}},
    {kOverlapYEqualCheck,
     ControlKind::CheckBox,
     Text::ru("равно горизонтальному"),
     kTab | kAutoCheck,
     {117, 104, 96, 11}},
    {kOverlapYEdit, ControlKind::Edit, "", kTab | kDigitsOnly, {221, 104, 49, 12}},
    {kPreviewCheck,
     ControlKind::CheckBox,
     Text::ru("Просмотр"),
     kTab | kAutoCheck,
     {11, 150, 96, 11}},
    {kBlendList,
     ControlKind::ComboBox,
     Text::ru("Плавный переход\nШов по рисунку"),
     kTab,
     {110, 147, 76, 14}},
    {kSaveButton,
     ControlKind::Button,
     Text::ru("Сохранить как..."),
     kTab | kCentredText,
     {190, 147, 81, 14}},
    {-1, ControlKind::GroupBox, Text::ru("Параметры"), 0, {5, 49, 273, 73}},
    {-1, ControlKind::Static, Text::ru("Ширина:"), 0, {11, 60, 46, 10}},
    {-1, ControlKind::Static, Text::ru("Высота:"), 0, {11, 75, 49, 10}},
    {-1, ControlKind::Static, Text::ru("Горизонтальное смещение:"), 0, {11, 90, 101, 10}},
    {-1, ControlKind::Static, Text::ru("Вертикальное смещение:"), 0, {11, 105, 101, 10}},
    {-1, ControlKind::GroupBox, Text::ru("Результат"), 0, {5, 125, 273, 42}},
    {kTileStatus, ControlKind::Static, "", 0, {11, 136, 260, 10}},
    {kSourceStatus, ControlKind::Static, "", 0, {11, 31, 147, 10}},
    {-1, ControlKind::GroupBox, Text::ru("Источник"), 0, {5, 2, 273, 45}},
};

}  // namespace

std::string item_text(const Window& dialog, int32_t id) {
    // Same size as kTextCapacity in the dialog's code, where open_source turns away longer names
    // before calling here: 255 bytes and the closing null fit, 256 would be cut.
    char buffer[256];
    dialog.get_item_text(id, buffer, sizeof buffer);
    // Builds the string up to the first null, so the result outlives the local buffer.
    return buffer;
}

// Not visible until start-up has filled it; a caption, a system menu and a minimise box.
const DialogTemplate kMainDialogTemplate{
    kWsPopup | kWsCaption | kWsSysMenu | kWsMinimizeBox, {284, 172}, kItems};

}  // namespace tilomat
