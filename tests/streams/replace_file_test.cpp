#include "streams/replace_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace tilomat {
namespace {

// The names a killed writer leaves are known by their form: the one a real write uses, and no
// other file of the folder.
TEST(ReplaceFile, ItsTemporaryNamesAreKnownByTheirForm) {
    testing::TempDir dir;
    std::string temporary;
    replace_file(dir.file("tile.png"), [&](FileMemory&) {
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            temporary = entry.path().filename().string();
    });
    EXPECT_TRUE(is_temporary_name(temporary, "tile.png")) << temporary;
    // A user's "tile.png.backup" is no leftover of ours.
    for (const char* name :
         {"tile.png", "tile.png.tmp-", "tile.png.tmp-abc", "tile.png.backup",
          "tile.png.tmp-abcdefg", "tile.png.tmp-ab-def", "tile.png-tmp-abcdef",
          "tile.bmp.tmp-abcdef", "other.png.tmp-abcdef", "tile.png.tmp-abcd\xc3\xa9"}) {
        EXPECT_FALSE(is_temporary_name(name, "tile.png")) << name;
    }
    EXPECT_TRUE(is_temporary_name("tile.png.tmp-Zq81xA", "tile.png"));
}

using testing::error;
using testing::read_file;
using testing::TempDir;
using testing::thrown_by;
using testing::write_file;

void write_text(FileMemory& file, std::string_view text) {
    file.write(text.data(), 0, static_cast<int32_t>(text.size()));
}

mode_t mode_of(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 07777;
}

// New files and folders made while several threads replace files get what the umask leaves,
// and the umask stays as it was.
TEST(ReplaceFile, NewFilesFromSeveralThreadsGetTheUmasksPermissions) {
    const mode_t saved = umask(022);
    TempDir dir;
    constexpr int kThreads = 8, kFiles = 60;
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int f = 0; f < kFiles; ++f) {
                const std::string folder = dir.file(std::to_string(t) + "-" + std::to_string(f));
                try {
                    std::filesystem::create_directory(folder);
                    replace_file(folder + "/tile.png",
                                 [](FileMemory& file) { write_text(file, "t"); });
                } catch (...) {
                    ++failed;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const mode_t after = umask(saved);
    EXPECT_EQ(after, 022u);
    EXPECT_EQ(failed.load(), 0);
    int wrong = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        const mode_t expected = entry.is_directory() ? 0755 : 0644;
        wrong += mode_of(entry.path().string()) != expected;
    }
    EXPECT_EQ(wrong, 0);
}

// Runs check as a plain user that owns the folder, in a child process, when the test runs as
// root (who may write any file); as the test's own user otherwise. Whether check held.
bool as_plain_user(const std::string& folder, const std::function<bool()>& check) {
    if (geteuid() != 0) return check();
    constexpr uid_t kNobody = 65534;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (lchown(entry.path().c_str(), kNobody, kNobody) != 0) return false;
    if (chown(folder.c_str(), kNobody, kNobody) != 0) return false;
    return testing::holds_in_child_process(
        [&] { return setgid(kNobody) == 0 && setuid(kNobody) == 0 && check(); });
}

// A read-only file was made so to be kept: it is refused under its own name, and nothing is
// left beside it.
TEST(ReplaceFile, AReadOnlyFileOfOnesOwnIsKeptAndTheErrorNamesIt) {
    TempDir dir;
    const std::string path = dir.file("mine.png");
    write_file(path, "old");
    ASSERT_EQ(chmod(path.c_str(), 0400), 0);
    EXPECT_TRUE(as_plain_user(dir.path(), [&] {
        const auto thrown = thrown_by(
            [&] { replace_file(path, [](FileMemory& file) { write_text(file, "new"); }); });
        return thrown == error("Не удалось создать/открыть файл:\n\n" + path, "FMEM");
    }));
    EXPECT_EQ(read_file(path), "old");
    EXPECT_EQ(mode_of(path), 0400u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

// Root replacing another user's file (as in a container) leaves it theirs.
TEST(ReplaceFile, TheReplacedFileKeepsItsOwnerGroupAndPermissions) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    TempDir dir;
    const std::string path = dir.file("tile.png");
    write_file(path, "old");
    ASSERT_EQ(chown(path.c_str(), 1234, 5678), 0);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    replace_file(path, [](FileMemory& file) { write_text(file, "new"); });
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 1234u);
    EXPECT_EQ(info.st_gid, 5678u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(read_file(path), "new");
}

int entries_in(const std::string& folder) {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator(folder),
                                          std::filesystem::directory_iterator()));
}

// A pending file leaves its target as it was until it is put in place; one never put in place
// leaves nothing, and a rename the system refuses (the target made a folder meanwhile) names the
// target and leaves no temporary file either.
TEST(PendingFile, ReplacesItsTargetOnlyWhenPutInPlace) {
    TempDir dir;
    const std::string kept = dir.file("kept.bmp"), put = dir.file("put.bmp"),
                      refused = dir.file("refused.bmp");
    write_file(kept, "old");
    write_file(put, "old");
    {
        PendingFile unused(kept, [](FileMemory& file) { write_text(file, "new"); });
        PendingFile moved = std::move(unused);
        PendingFile used(put, [](FileMemory& file) { write_text(file, "new"); });
        PendingFile blocked(refused, [](FileMemory& file) { write_text(file, "new"); });
        EXPECT_EQ(entries_in(dir.path()), 5);
        EXPECT_EQ(read_file(put), "old");
        used.put_in_place();
        EXPECT_EQ(read_file(put), "new");
        std::filesystem::create_directories(refused + "/inside");
        EXPECT_EQ(thrown_by([&] { blocked.put_in_place(); }),
                  error("Не удалось создать/открыть файл:\n\n" + refused, "FMEM"));
        EXPECT_EQ(entries_in(dir.path()), 4);
    }
    EXPECT_EQ(read_file(kept), "old");
    EXPECT_EQ(entries_in(dir.path()), 3);
}

}  // namespace
}  // namespace tilomat
