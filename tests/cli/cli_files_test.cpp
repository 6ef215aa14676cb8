// How tilomat-cli shares its files with other programs, and what it does when the system will not
// take a file's bytes.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cli_support.h"
#include "streams/file_memory.h"
#include "support/bmp_bytes.h"
#include "support/test_support.h"

namespace tilomat {
namespace {

using testing::bmp_bytes;
using testing::CliRun;
using testing::read_file;
using testing::run_cli;
using testing::shell_quoted;
using testing::start_cli;
using testing::TempDir;
using testing::wait_for;
using testing::write_file;

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// While the dialog holds a photo open, two more programs make tiles of it side by side; a tile
// written over the open photo is still refused.
TEST(TilomatCliFiles, SeveralProgramsReadOneSourceAtOnce) {
    TempDir dir;
    const std::string source = dir.file("photo.bmp");
    const std::string source_bytes = bmp_bytes({.width = 64, .height = 48});
    write_file(source, source_bytes);
    {
        FileMemory held(source, kOpenExisting, kGenericRead, kRandomAccess, kShareRead);
        const pid_t a = start_cli(dir, "a", {source, dir.file("a.bmp")});
        const pid_t b = start_cli(dir, "b", {source, dir.file("b.bmp")});
        for (const auto& [pid, name] : {std::pair{a, "a"}, std::pair{b, "b"}}) {
            const int status = wait_for(pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << status << read_file(dir.file(std::string(name) + ".err"));
        }
        EXPECT_EQ(read_file(dir.file("a.bmp")).size(), 54u + 44u * 28u * 3u);
        EXPECT_EQ(read_file(dir.file("a.bmp")), read_file(dir.file("b.bmp")));

        const CliRun over = run_cli(dir, shell_quoted(source) + " " + shell_quoted(source));
        EXPECT_EQ(over.status, 1);
        EXPECT_EQ(over.err, "Ошибка (FMEM): Не удалось создать/открыть файл:\n\n" + source + "\n");
    }
    EXPECT_EQ(read_file(source), source_bytes);
}

// A PPM picture of noise, which no PNG compresses.
std::string noise_ppm(int width, int height) {
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    uint32_t state = 12345;
    for (int i = 0; i < width * height * 3; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes.push_back(static_cast<char>(state >> 24));
    }
    return bytes;
}

// Lowers the limit on the size of files this process and the programs it starts may write.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        const rlimit lowered{bytes, saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
};

// A tile beyond the file size limit fails with the system's error and leaves no temporary file;
// in a batch the other sources still get their tiles.
TEST(TilomatCliFiles, ATileBeyondTheFileSizeLimitFailsAloneAndLeavesNothing) {
    TempDir dir;
    const std::string big = dir.file("big.ppm"), small = dir.file("small.bmp");
    write_file(big, noise_ppm(300, 300));
    write_file(small, bmp_bytes({.width = 30, .height = 30}));
    const std::string out = dir.file("out");
    std::filesystem::create_directory(out);
    struct Case {
        const char* name;
        std::string args;
        std::string err;
        std::vector<std::string> made;
    };
    const Case cases[] = {
        {"single",
         shell_quoted(big) + " " + shell_quoted(out + "/tile.bmp"),
         "Системная ошибка: File too large\n",
         {}},
        {"batch",
         "--output-dir " + shell_quoted(out) + " " + shell_quoted(big) + " " + shell_quoted(small),
         big + ": Системная ошибка: File too large\n",
         {"small.bmp"}},
        {"batch of PNG tiles",
         "--format png --output-dir " + shell_quoted(out) + " " + shell_quoted(big) + " " +
             shell_quoted(small),
         big + ": Системная ошибка: File too large\n",
         {"small.png"}},
    };
    for (const Case& c : cases) {
        CliRun run{};
        {
            const FileSizeLimit limit(16 * 1024);
            run = run_cli(dir, c.args);
        }
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.err, c.err) << c.name;
        EXPECT_EQ(names_in(out), c.made) << c.name;
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
    }
}

}  // namespace
}  // namespace tilomat
