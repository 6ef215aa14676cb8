#include "app/settings_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "app/application.h"
#include "app/main_dialog_template.h"
#include "foundation/errors.h"
#include "streams/file_memory.h"
#include "streams/replace_file.h"
#include "tile/tile_blend.h"

namespace tilomat {

namespace {

constexpr const char* kFileName = "tlmat.cfg";

constexpr uint32_t kAccess = kGenericRead | kGenericWrite;
constexpr uint32_t kFlags = kRandomAccess | kArchive;

bool exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

std::string config_home() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Relative paths are to be ignored, as if the variable were unset.
    if (xdg != nullptr && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config";
}

// Makes the folder of a settings file under the configuration home, parents first.
void make_folders(const std::string& file_name) {
    for (size_t slash = file_name.find('/', 1); slash != std::string::npos;
         slash = file_name.find('/', slash + 1)) {
        const std::string folder = file_name.substr(0, slash);
        if (!exists(folder) && mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
            throw_system_error();
    }
}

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
    r.dialog_state = dialog.get_state();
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

// An installed copy sits in a bin folder beside the share folder its menu entry went to; the
// system's folders may be writable (for the superuser), but are no place for one user's settings.
bool installed(const std::string& folder) {
    const std::string bin = "/bin/";
    return folder.size() >= bin.size() &&
           folder.compare(folder.size() - bin.size(), bin.size(), bin) == 0 &&
           exists(folder + "../share/applications/tilomat.desktop");
}

}  // namespace

std::string program_folder() {
    std::vector<char> path(4096);
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) throw_system_error();
    const std::string exe(path.data(), static_cast<size_t>(length));
    return exe.substr(0, exe.rfind('/') + 1);
}

std::string settings_file_name(const std::string& folder) {
    const std::string beside = folder + kFileName;
    const bool writable = access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
    if (exists(beside) || (writable && !installed(folder))) return beside;
    return config_home() + "/tilomat/" + kFileName;
}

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
// settings there were.
void save_settings(Application& app) {
    const SettingsBytes bytes = encode_settings(current_settings(app));
    make_folders(app.settings_path);
    replace_file(app.settings_path, [&](FileMemory& file) {
        file.write(bytes.data(), 0, static_cast<int32_t>(bytes.size()));
    });
}

}  // namespace tilomat
