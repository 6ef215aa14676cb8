// Runs the built tilomat as a process: what it says without a display, and its version.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/test_support.h"
#include "version.h"

namespace tilomat::testing {
namespace {

struct ProgramRun {
    int status;
    std::string output;
};

ProgramRun run_program(const TempDir& dir, const std::string& environment,
                       const std::string& args) {
    const std::string output = dir.file("output");
    const std::string command = environment + " " + shell_quoted(TILOMAT_GUI) + " " + args + " >" +
                                shell_quoted(output) + " 2>&1";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(output)};
}

TEST(Program, WithoutADisplayItSaysSoInOneLine) {
    TempDir dir;
    const ProgramRun run =
        run_program(dir, "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb", "");

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output.rfind("tilomat: cannot open a window: ", 0), 0u) << run.output;
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
}

TEST(Program, PrintsItsVersionWithoutADisplay) {
    TempDir dir;
    const ProgramRun run = run_program(dir, "env -u DISPLAY QT_QPA_PLATFORM=xcb", "--version");

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, std::string("tilomat ") + kVersion + "\n");
}

}  // namespace
}  // namespace tilomat::testing
