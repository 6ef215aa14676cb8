#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "streams/file_memory.h"

namespace tilomat {

// Writes a file in the place of file_name: write fills a new file under a temporary name in the
// same folder, which is renamed over the target once its bytes are on the disk. A failed write
// leaves whatever had the name as it was, and no temporary file. A target that is open without
// sharing (a current source) is refused with the open error, like one that cannot be opened.
void replace_file(const std::string& file_name, const std::function<void(FileMemory&)>& write);

// Whether name (without folder) has the form of the temporary names replace_file writes
// file_name (without folder) under: what a process killed while writing leaves behind.
bool is_temporary_name(std::string_view name, std::string_view file_name);

}  // namespace tilomat
