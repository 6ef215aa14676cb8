#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_options.h"

namespace tilomat {

// One source of a batch and the tile it becomes.
struct BatchItem {
    std::string source;
    std::string output;
    // The source's path below the folder given (a source given by itself: its file name), which
    // chooses its shard: the same on every machine, wherever the folder is mounted.
    std::string shard_key;
    // Found by walking a folder: its name is a file's path and nothing else, and a file that no
    // reader takes is skipped, not failed, unless its extension names a picture.
    bool walked = false;
    // A symbolic link found by walking whose target is not there: skipped, and said so.
    bool dangling = false;
    // Why the item cannot be made at all (another source has its tile's name, a folder cannot be
    // read), or empty.
    std::string failure;
};

// The batch's items, in a fixed order: the sources as given, a folder (with recursive) in
// place of its regular files sorted by their paths below it, at any depth, then its dangling
// links, sorted the same way. A walked file's tile mirrors its path below the folder in the
// output folder; a walk does not enter the output folder. Of two items with one tile name the
// later one fails.
std::vector<BatchItem> batch_items(const CliOptions& o);

// 64-bit FNV-1a of the bytes: a hash that stays the same on every machine and build.
uint64_t stable_hash(std::string_view bytes);

bool in_shard(const BatchItem& item, BatchShard shard);

}  // namespace tilomat
