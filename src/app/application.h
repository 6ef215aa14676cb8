#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/about_box.h"
#include "app/preview_view.h"
#include "app/reduced_tile.h"
#include "foundation/geometry.h"
#include "raster/deep_picture.h"
#include "tile/source_picture.h"
#include "tile/tile_surfaces.h"
#include "window/menu.h"
#include "window/window.h"

namespace tilomat {

// Everything the tool's windows share, built in this order and destroyed in reverse. The plain
// values come first, so the windows' handlers may still use them while the windows go.
struct Application {
    explicit Application(std::string settings_file);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Whether "Сохранять настройки при выходе" carries its check mark.
    bool save_on_exit() const;

    const std::string settings_path;
    bool started = false;           // the dialog was started whole and shown
    int32_t save_on_exit_item = 0;  // position in the system menu
    bool preview_painted = false;   // the preview's last paint drew the tile
    // The preview's last paint failed and was reported: it shows nothing until the tile or the
    // zoom changes, rather than failing again behind the box at every repaint.
    bool preview_failed = false;
    static constexpr Rect kDefaultPreviewRect{0, 0, 300, 200};
    Rect preview_rect = kDefaultPreviewRect;
    uint32_t preview_state = 24;
    // How the preview lays the tile: not stored, so each run starts at the plain tiling.
    PreviewView preview_view;
    std::optional<Point> preview_drag;  // where a drag with the left button last was
    int32_t preview_wheel = 0;          // the wheel's turn short of a whole notch
    int32_t preview_marks_item = 0;     // position in the preview's menu
    char save_path[256] = {};           // the save dialog's name buffer
    TileParameters tile_parameters;     // those the valid tile was made with
    // The source at its own depth when it holds 16-bit samples or alpha, which a PNG tile keeps.
    std::optional<DeepPicture> deep_source;
    // The tile as the preview shows it when it has alpha: over a checkerboard. Not valid: the
    // preview shows the tile itself.
    MemorySurface shown_tile;
    bool shown_tile_valid = false;

    Window main_dialog;
    SourcePicture source;
    TileSurfaces tiles;
    ReducedTile preview_reduced;
    Window preview_window;
    Menu system_menu;
    Menu preview_menu;
    AboutBox about;
};

}  // namespace tilomat
