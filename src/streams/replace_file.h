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

// A file replace_file would write, written and on the disk under its temporary name but not yet
// renamed over its target: several of them are put in place only once every one is written.
// One never put in place is removed.
class PendingFile {
  public:
    // Writes the file as replace_file does, and with the same errors, up to the rename.
    PendingFile(const std::string& file_name, const std::function<void(FileMemory&)>& write);
    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&&) = delete;
    ~PendingFile();

    // Renames the file over its target, or fails with the open error naming the target and
    // removes it.
    void put_in_place();

    const std::string& file_name() const { return file_name_; }

  private:
    std::string file_name_, target_, temporary_;  // temporary_ is empty once nothing is pending
};

// Whether name (without folder) has the form of the temporary names replace_file writes
// file_name (without folder) under: what a process killed while writing leaves behind.
bool is_temporary_name(std::string_view name, std::string_view file_name);

}  // namespace tilomat
