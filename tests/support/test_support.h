#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/errors.h"
#include "streams/global_memory.h"

namespace tilomat {
class Surface;
}

namespace tilomat::testing {

// What a statement threw, in a form that compares and prints.
struct Thrown {
    enum class Kind { Nothing, Error, Code } kind = Kind::Nothing;
    std::string message;
    std::string tag;
    SystemCode code = 0;
    friend bool operator==(const Thrown&, const Thrown&) = default;
};

Thrown thrown_by(const std::function<void()>& statement);
Thrown error(const std::string& message, const std::string& tag);
Thrown system_code(SystemCode code);
Thrown empty_error();
void PrintTo(const Thrown& thrown, std::ostream* out);

// A block of global memory holding exactly the given bytes, and the bytes an object holds.
void fill_memory(GlobalMemory& memory, const std::vector<uint8_t>& bytes);
void fill_memory(GlobalMemory& memory, std::string_view bytes);
std::vector<uint8_t> bytes_of(MemoryObject& memory);

// A 24-bit picture's pixels as 0xRRGGBB, top row first.
std::vector<uint32_t> pixels_of(Surface& picture);

// The text as one word for the shell, in single quotes.
std::string shell_quoted(const std::string& text);

// Whole files as bytes.
std::string read_file(const std::string& path);
void write_file(const std::string& path, std::string_view bytes);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);

// One box the error collector showed.
struct Box {
    std::string caption;
    std::string text;
    friend bool operator==(const Box&, const Box&) = default;
};
void PrintTo(const Box& box, std::ostream* out);

// Records every box the collector shows while it lives, and leaves the collector empty.
class ShownBoxes {
  public:
    ShownBoxes();
    ~ShownBoxes();
    ShownBoxes(const ShownBoxes&) = delete;
    ShownBoxes& operator=(const ShownBoxes&) = delete;

    // Runs the collector's report and returns what it showed.
    std::vector<Box> report();
    // Every box shown since the last report call, also those that others' reports showed.
    const std::vector<Box>& shown() const { return boxes_; }

  private:
    std::vector<Box> boxes_;
};

// Whether check holds when run in a child process; an exception fails it.
bool holds_in_child_process(const std::function<bool()>& check);

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

}  // namespace tilomat::testing
