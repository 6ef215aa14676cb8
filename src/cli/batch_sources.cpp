/*
 * Turns the sources of the command line into the flat list of items a batch works through, and
 * tells which items belong to a shard. batch_items takes the sources in order; with recursive, a
 * folder goes to add_folder, which gathers its files with walk and sorts them. A last pass over
 * the finished list marks the items whose tile name is already taken. The options must have
 * output_dir set, since it is dereferenced without a check. An unreadable folder or a taken name
 * does not stop the list but becomes an item with a failure text.
 */
#include "cli/batch_sources.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "cli/batch_names.h"
#include "cli/filled_text.h"
#include "foundation/errors.h"

namespace tilomat {

namespace fs = std::filesystem;

namespace {

// Appends one name to a folder as given, with one slash between them.
std::string joined(const std::string& folder, const std::string& name) {
    const bool has_slash = !folder.empty() && folder.back() == '/';
    return folder + (has_slash ? "" : "/") + name;
}

// What a walk finds below a folder, as paths relative to it.
struct Found {
    std::vector<std::string> files;       // regular files, and links to them
    std::vector<std::string> dangling;    // links to nothing
    std::vector<std::string> unreadable;  // subfolders that cannot be read
};

// Links to folders are not followed, so a walk ends.
void walk(const fs::path& folder, const fs::path& below, const fs::path& output_dir, Found& found) {
    std::error_code failed;
    fs::directory_iterator entries(folder / below, failed);
    for (; !failed && entries != fs::directory_iterator(); entries.increment(failed)) {
        const fs::path relative = below / entries->path().filename();
        std::error_code unknown;
        // is_directory follows links, so is_symlink has to be asked as well to keep a link to a
        // folder from being entered. Such a link matches none of the other branches and is left
        // out.
        if (!entries->is_symlink(unknown) && entries->is_directory(unknown)) {
            // Tiles in an output folder inside the source folder would otherwise be picked up as
            // sources on the next run. equivalent compares the folders themselves, so another
            // spelling of the same path is recognised too.
            if (!fs::equivalent(entries->path(), output_dir, unknown)) {
                walk(folder, relative, output_dir, found);
            }
        } else if (entries->is_regular_file(unknown)) {
            found.files.push_back(relative.generic_string());
        } else if (entries->is_symlink(unknown) && !fs::exists(entries->path(), unknown)) {
            found.dangling.push_back(relative.generic_string());
        }
    }
    // Also set when reading breaks off midway; the files found up to then stay in the list.
    if (failed) found.unreadable.push_back(below.generic_string());
}

// Everything after the last slash: a file's name, or the whole of a name without folders.
std::string after_folders(const std::string& source) {
    return source.substr(source.find_last_of('/') + 1);
}

void add_folder(const CliOptions& o, const std::string& folder, std::vector<BatchItem>& items) {
    Found found;
    walk(folder, {}, *o.output_dir, found);
    // A directory is read in no particular order, and the order decides which of two items with
    // one tile name is made.
    std::sort(found.files.begin(), found.files.end());
    const std::string format = o.format.value_or("bmp");
    for (const std::string& relative : found.files) {
        const size_t slash = relative.find_last_of('/');
        // For the output folder out and the relative path a/b/sea.jpg the mirror is out/a/b and
        // the tile out/a/b/sea.bmp.
        const std::string mirror = slash == std::string::npos
                                       ? *o.output_dir
                                       : joined(*o.output_dir, relative.substr(0, slash));
        items.push_back({joined(folder, relative),
                         batch_output_name(mirror, after_folders(relative), format, true),
                         relative,
                         true,
                         false,
                         {}});
    }
    std::sort(found.dangling.begin(), found.dangling.end());
    for (const std::string& relative : found.dangling)
        items.push_back({joined(folder, relative), {}, relative, true, true, {}});
    for (const std::string& relative : found.unreadable) {
        // An empty relative path means that the given folder itself could not be read.
        const std::string path = relative.empty() ? folder : joined(folder, relative);
        items.push_back(
            {path,
             {},
             relative,
             true,
             false,
             Text::tr("Ошибка") + " (FMEM): " +
                 message_with_name(Text::ru("Не удалось создать/открыть файл:\n\n%s"), path)});
    }
}

bool is_folder(const std::string& source) {
    std::error_code unknown;
    return fs::is_directory(source, unknown);
}

}  // namespace

std::vector<BatchItem> batch_items(const CliOptions& o) {
    std::vector<BatchItem> items;
    for (const std::string& source : o.sources) {
        if (o.recursive && is_folder(source)) {
            add_folder(o, source, items);
            continue;
        }
        items.push_back({source,
                         batch_output_name(*o.output_dir, source, o.format.value_or("bmp")),
                         after_folders(source),
                         false,
                         false,
                         {}});
    }
    // Two tiles of one name would overwrite each other.
    std::map<std::string, const BatchItem*> first_with;
    // The map holds pointers into items, which stay valid because the list is complete and no
    // longer grows.
    for (BatchItem& item : items) {
        // Dangling links and unreadable folders have no tile, so their empty outputs must not
        // count as one shared name.
        if (item.output.empty() || !item.failure.empty()) continue;
        // emplace leaves an existing entry alone, so at is the first holder of the name. For
        // a/sea.jpg and b/sea.png, both out/sea.bmp, the second gets the failure, and a third
        // would name a/sea.jpg as well.
        const auto [at, fresh] = first_with.emplace(item.output, &item);
        if (!fresh) {
            item.failure = filled_text(Text::ru("у плитки источника %s уже есть имя %s"),
                                       {at->second->source, item.output});
        }
    }
    return items;
}

uint64_t stable_hash(std::string_view bytes) {
    uint64_t hash = 0xcbf29ce484222325;
    for (const char byte : bytes) {
        // Without the cast a negative char would be sign-extended and change the upper bits too,
        // so the hash would depend on whether char is signed.
        hash ^= static_cast<uint8_t>(byte);
        hash *= 0x100000001b3;
    }
    return hash;
}

bool in_shard(const BatchItem& item, BatchShard shard) {
    // Each key has one remainder, so the shards 0 to count - 1 share out the items without
    // overlap. count must not be 0, which read_shard refuses.
    return stable_hash(item.shard_key) % shard.count == shard.index;
}

}  // namespace tilomat
