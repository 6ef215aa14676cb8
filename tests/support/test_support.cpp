/*
 * Turns what the program throws, shows and stores into plain values that tests compare and print.
 * Thrown errors become Thrown values, matched against those that error, system_code and
 * empty_error build. Memory objects and surfaces are read out into vectors. ShownBoxes stands in
 * as the process-wide error presenter for its lifetime, while TempDir and the child-process check
 * keep a test's files and side effects away from the others.
 */
#include "support/test_support.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/error_collector.h"
#include "raster/surface.h"

namespace tilomat::testing {

// Catches just the program's two kinds of error; another exception passes through to the test.
Thrown thrown_by(const std::function<void()>& statement) {
    try {
        statement();
    } catch (SystemCode code) {
        return {Thrown::Kind::Code, {}, {}, code};
    } catch (const c_err_s& e) {
        // The texts are copied while the exception is alive. A null pointer becomes "<null>",
        // which keeps it distinct from an empty text and is what empty_error expects.
        return {Thrown::Kind::Error, e.message ? e.message : "<null>", e.tag ? e.tag : "<null>", 0};
    }
    return {};
}

Thrown error(const std::string& message, const std::string& tag) {
    return {Thrown::Kind::Error, message, tag, 0};
}

Thrown system_code(SystemCode code) {
    return {Thrown::Kind::Code, {}, {}, code};
}

Thrown empty_error() {
    return error("<null>", "<null>");
}

void fill_memory(GlobalMemory& memory, const std::vector<uint8_t>& bytes) {
    memory.alloc(static_cast<int32_t>(bytes.size()));
    uint8_t* p = memory.lock();
    // An empty vector may have a null data pointer, which memcpy must not be given even for 0
    // bytes.
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    memory.unlock();
}

void fill_memory(GlobalMemory& memory, std::string_view bytes) {
    fill_memory(memory, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// A quote cannot be escaped inside single quotes, so each one closes the word, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<uint8_t> bytes_of(MemoryObject& memory) {
    std::vector<uint8_t> out(static_cast<size_t>(memory.size()));
    if (!out.empty()) memory.read(out.data(), 0, memory.size());
    return out;
}

std::vector<uint32_t> pixels_of(Surface& picture) {
    const Size size = picture.get_size();
    int32_t step = 0;
    const uint8_t* top = picture.lock_pixels(nullptr, step);
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < size.height; ++y) {
        // Rows are found through the step that the lock reports, not through 3 * width, since rows
        // may be padded. Pixels lie blue, green, red: bytes 10 20 30 in hex give 0x302010.
        const uint8_t* p = top + static_cast<ptrdiff_t>(y) * step;
        for (int32_t x = 0; x < size.width; ++x, p += 3)
            pixels.push_back(uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
    }
    return pixels;
}

// GoogleTest finds PrintTo by the argument's namespace and uses it in failure messages.
void PrintTo(const Thrown& thrown, std::ostream* out) {
    switch (thrown.kind) {
        case Thrown::Kind::Nothing:
            *out << "nothing thrown";
            break;
        case Thrown::Kind::Error:
            *out << "c_err_s{\"" << thrown.message << "\", \"" << thrown.tag << "\"}";
            break;
        case Thrown::Kind::Code:
            *out << "system code " << thrown.code;
            break;
    }
}

void PrintTo(const Box& box, std::ostream* out) {
    *out << "box{\"" << box.caption << "\", \"" << box.text << "\"}";
}

// The presenter keeps a pointer to this object, so the object must stay where it is until the
// destructor replaces the presenter.
ShownBoxes::ShownBoxes() {
    set_error_presenter([this](const std::string& caption, const std::string& text) {
        boxes_.push_back({caption, text});
    });
}

ShownBoxes::~ShownBoxes() {
    // Reported while the presenter still records here, so that leftover errors do not reach the
    // next test's boxes.
    error_collector().report();
    set_error_presenter(nullptr);
}

std::vector<Box> ShownBoxes::report() {
    // Cleared first, so the result holds this report's boxes alone; they also stay readable
    // through shown().
    boxes_.clear();
    error_collector().report();
    return boxes_;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tilomat-test-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, hence the writable string, and creates the folder
    // under that name.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The overload with an error code reports a failed removal there instead of throwing out of
    // the destructor.
    std::filesystem::remove_all(path_, ignored);
}

// Only the yes or no comes back, as the exit status: changes to memory and assertion failures
// recorded in the child stay there.
bool holds_in_child_process(const std::function<bool()>& check) {
    const pid_t child = fork();
    if (child == 0) {
        bool held = false;
        try {
            held = check();
        } catch (...) {
        }
        // _exit skips the exit handlers and static destructors inherited from the parent, and
        // keeps the child from returning into the test run.
        _exit(held ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal has no exit status, so a crash counts as a failed check.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace tilomat::testing
