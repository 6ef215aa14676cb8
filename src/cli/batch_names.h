#pragma once

#include <string>

namespace tilomat {

// The file a batch writes the tile of a source to: in the folder, named after the source (a
// file's name without its folder and extension, a container path's last chunk, a resource's
// name) with the format as extension. The name is always one plain file name in the folder: a
// resource or chunk name that holds folders gives its last part, and one that is only "." or
// ".." gives "tile". A literal source (a file found by walking a folder) is a path and nothing
// else: only slashes end its folders, so a backslash stays part of its name.
std::string batch_output_name(const std::string& folder, const std::string& source,
                              const std::string& format, bool literal = false);

// Whether the name's extension is one that picture and movie files of the readers carry, so
// that a file of that name which no reader takes is a damaged picture, not a stray file.
bool names_a_picture(const std::string& name);

// The file a source is read from: a container path's first component, the program's own file
// for a resource, a literal source itself.
std::string file_of_source(const std::string& source, bool literal = false);

}  // namespace tilomat
