// Runs the built tilomat as a process: what it says without a display, its version, and a start
// without /proc.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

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

bool ignores_file_size_signal(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigIgn:", 0) == 0)
            return ((std::stoull(line.substr(7), nullptr, 16) >> (SIGXFSZ - 1)) & 1) != 0;
    }
    return false;
}

// A save beyond the file size limit fails with its error instead of killing the dialog: the
// program ignores SIGXFSZ, although it was started with the signal's default.
TEST(Program, IgnoresTheFileSizeSignal) {
    TempDir dir;
    const std::string command = "cd " + shell_quoted(dir.path()) +
                                " && QT_QPA_PLATFORM=offscreen exec " + shell_quoted(TILOMAT_GUI) +
                                " >output 2>&1";
    const char* const argv[] = {"sh", "-c", command.c_str(), nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t file_size;
    sigemptyset(&file_size);
    sigaddset(&file_size, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &file_size);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, &attributes, const_cast<char**>(argv), environ),
              0);
    posix_spawnattr_destroy(&attributes);
    // The shell becomes the program; wait until it is running.
    bool ignored = false;
    for (int tries = 0; tries < 200 && !ignored; ++tries) {
        ignored = ignores_file_size_signal(pid);
        if (!ignored) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(ignored) << read_file(dir.file("output"));
}

}  // namespace
}  // namespace tilomat::testing
