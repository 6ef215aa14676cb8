/*
 * Lets a batch run again over an output folder that already holds tiles. existing_tile looks at
 * what lies under a tile's name and answers in one of three ways: a refusal, an up-to-date tile,
 * or neither, which means that the tile is to be made. remove_leftovers goes through the folders
 * of the given tiles and deletes the files that carry temporary names of those tiles.
 */
#include "cli/batch_resume.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

#include "cli/batch_names.h"
#include "cli/filled_text.h"
#include "foundation/translation.h"
#include "streams/replace_file.h"
#include "streams/source_name.h"

namespace tilomat {

namespace fs = std::filesystem;

namespace {

// Whether the file begins as a tile of its name's format does.
bool begins_as_tile(const std::string& tile) {
    static const std::string_view png("\x89PNG\r\n\x1a\n", 8), bmp("BM");
    const std::string_view head = has_extension(tile, ".png") ? png : bmp;
    std::string bytes(head.size(), '\0');
    std::ifstream file(tile, std::ios::binary);
    // A file shorter than the signature fails the read, so an empty file is no tile either.
    return file.read(bytes.data(), static_cast<std::streamsize>(bytes.size())) && bytes == head;
}

}  // namespace

ExistingTile existing_tile(const std::string& source, bool literal, const std::string& tile) {
    std::error_code unknown;
    // Links are followed, so a link to a tile counts as the tile. A status that cannot be read
    // does not count as existing and ends as a tile to be made.
    const fs::file_status status = fs::status(tile, unknown);
    if (!fs::exists(status)) return {};
    if (!fs::is_regular_file(status)) {
        return {false, filled_text(Text::ru("под именем плитки %s лежит не файл"), {tile})};
    }
    // The content is checked before the times, so a foreign file is refused even when it is newer
    // than the source.
    if (!begins_as_tile(tile)) {
        return {false, filled_text(
                           Text::ru("под именем плитки %s лежит файл, который не является плиткой"),
                           {tile})};
    }
    const auto source_time = fs::last_write_time(file_of_source(source, literal), unknown);
    if (unknown) return {};
    const auto tile_time = fs::last_write_time(tile, unknown);
    return {!unknown && tile_time >= source_time, {}};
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
            // The part before the last dot has to be a tile's full name, extension included:
            // sea.bmp.x is looked up as sea.bmp.
            const size_t dot = name.rfind('.');
            if (dot == std::string::npos) continue;
            const auto tile = names.find(name.substr(0, dot));
            if (tile != names.end() && is_temporary_name(name, *tile)) {
                leftovers.push_back(entries->path());
            }
        }
        // Removed after the loop, because it is unspecified whether a directory_iterator notices
        // changes made while it runs.
        for (const fs::path& leftover : leftovers)
            fs::remove(leftover, unknown);
    }
}

}  // namespace tilomat
