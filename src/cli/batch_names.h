#pragma once

#include <string>

namespace tilomat {

// The file a batch writes the tile of a source to: in the folder, named after the source (a
// file's name without its folder and extension, a container path's last chunk, a resource's
// name) with the format as extension.
std::string batch_output_name(const std::string& folder, const std::string& source,
                              const std::string& format);

}  // namespace tilomat
