#include "app/settings_location.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/test_support.h"

namespace tilomat::testing {
namespace {

TEST(SettingsLocation, AnInstalledCopyKeepsItsSettingsUnderTheConfigurationHome) {
    TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    // A folder that not even the superuser may write into.
    EXPECT_EQ(settings_file_name("/proc/self/"), dir.file("tilomat/tlmat.cfg"));
    EXPECT_EQ(settings_file_name(dir.path() + "/"), dir.file("tlmat.cfg"));

    setenv("XDG_CONFIG_HOME", "relative", 1);
    setenv("HOME", dir.path().c_str(), 1);
    EXPECT_EQ(settings_file_name("/proc/self/"), dir.file(".config/tilomat/tlmat.cfg"));
}

// Writes text into a file of /proc; whether it all went.
bool put(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY);
    if (fd < 0) return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written;
}

// In a process of its own, a user and mount namespace where /proc is an empty folder, as in a
// container or a chroot without it.
TEST(SettingsLocation, WithoutProcTheCurrentFolderServesAndTheUserIsTold) {
    constexpr int kCannotHideProc = 77;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string uid = std::to_string(getuid()), gid = std::to_string(getgid());
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !put("/proc/self/setgroups", "deny") ||
            !put("/proc/self/uid_map", "0 " + uid + " 1") ||
            !put("/proc/self/gid_map", "0 " + gid + " 1") ||
            mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
            _exit(kCannotHideProc);
        }
        ShownBoxes boxes;
        const std::string folder = program_folder_or_current();
        _exit(folder.empty() && boxes.shown().size() == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == kCannotHideProc) GTEST_SKIP() << "no user namespaces here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tilomat::testing
