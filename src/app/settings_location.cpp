#include "app/settings_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "foundation/error_collector.h"
#include "foundation/errors.h"

namespace tilomat {

namespace {

constexpr const char* kFileName = "tlmat.cfg";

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

std::string program_folder_or_current() {
    std::string folder;
    if (!collect_all_errors([&] { folder = program_folder(); })) error_collector().report();
    return folder;
}

std::string settings_file_name(const std::string& folder) {
    const std::string beside = folder + kFileName;
    const bool writable = access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
    if (exists(beside) || (writable && !installed(folder))) return beside;
    return config_home() + "/tilomat/" + kFileName;
}

void make_settings_folders(const std::string& file_name) {
    for (size_t slash = file_name.find('/', 1); slash != std::string::npos;
         slash = file_name.find('/', slash + 1)) {
        const std::string folder = file_name.substr(0, slash);
        if (!exists(folder) && mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
            throw_system_error();
    }
}

}  // namespace tilomat
