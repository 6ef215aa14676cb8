// The memory a batch and a single tile may take: sources wait for their working set to fit, and
// memory that runs out is the tile's own error.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "cli_support.h"
#include "json_line.h"
#include "support/bmp_bytes.h"

namespace tilomat {
namespace {

namespace fs = std::filesystem;
using testing::CliRun;
using testing::read_file;
using testing::run_cli;
using testing::shell_quoted;
using testing::TempDir;
using testing::write_file;

const std::string kNoMemory = "Недостаточно памяти для плитки такого размера";

// The status of each source the report names, by the source's file name.
std::map<std::string, std::string> statuses(const std::string& report) {
    std::map<std::string, std::string> found;
    std::istringstream lines(read_file(report));
    for (std::string line; std::getline(lines, line);) {
        const auto object = testing::parse_json_line(line);
        EXPECT_TRUE(object) << line;
        if (!object) continue;
        const std::string source = fs::path(*object->at("source")).filename();
        found[source] = *object->at("status");
        if (found[source] == "failed") {
            EXPECT_NE(object->at("error")->find(kNoMemory), std::string::npos) << line;
        }
    }
    return found;
}

// Four small photos (the working set of any tile, a few megabytes) and one photo a few
// megabytes larger, in their own folder.
std::string photos(const TempDir& dir) {
    const std::string folder = dir.file("photos");
    fs::create_directories(folder);
    for (int i = 0; i < 4; ++i)
        write_file(folder + "/small" + std::to_string(i) + ".ppm", testing::photo("ppm", i));
    write_file(folder + "/large.bmp", testing::bmp_bytes({.width = 1000, .height = 800}));
    return folder;
}

// Below one source's working set, it fails; with room for one source at a time, four jobs
// still make every tile that fits, one after another; with room enough, or by default, all.
TEST(TilomatCliMemory, ABatchMakesWhatFitsItsBudgetAndFailsOnlyWhatCannot) {
    const std::string small[] = {"small0.ppm", "small1.ppm", "small2.ppm", "small3.ppm"};
    struct Case {
        const char* memory;
        bool small_made, large_made;
    };
    for (const Case& c :
         {Case{"1M", false, false}, Case{"5M", true, false}, Case{"6000K", true, false},
          Case{"64M", true, true}, Case{"", true, true}}) {
        TempDir dir;
        const std::string folder = photos(dir), tiles = dir.file("tiles");
        const std::string memory = *c.memory ? std::string("--memory ") + c.memory + " " : "";
        const CliRun run = run_cli(
            dir, memory + "--jobs 4 --report " + shell_quoted(dir.file("r.jsonl")) +
                     " --output-dir " + shell_quoted(tiles) + " " + shell_quoted(folder) + "/*");
        EXPECT_EQ(run.status, c.small_made && c.large_made ? 0 : 1) << c.memory << run.err;
        const auto found = statuses(dir.file("r.jsonl"));
        EXPECT_EQ(found.size(), 5u) << c.memory;
        for (const std::string& name : small) {
            EXPECT_EQ(found.at(name), c.small_made ? "made" : "failed") << c.memory << name;
            EXPECT_EQ(fs::exists(tiles + "/" + fs::path(name).stem().string() + ".bmp"),
                      c.small_made)
                << c.memory << name;
        }
        EXPECT_EQ(found.at("large.bmp"), c.large_made ? "made" : "failed") << c.memory;
        EXPECT_EQ(fs::exists(tiles + "/large.bmp"), c.large_made) << c.memory;
        if (!c.large_made) {
            EXPECT_NE(run.err.find("large.bmp: Ошибка (TILE): " + kNoMemory), std::string::npos)
                << run.err;
        }
        // Nothing half-written is left behind by the sources that failed.
        if (fs::exists(tiles)) {
            size_t files = 0;
            for ([[maybe_unused]] const auto& entry : fs::directory_iterator(tiles))
                ++files;
            EXPECT_EQ(files, (c.small_made ? 4u : 0u) + (c.large_made ? 1u : 0u)) << c.memory;
        }
    }
}

TEST(TilomatCliMemory, ASingleTileKeepsToTheMemoryGiven) {
    TempDir dir;
    photos(dir);
    const std::string source = shell_quoted(dir.file("photos/large.bmp"));
    const std::string tile = dir.file("tile.png");
    const CliRun refused = run_cli(dir, "--memory 4M " + source + " " + shell_quoted(tile));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Ошибка (TILE): " + kNoMemory + "\n");
    EXPECT_FALSE(fs::exists(tile));
    const CliRun made = run_cli(dir, "--memory=1G " + source + " " + shell_quoted(tile));
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(fs::exists(tile));
}

// Stopped while sources wait for memory, a batch finishes the tile in progress and begins none
// of those that waited.
TEST(TilomatCliMemory, AStoppedBatchBeginsNoSourceThatWaitedForMemory) {
    TempDir dir;
    const std::string folder = photos(dir), tiles = dir.file("tiles");
    const auto count_tiles = [&] {
        size_t count = 0;
        if (fs::exists(tiles)) {
            for (const auto& entry : fs::directory_iterator(tiles))
                count += entry.path().extension() == ".bmp";
        }
        return count;
    };
    std::vector<std::string> args = {"--width", "3000", "--height", "3000", "--memory", "40M"};
    args.insert(args.end(),
                {"--jobs", "8", "--report", dir.file("r.jsonl"), "--output-dir", tiles});
    for (int i = 0; i < 24; ++i) {
        const std::string name = folder + "/copy" + std::to_string(i) + ".ppm";
        fs::copy_file(folder + "/small0.ppm", name);
        args.push_back(name);
    }
    const pid_t pid = testing::start_cli(dir, "stopped", args);
    int status = 0;
    while (count_tiles() == 0) {
        ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the batch ended before its stop";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const size_t made_before = count_tiles();
    kill(pid, SIGINT);
    status = testing::wait_for(pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    // One source at a time fits: at most the one in progress was finished (and, had it ended
    // between the count and the signal, the one after it); seven waited.
    EXPECT_LE(count_tiles(), made_before + 2);
    EXPECT_EQ(statuses(dir.file("r.jsonl")).size(), count_tiles());
    EXPECT_NE(read_file(dir.file("stopped.err")).find("tilomat-cli: остановлено: "),
              std::string::npos);
}

// Memory that runs out in the middle of the work, here in the cut's arrays for a source scaled
// to 8000 x 8000 (192 MB) under an address space of 440 MB, is the tile's error too. (The
// sanitizers' own allocator cannot run so.)
#if !defined(__SANITIZE_ADDRESS__)
CliRun run_cli_in_address_space(const TempDir& dir, int64_t kilobytes, const std::string& args) {
    const std::string out = dir.file("stdout"), err = dir.file("stderr");
    const std::string command =
        "ulimit -v " + std::to_string(kilobytes) +
        " && exec env -u LC_ALL -u LC_MESSAGES -u LANG -u LANGUAGE LANG=C " +
        shell_quoted(TILOMAT_CLI) + " " + args + " >" + shell_quoted(out) + " 2>" +
        shell_quoted(err);
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
}

TEST(TilomatCliMemory, MemoryThatRunsOutIsTheTilesOwnError) {
    TempDir dir;
    const std::string folder = photos(dir);
    const std::string cut =
        "--width 8000 --height 8000 --blend cut --overlap-x 7999 --overlap-y 4000 ";
    const CliRun single = run_cli_in_address_space(
        dir, 440 << 10,
        cut + shell_quoted(folder + "/small0.ppm") + " " + shell_quoted(dir.file("t.bmp")));
    EXPECT_EQ(single.status, 1);
    EXPECT_EQ(single.err, "Ошибка (TILE): " + kNoMemory + "\n");
    EXPECT_FALSE(fs::exists(dir.file("t.bmp")));

    // In a batch, the source fails so, and the batch ends in order.
    const std::string tiles = dir.file("tiles");
    const CliRun batch = run_cli_in_address_space(
        dir, 440 << 10,
        "--jobs 1 --report " + shell_quoted(dir.file("r.jsonl")) + " --output-dir " +
            shell_quoted(tiles) + " " + cut + shell_quoted(folder + "/small0.ppm"));
    EXPECT_EQ(batch.status, 1);
    EXPECT_EQ(batch.err, folder + "/small0.ppm: Ошибка (TILE): " + kNoMemory + "\n");
    EXPECT_EQ(statuses(dir.file("r.jsonl")),
              (std::map<std::string, std::string>{{"small0.ppm", "failed"}}));
    EXPECT_FALSE(fs::exists(tiles + "/small0.bmp"));
}
#endif

}  // namespace
}  // namespace tilomat
