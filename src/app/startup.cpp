/*
 * Builds the main dialog from the stored settings and runs the program around it. The order in
 * start matters: the window comes first, then its place and controls are restored, and only then
 * is the handler attached, the state computed and the dialog shown. run_program puts start and the
 * message loop under one error collector, so a failure in either is reported there.
 */
#include "app/startup.h"

#include <string>

#include "app/application.h"
#include "app/dialog_shortcuts.h"
#include "app/extra_settings.h"
#include "app/main_dialog.h"
#include "app/main_dialog_template.h"
#include "app/settings_file.h"
#include "app/source_drop.h"
#include "foundation/error_collector.h"
#include "window/message_loop.h"
#include "window/system_menu.h"

namespace tilomat {

namespace {

constexpr int32_t kDialogIcon = 104;

void add_system_menu_items(Application& app, const SettingsRecord& settings) {
    Menu& menu = app.system_menu;
    menu.attach_system_menu(app.main_dialog);
    menu.separator_pending = true;
    menu.insert_item(Text::tr("Сохранить настройки").c_str(), 0, 0, -1);
    // Only a stored 1 ticks this item, while the check boxes filled below take any non-zero value
    // as ticked.
    app.save_on_exit_item = menu.insert_item(Text::tr("Сохранять настройки при выходе").c_str(), 1,
                                             settings.save_on_exit == 1 ? kMenuChecked : 0, -1);
    menu.separator_pending = true;
    menu.insert_item(Text::tr("О программе...").c_str(), 2, 0, -1);
}

void fill_controls(Window& dialog, const SettingsRecord& settings, const ExtraSettings& extra) {
    dialog.set_item_text(kSourceNameEdit, settings.source_name.c_str());
    const std::pair<int32_t, int32_t> numbers[] = {{kWidthEdit, settings.area_width},
                                                   {kHeightEdit, settings.area_height},
                                                   {kOverlapXEdit, settings.overlap_x},
                                                   {kOverlapYEdit, settings.overlap_y}};
    for (const auto& [id, value] : numbers)
        dialog.set_item_text(id, std::to_string(value).c_str());
    dialog.set_check(kSizeFromSourceCheck, settings.size_as_source != 0 ? 1 : 0);
    dialog.set_check(kOverlapYEqualCheck, settings.vertical_as_horizontal != 0 ? 1 : 0);
    dialog.set_check(kPreviewCheck, settings.show_preview != 0 ? 1 : 0);
    // The list's index is the BlendMode value, and save_settings casts it back: the entries must
    // stay in the enum's order.
    dialog.set_selection(kBlendList, static_cast<int32_t>(extra.blend));
    dialog.set_check(kEqualizeCheck, extra.equalize ? 1 : 0);
}

}  // namespace

void start(Application& app, const std::optional<std::string>& source_name) {
    Window& dialog = app.main_dialog;
    dialog.create_dialog(nullptr, kMainDialogTemplate);
    dialog.set_title("Tilomat v.1.2");
    dialog.set_icon(kDialogIcon);
    const SettingsRecord settings = load_settings(app.settings_path);
    add_system_menu_items(app, settings);
    // Kept in the application because save_settings writes these back while no preview window is
    // open.
    app.preview_rect = {settings.preview_x, settings.preview_y, settings.preview_width,
                        settings.preview_height};
    app.preview_state = settings.preview_state;
    // dialog_x alone tells that no place was stored; dialog_y is not looked at.
    if (settings.dialog_x == SettingsRecord::kNoPosition) {
        dialog.center(nullptr);
    } else {
        dialog.move_to(settings.dialog_x, settings.dialog_y);
        // Screens change between runs: a dialog stored off them comes back within reach.
        dialog.bring_within_reach();
    }
    // copy adds no terminating zero, so the buffer must be zeroed beforehand. A longer path is
    // cut, leaving the last byte untouched.
    settings.save_path.copy(app.save_path, sizeof app.save_path - 1);
    fill_controls(dialog, settings,
                  load_extra_settings(extra_settings_file_name(app.settings_path)));
    // After fill_controls, which would otherwise put the stored name back over the given one.
    if (source_name) dialog.set_item_text(kSourceNameEdit, source_name->c_str());
    // Needs the controls to exist, since it installs its filter on those it finds.
    accept_dropped_sources(app);
    add_dialog_shortcuts(app);
    // Only now: filling the edits above raised edit notifications that must change nothing.
    dialog.add_handler(dialog_handler, &app);
    // The handler saw none of the edits made above, so their outcome is worked out here once.
    recompute(app);
    // A dialog that came back hidden or disabled could not be closed by its user: an older build
    // stored such states, so they are not taken from the file either.
    dialog.set_state(settings.dialog_state | WindowState::Enabled | WindowState::Visible);
    app.started = true;
}

int32_t run_program(Application& app, const std::optional<std::string>& source_name) {
    // Stays -1 when start or the loop throws, as the assignment below is then never reached.
    int32_t code = -1;
    if (!collect_all_errors([&] {
            start(app, source_name);
            code = run_message_loop();
        })) {
        error_collector().report();
    }
    return code;
}

std::string absolute_source_name(const std::string& name, const std::string& folder) {
    // With the folder /home/u or /home/u/, "a.bmp" becomes /home/u/a.bmp. Nothing is normalised:
    // "../a.bmp" becomes /home/u/../a.bmp. An empty name stays empty rather than turning into the
    // folder.
    if (name.empty() || name.front() == '/' || name.starts_with("::")) return name;
    return folder.ends_with('/') ? folder + name : folder + '/' + name;
}

}  // namespace tilomat
