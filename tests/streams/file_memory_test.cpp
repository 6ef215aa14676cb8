/*
 * Opens real files in a temporary folder through FileMemory and checks open modes, growth,
 * locking, sharing between holders and the refusal of anything but regular files. A refused call
 * is caught with thrown_by and compared with the exact error, so message and code are both fixed
 * here. Inner blocks end the life of one FileMemory before the next step, because a file still
 * held would refuse the next open and its contents are checked on disk only after it is let go.
 */
#include "streams/file_memory.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "support/test_support.h"

namespace tilomat {
namespace {

using testing::error;
using testing::read_file;
using testing::TempDir;
using testing::thrown_by;
using testing::write_file;

// Both rights are needed to lock a file and also write to it: one opened with kGenericWrite alone
// refuses lock.
constexpr uint32_t kReadWrite = kGenericRead | kGenericWrite;

// kOpenExisting needs the file to be there, kOpenAlways makes it or keeps its content, and
// kCreateAlways empties it. So the 11 bytes of "old content" are still counted after kOpenAlways
// and are 0 after kCreateAlways.
TEST(FileMemory, OpenModes) {
    TempDir dir;
    const std::string missing = dir.file("missing.bin");
    EXPECT_EQ(thrown_by([&] { FileMemory f(missing, kOpenExisting, kGenericRead, 0, 0); }),
              error("Не удалось создать/открыть файл:\n\n" + missing, "FMEM"));
    {
        // This also creates the file that the open above reported as missing, so the order of the
        // two matters.
        FileMemory created(missing, kOpenAlways, kReadWrite, kRandomAccess, 0);
        EXPECT_TRUE(created.valid());
        EXPECT_EQ(created.size(), 0);
    }
    write_file(dir.file("old.bin"), "old content");
    {
        FileMemory kept(dir.file("old.bin"), kOpenAlways, kReadWrite, 0, 0);
        EXPECT_EQ(kept.size(), 11);
    }
    {
        FileMemory replaced(dir.file("old.bin"), kCreateAlways, kReadWrite, 0, 0);
        EXPECT_EQ(replaced.size(), 0);
    }
    FileMemory f;
    // An unknown mode is misuse of the object (MEM), not a failure to open (FMEM), and the message
    // carries no path.
    EXPECT_EQ(thrown_by([&] { f.open(dir.file("x"), 3, kReadWrite, 0, 0); }),
              error("Некорректная работа с объектом памяти", "MEM"));
    EXPECT_EQ(thrown_by([&] { f.open(dir.path(), kOpenExisting, kGenericRead, 0, 0); }),
              error("Не удалось создать/открыть файл:\n\n" + dir.path(), "FMEM"));
    // After two failed opens the object is still closed, with no half-open state left behind.
    EXPECT_FALSE(f.valid());
}

TEST(FileMemory, ClosedFileRefusesEverythingButSizeValidUnlockAndClose) {
    FileMemory f;
    const auto misuse = error("Некорректная работа с объектом памяти", "MEM");
    char byte = 0;
    EXPECT_EQ(f.size(), 0);
    // On a closed file unlock and close do nothing, so cleanup code may call them without asking
    // valid() first.
    f.unlock();
    f.close();
    EXPECT_EQ(thrown_by([&] { f.lock(); }), misuse);
    EXPECT_EQ(thrown_by([&] { f.pin(); }), misuse);
    EXPECT_EQ(thrown_by([&] { f.resize(1); }), misuse);
    EXPECT_EQ(thrown_by([&] { f.read(&byte, 0, 1); }), misuse);
    EXPECT_EQ(thrown_by([&] { f.write(&byte, 0, 1); }), misuse);
}

TEST(FileMemory, PositionedWritesGrowTheFileAndReadsStopAtItsEnd) {
    TempDir dir;
    const std::string path = dir.file("data.bin");
    {
        FileMemory f(path, kCreateAlways, kReadWrite, kRandomAccess | kArchive, 0);
        // A write past the end makes room first: the file is empty, and 10 bytes at offset 0 bring
        // it to size 10. No mapping is left counted afterwards.
        f.write("0123456789", 0, 10);
        EXPECT_EQ(f.size(), 10);
        EXPECT_EQ(f.map_count(), 0);
        char last = 0;
        f.read(&last, 9, 1);
        EXPECT_EQ(last, '9');
        char two[2];
        // A read is refused as a whole when its end passes the size: 9 + 2 = 11 > 10, though the
        // byte at 9 does exist.
        EXPECT_EQ(thrown_by([&] { f.read(two, 9, 2); }),
                  error("Не удалось прочитать данные", "MEM"));
    }
    EXPECT_EQ(read_file(path), "0123456789");
}

TEST(FileMemory, MappingIsCountedAndBlocksResizing) {
    TempDir dir;
    const std::string path = dir.file("data.bin");
    write_file(path, "abcdef");
    FileMemory f(path, kOpenExisting, kReadWrite, 0, 0);
    uint8_t* p = f.lock();
    // A second lock returns the same address and only raises the count, so each lock needs its own
    // unlock before the file can be resized.
    EXPECT_EQ(f.lock(), p);
    EXPECT_EQ(f.map_count(), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 6), "abcdef");

