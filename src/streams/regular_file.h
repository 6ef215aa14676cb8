#pragma once

#include <string>

namespace tilomat {

// Opens the named file with the given open(2) access and creation flags, but only a regular
// file: a FIFO, a device, a socket or a directory is refused at once, without blocking on it or
// reading from it, as if it were missing. The descriptor is closed on exec. Returns the
// descriptor, or -1 with errno set.
int open_regular_file(const std::string& name, int flags);

}  // namespace tilomat
