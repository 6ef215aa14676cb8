#pragma once

#include <string>
#include <vector>

namespace tilomat {

// What a batch that keeps its made tiles finds under a tile's name.
struct ExistingTile {
    // A tile not older than the file its source is read from (a resource's: the program's own
    // file). A tile made within the same tick of the file clock as its source counts as made
    // from it. When either cannot be looked at, the tile is to be made.
    bool up_to_date = false;
    // Why the source cannot be made: something other than a tile file of the format has the
    // tile's name (a folder, a device, a file of other content), which a tile must not replace.
    std::string refusal;
};
ExistingTile existing_tile(const std::string& source, bool literal, const std::string& tile);

// Removes what a killed run left beside the tiles: files under the temporary names a tile is
// written under before it is renamed into place.
void remove_leftovers(const std::vector<std::string>& tiles);

}  // namespace tilomat
