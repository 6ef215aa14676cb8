// Runs the built tilomat as a process: what it says without a display, its version, and a start
// without /proc.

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

// Without /proc the program cannot find its own folder: it says so and goes on in the current
// folder, its box waiting for the user, instead of ending at once.
TEST(Program, WithoutProcItGoesOnInTheCurrentFolder) {
    TempDir dir;
    if (std::system("unshare -rm true 2>/dev/null") != 0) GTEST_SKIP() << "no user namespaces";
    const std::string hidden = "mount -t tmpfs none /proc && exec timeout 3 " +
                               shell_quoted(TILOMAT_GUI) + " >" + shell_quoted(dir.file("output")) +
                               " 2>&1";
    const std::string command = "cd " + shell_quoted(dir.path()) +
                                " && QT_QPA_PLATFORM=offscreen unshare -rm sh -c " +
                                shell_quoted(hidden);
    const int status = std::system(command.c_str());

    ASSERT_TRUE(WIFEXITED(status));
    // Still running when the time was up.
    EXPECT_EQ(WEXITSTATUS(status), 124) << read_file(dir.file("output"));
}

}  // namespace
}  // namespace tilomat::testing
