#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tilomat {

// The text as a JSON string, quotes included. Valid UTF-8 stays as it is; control characters,
// quotes and backslashes are escaped, and a byte that is not part of valid UTF-8 becomes
// \udcXX (XX its value), the escape that Python's surrogateescape reads back to the byte, so
// that any file name comes back as it was.
std::string json_string(std::string_view text);

// What became of one source of a batch.
enum class BatchStatus { Made, UpToDate, NotAPicture, DanglingLink, Failed };

// The JSON object of one source, on one line: source, output (null when there is no tile),
// status ("made", "skipped" or "failed"), why it was skipped or the error, milliseconds.
std::string batch_log_line(const std::string& source, const std::string& output, BatchStatus status,
                           const std::string& error, int64_t milliseconds);

// A file that gets one line per source as each finishes: cut to nothing when opened, and each
// line written in one piece, so that a run that is killed leaves whole lines.
class BatchLog {
  public:
    BatchLog() = default;
    ~BatchLog();
    BatchLog(const BatchLog&) = delete;
    BatchLog& operator=(const BatchLog&) = delete;

    // Whether the file could be made; until then lines go nowhere.
    bool open(const std::string& path);
    void write(const std::string& line);
    // Whether a line could not be written whole (a full disk).
    bool failed() const { return failed_; }

  private:
    int fd_ = -1;
    bool failed_ = false;
};

}  // namespace tilomat
