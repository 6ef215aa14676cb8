#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tilomat::fuzzing {

// Runs everything outside bytes can reach through a container: the reader over every chunk and
// every container nested in one, a picture with its frames selected forward and back and every
// byte it hands out read, the input taken as a path name, and the resolver on names made of the
// container's chunk names, with the bytes written to scratch_file. The errors the program
// reports (c_err_s, system codes) are expected and swallowed; anything else gets through, and a
// read outside the data is the sanitizers' to find.
void exercise_metafile(std::span<const uint8_t> bytes, const std::string& scratch_file);

}  // namespace tilomat::fuzzing