    const auto locked = error("Попытка изменить заблокированный объект", "MEM");
    // Bytes 5 to 7 would end at 8 in a file of 6, so the write needs a resize, which could move or
    // cut memory that p still points to. Shrinking is refused for the same reason.
    EXPECT_EQ(thrown_by([&] { f.write("XYZ", 5, 3); }), locked);
    EXPECT_EQ(thrown_by([&] { f.resize(2); }), locked);
    f.write("XY", 1, 2);  // inside the file: through the mapping
    EXPECT_EQ(p[1], 'X');

    f.unlock();
    EXPECT_EQ(f.map_count(), 1);
    f.unlock();
    EXPECT_EQ(f.map_count(), 0);
    // With the count back at 0 the resize goes through: "aXYdef" is cut to "aXY", which also shows
    // that the write made through the mapping reached the file.
    f.resize(3);
    EXPECT_EQ(f.size(), 3);
    f.close();
    EXPECT_EQ(read_file(path), "aXY");
}

TEST(FileMemory, EmptyFileLocksToNullAndReadOnlyMappingsTakeNoWrites) {
    TempDir dir;
    write_file(dir.file("empty"), "");
    FileMemory empty(dir.file("empty"), kOpenExisting, kGenericRead, 0, 0);
    // There is nothing to map in a file of no bytes, so lock gives null, yet it still counts and
    // must be paired with unlock. A null result is therefore no sign of failure.
    EXPECT_EQ(empty.lock(), nullptr);
    EXPECT_EQ(empty.map_count(), 1);
    char byte = 'x';
    empty.read(&byte, 0, 0);  // from no address
    empty.unlock();
    EXPECT_EQ(empty.map_count(), 0);
    empty.read(&byte, 0, 0);
    EXPECT_EQ(byte, 'x');

    write_file(dir.file("ro"), "abc");
    FileMemory ro(dir.file("ro"), kOpenExisting, kGenericRead, kSequentialScan, 0);
    ro.lock();
    // While locked, the write would go through a mapping that is read-only, so it is refused as
    // misuse. Once unlocked, the same write goes to the file itself and fails with a system code
    // instead, hence the check of the kind alone.
    EXPECT_EQ(thrown_by([&] { ro.write("x", 0, 1); }),
              error("Некорректная работа с объектом памяти", "MEM"));
    ro.unlock();
    EXPECT_EQ(thrown_by([&] { ro.write("x", 0, 1); }).kind, testing::Thrown::Kind::Code);
    EXPECT_EQ(read_file(dir.file("ro")), "abc");

    FileMemory write_only(dir.file("wo"), kCreateAlways, kGenericWrite, 0, 0);
    // Locking needs the right to read, which kGenericWrite alone does not give.
    EXPECT_EQ(thrown_by([&] { write_only.lock(); }),
              error("Некорректная работа с объектом памяти", "MEM"));
}

TEST(FileMemory, AFileOpenWithoutSharingCannotBeOpenedAgainNorCut) {
    TempDir dir;
    const std::string path = dir.file("source.bmp");
    write_file(path, "precious");
    const auto refused = error("Не удалось создать/открыть файл:\n\n" + path, "FMEM");
    {
        FileMemory source(path, kOpenExisting, kGenericRead, kSequentialScan, kShareNone);
        source.lock();
        EXPECT_EQ(thrown_by([&] { FileMemory again(path, kOpenExisting, kGenericRead, 0, 0); }),
                  refused);
        // kCreateAlways must get hold of the file before it empties it: a refused open that had
        // already cut it would lose "precious", which is checked below.
        EXPECT_EQ(thrown_by([&] { FileMemory cut(path, kCreateAlways, kReadWrite, 0, 0); }),
                  refused);
        // Another process is kept out as well.
        EXPECT_TRUE(testing::holds_in_child_process([&] {
            return thrown_by([&] { FileMemory other(path, kOpenExisting, kGenericRead, 0, 0); }) ==
                   refused;
        }));
        source.unlock();
    }
    EXPECT_EQ(read_file(path), "precious");
    // The hold ends with the object, so the same open that was refused above now succeeds.
    FileMemory after(path, kOpenExisting, kGenericRead, 0, 0);
    EXPECT_EQ(after.size(), 8);
}

// Readers that share reading read side by side, in this process and in others, while nobody may
// open the file without sharing (as a writer replacing it does).
TEST(FileMemory, AFileOpenSharingReadsCanBeReadAgainButNotHeldAlone) {
    TempDir dir;
    const std::string path = dir.file("source.bmp");
    write_file(path, "precious");
    const auto refused = error("Не удалось создать/открыть файл:\n\n" + path, "FMEM");
    {
        FileMemory first(path, kOpenExisting, kGenericRead, kSequentialScan, kShareRead);
        FileMemory second(path, kOpenExisting, kGenericRead, kRandomAccess, kShareRead);
        EXPECT_EQ(testing::bytes_of(second).size(), 8u);
        // Sharing must be granted by both sides: the two holders allow readers, but this one asks
        // with 0, which shares nothing, and is refused.
        EXPECT_EQ(thrown_by([&] { FileMemory alone(path, kOpenExisting, kGenericRead, 0, 0); }),
                  refused);
        EXPECT_EQ(thrown_by([&] { FileMemory cut(path, kCreateAlways, kReadWrite, 0, 0); }),
                  refused);
        EXPECT_TRUE(testing::holds_in_child_process([&] {
            FileMemory other(path, kOpenExisting, kGenericRead, 0, kShareRead);
            return other.size() == 8;
        }));
    }
    // A reader is refused while another holds the file alone.
    FileMemory alone(path, kOpenExisting, kGenericRead, 0, kShareNone);
    // The opposite order: the newcomer is willing to share, but the present holder is not.
    EXPECT_EQ(
        thrown_by([&] { FileMemory reader(path, kOpenExisting, kGenericRead, 0, kShareRead); }),
        refused);
}

// Only regular files are opened: anything else is refused at once, as a missing file is, without
// waiting for a writer or reading a device.
TEST(FileMemory, WhatIsNoRegularFileIsRefusedWithoutBlocking) {
    TempDir dir;
    const std::string fifo = dir.file("fifo.bmp");
    // Opening a pipe for reading normally waits until a writer comes, so a wrong order of checks
    // would show here as a test that hangs.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string socket_path = dir.file("socket.bmp");
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte less than the array is copied; the struct was zeroed, so the path stays terminated.
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    for (const std::string& name : {fifo, socket_path, std::string("/dev/null"), dir.path()}) {
        const auto refused = error("Не удалось создать/открыть файл:\n\n" + name, "FMEM");
        EXPECT_EQ(thrown_by([&] { FileMemory f(name, kOpenExisting, kGenericRead, 0, 0); }),
                  refused);
        // The mode that creates or empties is refused as well, so an existing name of another kind
        // is neither replaced nor written to.
        EXPECT_EQ(thrown_by([&] { FileMemory f(name, kCreateAlways, kReadWrite, 0, 0); }), refused);
    }
    close(listener);
}

// Bytes handed out for reading are the process's own: another program that cuts or rewrites the
// file meanwhile changes nothing in them (a shared mapping would fault on the lost pages).
TEST(FileMemory, ALockedReadOnlyFileSurvivesBeingCutAndRewritten) {
    TempDir dir;
    const std::string path = dir.file("source.bmp");
    // 12388 bytes reach into a fourth page of 4096, so cutting the file to 10 bytes takes whole
    // pages away from under the lock.
    const std::string bytes(3 * 4096 + 100, 'a');
    write_file(path, bytes);
    FileMemory source(path, kOpenExisting, kGenericRead, kRandomAccess, kShareNone);
    const uint8_t* p = source.lock();
    // kShareNone binds other FileMemory objects, not plain system calls, so the cut succeeds while
    // source is locked.
    ASSERT_EQ(truncate(path.c_str(), 10), 0);
    write_file(path, "bb");  // another program saves in place
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), bytes.size()), bytes);
    // While locked, size and read answer from the bytes taken at lock time, 12388 of them, not
    // from the 2 now on disk. Otherwise the read of the last byte would be refused or give other
    // data.
    EXPECT_EQ(source.size(), static_cast<int32_t>(bytes.size()));
    char last = 0;
    source.read(&last, source.size() - 1, 1);
    EXPECT_EQ(last, 'a');
    source.unlock();
    // Unlocked, the file is read as it now is.
    EXPECT_EQ(source.size(), 2);
}

}  // namespace
}  // namespace tilomat
