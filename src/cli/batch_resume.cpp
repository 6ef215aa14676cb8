#include "cli/batch_resume.h"

#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "streams/replace_file.h"
#include "streams/source_name.h"

namespace tilomat {

namespace fs = std::filesystem;

bool tile_up_to_date(const std::string& source, const std::string& tile) {
    // A path into a container is read from the file its first component names.
    const std::string file =
        resource_name(source) ? "/proc/self/exe" : source.substr(0, source.find("\\\\"));
    std::error_code unknown;
    const auto source_time = fs::last_write_time(file, unknown);
    if (unknown) return false;
    const auto tile_time = fs::last_write_time(tile, unknown);
    return !unknown && tile_time >= source_time;
}

void remove_leftovers(const std::vector<std::string>& tiles) {
    std::map<fs::path, std::set<std::string>> names_in;
    for (const std::string& tile : tiles) {
        const fs::path path(tile);
        names_in[path.parent_path()].insert(path.filename().string());
    }
    for (const auto& [folder, names] : names_in) {
        std::error_code unknown;
        std::vector<fs::path> leftovers;
        fs::directory_iterator entries(folder.empty() ? fs::path(".") : folder, unknown);
        for (; !unknown && entries != fs::directory_iterator(); entries.increment(unknown)) {
            const std::string name = entries->path().filename().string();
            const size_t dot = name.rfind('.');
            if (dot == std::string::npos) continue;
            const auto tile = names.find(name.substr(0, dot));
            if (tile != names.end() && is_temporary_name(name, *tile)) {
                leftovers.push_back(entries->path());
            }
        }
        for (const fs::path& leftover : leftovers)
            fs::remove(leftover, unknown);
    }
}

}  // namespace tilomat
