#include "app/settings_file.h"

#include "app/application.h"
#include "app/extra_settings.h"
#include "app/main_dialog_template.h"
#include "app/settings_location.h"
#include "foundation/errors.h"
#include "streams/file_memory.h"
#include "streams/replace_file.h"
#include "tile/tile_blend.h"

namespace tilomat {

namespace {

constexpr uint32_t kAccess = kGenericRead | kGenericWrite;
constexpr uint32_t kFlags = kRandomAccess | kArchive;

int32_t item_number(const Window& dialog, int32_t id, const char* refusal) {
    const auto number = parse_int(item_text(dialog, id));
    if (!number) throw_error(refusal, "TLMAT");
    return *number;
}

uint8_t checked(const Window& dialog, int32_t id) {
    return dialog.get_check(id) != 0 ? 1 : 0;
}

SettingsRecord current_settings(Application& app) {
    const Window& dialog = app.main_dialog;
    SettingsRecord r;
    r.source_name = item_text(dialog, kSourceNameEdit);
    r.save_path = app.save_path;
    r.size_as_source = checked(dialog, kSizeFromSourceCheck);
    r.vertical_as_horizontal = checked(dialog, kOverlapYEqualCheck);
    r.show_preview = checked(dialog, kPreviewCheck);
    r.area_width = item_number(dialog, kWidthEdit, Text::ru("Неверно задана ширина"));
    r.area_height = item_number(dialog, kHeightEdit, Text::ru("Неверно задана высота"));
    r.overlap_x =
        item_number(dialog, kOverlapXEdit, Text::ru("Неверно задано горизонтальное смещение"));
    r.overlap_y =
        item_number(dialog, kOverlapYEdit, Text::ru("Неверно задано вертикальное смещение"));
    r.save_on_exit = app.save_on_exit() ? 1 : 0;
    const Rect dialog_rect = dialog.get_normal_rect();
    r.dialog_x = dialog_rect.x;
    r.dialog_y = dialog_rect.y;
    // A dialog stored hidden or disabled would come back as one the user cannot close.
    r.dialog_state = dialog.get_state() | WindowState::Enabled | WindowState::Visible;
    // A closed preview keeps the place it had when it closed, or the one loaded at start.
    const bool preview_open = app.preview_window.widget() != nullptr;
    const Rect preview = preview_open ? app.preview_window.get_normal_rect() : app.preview_rect;
    r.preview_x = preview.x;
    r.preview_y = preview.y;
    r.preview_width = preview.width;
    r.preview_height = preview.height;
    r.preview_state = preview_open ? app.preview_window.get_state() : app.preview_state;
    return r;
}

}  // namespace

SettingsRecord load_settings(const std::string& file_name) {
    try {
        SettingsBytes bytes;
        FileMemory file(file_name, kOpenExisting, kAccess, kFlags, kShareNone);
        file.read(bytes.data(), 0, static_cast<int32_t>(bytes.size()));
        if (auto record = decode_settings(bytes)) return *record;
    } catch (...) {
        // Whatever went wrong, the defaults serve.
    }
    return {};
}

// The new record replaces the file only once it is whole on the disk: a failed save keeps the
// settings there were. The settings beyond the record follow in their own file.
void save_settings(Application& app) {
    const SettingsBytes bytes = encode_settings(current_settings(app));
    const Window& dialog = app.main_dialog;
    const ExtraSettings extra{static_cast<BlendMode>(dialog.get_selection(kBlendList)),
                              dialog.get_check(kEqualizeCheck) != 0};
    make_settings_folders(app.settings_path);
    replace_file(app.settings_path, [&](FileMemory& file) {
        file.write(bytes.data(), 0, static_cast<int32_t>(bytes.size()));
    });
    save_extra_settings(extra_settings_file_name(app.settings_path), extra);
}

}  // namespace tilomat
