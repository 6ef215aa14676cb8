// Runs the built tilomat-cli as a process and checks what it prints, its exit status and the
// files it leaves.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "images/bmp_image.h"
#include "streams/file_memory.h"
#include "support/bmp_bytes.h"
#include "support/test_support.h"

namespace tilomat {
namespace {

using testing::bmp_bytes;
using testing::BmpSpec;
using testing::TempDir;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct CliRun {
    int status;
    std::string out, err;
};

CliRun run_cli(const TempDir& dir, const std::string& args) {
    const std::string out = dir.file("stdout"), err = dir.file("stderr");
    const std::string command =
        quoted(TILOMAT_CLI) + " " + args + " >" + quoted(out) + " 2>" + quoted(err);
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
}

Size bmp_size(const std::string& path) {
    FileMemory file(path, kOpenExisting, kGenericRead, 0, 0);
    BmpImage bmp(file);
    return bmp.get_size();
}

TEST(TilomatCli, MakesATileFromA24BitSource) {
    TempDir dir;
    const std::string source = dir.file("wall.bmp"), output = dir.file("tile.bmp");
    write_file(source, bmp_bytes({.width = 64, .height = 48}));

    const CliRun plain = run_cli(dir, quoted(source) + " " + quoted(output));
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, "Ширина:  44,  высота:  28,  размер:  3,6 кБ\n");
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(bmp_size(output), (Size{44, 28}));

    const CliRun scaled = run_cli(dir, "--width 300 --height 100 --overlap-x 50 --overlap-y=10 " +
                                           quoted(source) + " " + quoted(output));
    EXPECT_EQ(scaled.status, 0) << scaled.err;
    EXPECT_EQ(bmp_size(output), (Size{250, 90}));
}

TEST(TilomatCli, A16BitSourceIsLetGoAndMayBeOverwritten) {
    TempDir dir;
    const std::string source = dir.file("words.bmp");
    write_file(source, bmp_bytes({.width = 30, .height = 30, .bits = 16}));
    const CliRun run = run_cli(dir, "--overlap-x 5 " + quoted(source) + " " + quoted(source));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(bmp_size(source), (Size{25, 25}));
}

TEST(TilomatCli, FailuresExitWithOneAndLeaveNoOutput) {
    TempDir dir;
    const std::string source = dir.file("wall.bmp"), output = dir.file("tile.bmp");
    const std::string source_bytes = bmp_bytes({.width = 40, .height = 30});
    write_file(source, source_bytes);
    write_file(dir.file("notes.txt"), "not a picture at all, just some words in a file here");
    struct Case {
        const char* name;
        std::string args;
        std::string err;
    };
    const Case cases[] = {
        {"rule broken", "--overlap-x 40 " + quoted(source) + " " + quoted(output),
         "tilomat-cli: horizontal overlap: must be a whole number above 0 and below the width\n"},
        {"vertical overlap too large", "--overlap-y 30 " + quoted(source) + " " + quoted(output),
         "tilomat-cli: vertical overlap: must be a whole number above 0 and below the height\n"},
        {"width not a number", "--width x --height 9 " + quoted(source) + " " + quoted(output),
         "tilomat-cli: width: must be a whole number above 0\n"},
        {"missing source", quoted(dir.file("none.bmp")) + " " + quoted(output),
         "Ошибка (FMEM): Не удалось создать/открыть файл:\n\n" + dir.file("none.bmp") + "\n"},
        {"not a picture", quoted(dir.file("notes.txt")) + " " + quoted(output),
         "Ошибка (IMG): Неверный формат\n"},
        {"output over the open source", quoted(source) + " " + quoted(source),
         "Ошибка (FMEM): Не удалось создать/открыть файл:\n\n" + source + "\n"},
    };
    for (const Case& c : cases) {
        const CliRun run = run_cli(dir, c.args);
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.err, c.err) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_FALSE(std::filesystem::exists(output)) << c.name;
    }
    EXPECT_EQ(read_file(source), source_bytes);
}

TEST(TilomatCli, UsageOnHelpAndOnMalformedCommandLines) {
    TempDir dir;
    const CliRun help = run_cli(dir, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: tilomat-cli", 0), 0u);
    const CliRun half = run_cli(dir, "--width 10 a.bmp b.bmp");
    EXPECT_EQ(half.status, 1);
    EXPECT_NE(half.err.find("--width and --height go together"), std::string::npos);
    EXPECT_NE(half.err.find("Usage: tilomat-cli"), std::string::npos);
}

}  // namespace
}  // namespace tilomat
