/*
 * Runs the command line tool as a child process and makes small pictures for it. run_cli goes
 * through a shell, waits and returns the status with both output streams read back from files.
 * start_cli spawns the tool directly without waiting, so its caller owns the process and has to
 * pass the pid to wait_for.
 */
#include "cli_support.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <stdexcept>

#include "support/picture_files.h"

extern char** environ;

namespace tilomat::testing {

CliRun run_cli(const TempDir& dir, const std::string& args, const std::string& environment) {
    // The names are fixed, so a later run in the same folder replaces this output.
    const std::string out = dir.file("stdout"), err = dir.file("stderr");
    // A run that waits for input which never comes fails here instead of stalling the suite.
    const std::string command = "env -u LC_ALL -u LC_MESSAGES -u LANG -u LANGUAGE " + environment +
                                " timeout 60 " + shell_quoted(TILOMAT_CLI) + " " + args + " >" +
                                shell_quoted(out) + " 2>" + shell_quoted(err);
    const int status = std::system(command.c_str());
    // -1 stands for a shell that did not exit normally. A run stopped by timeout gives 124.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
}

pid_t start_cli(const TempDir& dir, const std::string& name, const std::vector<std::string>& args) {
    // posix_spawn wants char* but does not write through it. The pointers refer to args, which
    // outlives the call.
    std::vector<char*> argv{const_cast<char*>(TILOMAT_CLI)};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const std::string out = dir.file(name + ".out"), err = dir.file(name + ".err");
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, TILOMAT_CLI, &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (failed != 0) throw std::runtime_error("posix_spawn failed");
    return pid;
}

int wait_for(pid_t pid) {
    int status = 0;
    // Tries again when a signal interrupts the wait. pid must be a child not yet waited for.
    while (waitpid(pid, &status, 0) < 0) {
    }
    return status;
}

std::string photo(const char* encoder, int offset) {
    PictureSpec picture{AV_PIX_FMT_RGB24, 40, 30, {}, {}};
    for (int32_t i = 0; i < 40 * 30; ++i) {
        // Red reaches 39 * 6 = 234, so an offset above 21 wraps around.
        picture.rows.insert(picture.rows.end(), {static_cast<uint8_t>(i % 40 * 6 + offset),
                                                 static_cast<uint8_t>(i / 40 * 8), 0x80});
    }
    return picture_file(encoder, picture);
}

}  // namespace tilomat::testing
