#include "app/main_dialog.h"

#include <QtGlobal>
#include <cerrno>
#include <cstdio>
#include <new>
#include <optional>
#include <string>

#include "app/application.h"
#include "app/checkered_tile.h"
#include "app/main_dialog_template.h"
#include "app/preview_window.h"
#include "app/save_progress.h"
#include "app/settings_file.h"
#include "display/image_viewer.h"
#include "foundation/error_collector.h"
#include "images/image_loader.h"
#include "images/still_image.h"
#include "streams/source_name.h"
#include "tile/deep_tile.h"
#include "tile/tile_blend.h"
#include "tile/tile_file.h"
#include "window/file_dialogs.h"
#include "window/message_loop.h"

namespace tilomat {

namespace {

constexpr int32_t kTextCapacity = 256;

// The system-menu commands of the dialog.
constexpr intptr_t kSaveSettingsCommand = 0;
constexpr intptr_t kSaveOnExitCommand = 1;
constexpr intptr_t kAboutCommand = 2;

// Opens the named source with a still picture's 16-bit samples or alpha beside its 24 bits, for
// the PNG tiles saved and the preview's checkerboard: one decoding gives both. A picture too
// large for memory with both is still a source, in 24 bits alone, as before.
void load_source(Application& app, const std::string& name) {
    try {
        app.source.load(name, false, {}, DeepSamples::Beside);
        app.deep_source = app.source.take_samples();
        return;
    } catch (const std::bad_alloc&) {
    } catch (SystemCode code) {
        if (code != ENOMEM) throw;
    }
    app.source.load(name);
}

// Opens the named source and makes it a 24-bit raster. A name that does not open only shows in
// the status line, since every keystroke in the name field tries the name typed so far; a source
// that opens but cannot be decoded or converted is reported at once and leaves no source.
void open_source(Application& app) {
    app.deep_source.reset();
    // A name longer than the field holds would open as its first bytes: another file, maybe.
    if (app.main_dialog.item_text_length(kSourceNameEdit) >= kTextCapacity) return;
    try {
        load_source(app, item_text(app.main_dialog, kSourceNameEdit));
    } catch (...) {
        app.source.release();
        return;
    }
    bool failed = true;
    collect_errors([&] {
        app.source.make_tile_source();
        failed = false;
    });
    if (failed) {
        release_source(app);
        error_collector().report();
    }
}

std::string source_status(const Image* source) {
    if (source == nullptr) return Text::tr("Не удалось открыть файл...");
    const Size size = source->get_size();
    char text[128];
    std::snprintf(text, sizeof text, Text::tr("Ширина:  %d,  высота:  %d").c_str(), size.width,
                  size.height);
    std::string status = text;
    // What the picture holds beyond 24-bit colour, which a PNG tile keeps.
    if (const auto* still = dynamic_cast<const StillImage*>(source)) {
        if (still->stored_format().bits == 16) status += ",  " + Text::tr("16 бит");
        if (still->stored_format().has_alpha()) status += ",  " + Text::tr("альфа");
    }
    return status;
}

// Numbers that break a rule give no tile, silently: the status line says so. A tile that cannot
// be made (too large for memory or for a file) is told at once, and leaves no tile either.
void make_tile(Application& app, bool size_from_source, bool overlap_y_equal) {
    const Window& dialog = app.main_dialog;
    Image& source = *app.source.image();
    const Size size = source.get_size();
    const TileInput input{size_from_source,
                          overlap_y_equal,
                          size.width,
                          size.height,
                          item_text(dialog, kWidthEdit),
                          item_text(dialog, kHeightEdit),
                          item_text(dialog, kOverlapXEdit),
                          item_text(dialog, kOverlapYEdit)};
    auto parameters = read_tile_parameters(input);
    if (!parameters) return;
    parameters->blend = static_cast<BlendMode>(dialog.get_selection(kBlendList));
    parameters->equalize = dialog.get_check(kEqualizeCheck) != 0;
    app.tile_parameters = *parameters;
    app.shown_tile_valid = false;
    const bool checkered = app.deep_source && app.deep_source->format().has_alpha();
    if (!collect_all_errors([&] {
            // The checkerboard first: the tile's making asks the preview to repaint.
            if (checkered) {
                lay_over_checkerboard(make_deep_tile(*app.deep_source, *parameters),
                                      app.shown_tile);
                app.shown_tile_valid = true;
            }
            app.tiles.generate_tile(source, *parameters);
        })) {
        // What the failed attempt took is given back before the box waits for the user.
        app.tiles.tile_surface.free();
        app.tiles.scaled_source.free();
        app.shown_tile.free();
        app.shown_tile_valid = false;
        error_collector().report();
    }
}

void follow_preview_check(Application& app) {
    const int32_t check = app.main_dialog.get_check(kPreviewCheck);
    if (check == 1 && app.preview_window.widget() == nullptr) {
        open_preview(app);
    } else if (check == 0) {
        app.preview_window.destroy();
    }
}

std::string tile_status(Application& app) {
    if (app.tiles.tile_valid) {
        const Size size = app.tiles.tile_surface.get_size();
        return tile_status_text(size.width, size.height);
    }
    // The last tile must not stay on show: the preview turns grey.
    if (app.preview_painted && app.preview_window.widget() != nullptr)
        app.preview_window.invalidate(nullptr, true);
    return Text::tr("Отсутствует...");
}

void on_system_command(Application& app, intptr_t id) {
    switch (id) {
        case kSaveSettingsCommand:
            save_settings(app);
            break;
        case kSaveOnExitCommand:
            app.system_menu.set_checked(app.save_on_exit_item, !app.save_on_exit());
            break;
        case kAboutCommand:
            app.about.show(app.main_dialog);
            break;
        default:
            break;
    }
}

void on_command(Application& app, intptr_t id) {
    switch (id) {
        case kBrowseButton:
            browse_source(app);
            break;
        case kViewButton:
            if (app.source.image() != nullptr) {
                view_source(app.main_dialog, *app.source.image(),
                            item_text(app.main_dialog, kSourceNameEdit));
            }
            break;
        case kSaveButton:
            save_tile(app);
            break;
        case kOverlapYEqualCheck:
        case kSizeFromSourceCheck:
        case kEqualizeCheck:
            app.tiles.tile_valid = false;
            recompute(app);
            break;
        case kPreviewCheck:
            // The tile stays; only the preview opens or closes.
            recompute(app);
            break;
        default:
            break;
    }
}

}  // namespace

void release_source(Application& app) {
    app.deep_source.reset();
    app.shown_tile.free();
    app.shown_tile_valid = false;
    app.tiles.tile_surface.free();
    app.tiles.scaled_source.free();
    app.source.release();
    app.tiles.tile_valid = false;
}

void recompute(Application& app) {
    Window& dialog = app.main_dialog;
    const bool size_from_source = dialog.get_check(kSizeFromSourceCheck) != 0;
    const bool overlap_y_equal = dialog.get_check(kOverlapYEqualCheck) != 0;
    dialog.enable_item(kWidthEdit, !size_from_source);
    dialog.enable_item(kHeightEdit, !size_from_source);
    dialog.enable_item(kOverlapYEdit, !overlap_y_equal);

    if (app.source.image() == nullptr) open_source(app);
    dialog.set_item_text_if_changed(kSourceStatus, source_status(app.source.image()).c_str());
    dialog.enable_item(kViewButton, app.source.image() != nullptr);

    if (!app.tiles.tile_valid && app.source.image() != nullptr)
        make_tile(app, size_from_source, overlap_y_equal);
    follow_preview_check(app);
    dialog.enable_item(kSaveButton, app.tiles.tile_valid);
    dialog.set_item_text_if_changed(kTileStatus, tile_status(app).c_str());
}

int32_t dialog_handler(Window& /*window*/, void* user_data, WindowEvent event, intptr_t arg) {
    Application& app = *static_cast<Application*>(user_data);
    switch (event) {
        case WindowEvent::Destroying:
            // A dialog whose start failed was never the user's to save.
            if (app.started && app.save_on_exit()) save_settings(app);
            break;
        case WindowEvent::Destroyed:
            release_source(app);
            post_quit(0);
            break;
        case WindowEvent::SystemCommand:
            on_system_command(app, arg);
            break;
        case WindowEvent::Command:
            on_command(app, arg);
            break;
        case WindowEvent::ComboSelectionOk:
            // Another blend mode: the same source and numbers, another tile.
            if (arg == kBlendList) {
                app.tiles.tile_valid = false;
                recompute(app);
            }
            break;
        case WindowEvent::EditUpdate:
            // A new name opens its source again; a new number only remakes the tile.
            if (arg == kSourceNameEdit) {
                release_source(app);
            } else {
                app.tiles.tile_valid = false;
            }
            recompute(app);
            break;
        default:
            break;
    }
    return 0;
}

void browse_source(Application& app) {
    char name[kTextCapacity];
    app.main_dialog.get_item_text(kSourceNameEdit, name, kTextCapacity);
    static const char kFilter[] =
        QT_TRANSLATE_NOOP("Text", "Файлы BMP, AVI") "\0*.img;*.dat;*.avi;*.bmp\0"
        QT_TRANSLATE_NOOP("Text", "Изображения") "\0*.png;*.jpg;*.jpeg;*.webp;*.tif;*.tiff\0"
        QT_TRANSLATE_NOOP("Text", "Все файлы") "\0*.*\0";
    if (choose_open_file(&app.main_dialog, kOfnHideReadOnly | kOfnPathMustExist | kOfnFileMustExist,
                         name, kTextCapacity, kFilter, nullptr)) {
        app.main_dialog.set_item_text(kSourceNameEdit, name);
    }
}

void save_tile(Application& app) {
    if (!app.tiles.tile_valid) return;
    static const char kFilter[] =
        QT_TRANSLATE_NOOP("Text", "Файлы BMP") "\0*.bmp\0" QT_TRANSLATE_NOOP(
            "Text", "Файлы PNG") "\0*.png\0" QT_TRANSLATE_NOOP("Text", "Все файлы") "\0*.*\0";
    if (!choose_save_file(&app.main_dialog, kOfnOverwritePrompt | kOfnPathMustExist, app.save_path,
                          sizeof app.save_path, kFilter, nullptr)) {
        return;
    }
    // A PNG tile keeps the source's 16 bits and alpha in either blend mode, as tilomat-cli's
    // does.
    const std::optional<DeepPicture>& deep = app.deep_source;
    if (!deep || !has_extension(app.save_path, ".png")) {
        save_with_progress(app.main_dialog.widget(), app.save_path, app.tiles.tile_surface);
        return;
    }
    save_with_progress(app.main_dialog.widget(), [&](const SaveProgress& progress) {
        write_deep_tile(app.save_path, *deep, app.tile_parameters, deep->format().bits, progress);
    });
}

}  // namespace tilomat
