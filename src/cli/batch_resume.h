#pragma once

#include <string>
#include <vector>

namespace tilomat {

// Whether the tile exists and is not older than the file its source is read from (a
// resource's: the program's own file). A tile made within the same tick of the file clock as its
// source counts as made from it. When either cannot be looked at, the tile is to be made.
bool tile_up_to_date(const std::string& source, const std::string& tile);

// Removes what a killed run left beside the tiles: files under the temporary names a tile is
// written under before it is renamed into place.
void remove_leftovers(const std::vector<std::string>& tiles);

}  // namespace tilomat
