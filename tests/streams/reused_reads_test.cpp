/*
 * Checks where FileMemory puts the bytes of locked files while a ReusedReads object is in scope.
 * The tests write files of known contents into a temporary directory, lock them, and compare both
 * the bytes and the addresses: an equal address shows that one buffer served again, and kept()
 * tells how much is held. ReusedReads is never handed to FileMemory; it takes effect by existing
 * on the thread, so the point where each test constructs it matters.
 */
#include "streams/reused_reads.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "streams/file_memory.h"
#include "support/test_support.h"

namespace tilomat {
namespace {

using testing::TempDir;
using testing::write_file;

// Bytes of that size, different for every seed.
std::vector<uint8_t> bytes_of(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    // i * 31 alone repeats every 256 bytes once cut to a byte, so i / 251 is added to make a block
    // from a wrong offset show. With seed 1, byte 0 is 7 while byte 256 is 8.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 31 + seed * 7 + i / 251);
    return bytes;
}

// Writes a file of that size, different for every seed, and gives its bytes.
std::vector<uint8_t> written(const TempDir& dir, const char* name, size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes = bytes_of(size, seed);
    write_file(dir.file(name), bytes);
    return bytes;
}

// Locks the file as a source is read, checks its bytes, and tells where they were.
const uint8_t* read_back(const std::string& name, const std::vector<uint8_t>& expected) {
    FileMemory file(name, kOpenExisting, kGenericRead, 0, kShareRead);
    const uint8_t* bytes = file.lock();
    // The bytes are copied and compared before unlock. The pointer returned below is good only for
    // comparing addresses, since the file is unlocked and closed by the time the caller has it.
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + file.size()), expected) << name;
    file.unlock();
    return bytes;
}

TEST(ReusedReads, FilesOneAfterAnotherAreReadIntoOneBufferGrownAsNeeded) {
    TempDir dir;
    const ReusedReads reads(1 << 20);
    const auto small = written(dir, "small", 5000, 1), other = written(dir, "other", 4000, 2);
    const auto larger = written(dir, "larger", 90000, 3);

    const uint8_t* first = read_back(dir.file("small"), small);
    EXPECT_GE(reads.kept(), small.size());
    EXPECT_EQ(read_back(dir.file("other"), other), first);
    // This address is not compared with the first one, because growing the buffer may move it.
    // Going back to the small file must then give the grown address, so the buffer is not shrunk
    // or replaced for a smaller file.
    const uint8_t* grown = read_back(dir.file("larger"), larger);
    EXPECT_GE(reads.kept(), larger.size());
    EXPECT_EQ(read_back(dir.file("small"), small), grown);

    // A file rewritten since is read anew, not taken from what the buffer held.
    write_file(dir.file("small"), other);
    EXPECT_EQ(read_back(dir.file("small"), other), grown);
}

TEST(ReusedReads, AFileLargerThanTheBufferMayBeIsReadButNotKept) {
    TempDir dir;
    // The limit is 65536 bytes: the file of 3000 fits under it and the one of 200000 does not.
    const ReusedReads reads(64 << 10);
    const auto small = written(dir, "small", 3000, 4), huge = written(dir, "huge", 200000, 5);
    const uint8_t* kept = read_back(dir.file("small"), small);
    const size_t kept_bytes = reads.kept();

    read_back(dir.file("huge"), huge);
    EXPECT_EQ(reads.kept(), kept_bytes);
    EXPECT_LE(reads.kept(), size_t{64} << 10);
    EXPECT_EQ(read_back(dir.file("small"), small), kept);
}

TEST(ReusedReads, FilesLockedAtOnceHaveMemoryOfTheirOwn) {
    TempDir dir;
    const ReusedReads reads(1 << 20);
    const auto a = written(dir, "a", 6000, 6), b = written(dir, "b", 7000, 7);
    read_back(dir.file("b"), b);  // leaves a buffer kept

    FileMemory first(dir.file("a"), kOpenExisting, kGenericRead, 0, kShareRead);
    FileMemory second(dir.file("b"), kOpenExisting, kGenericRead, 0, kShareRead);
    const uint8_t* in_first = first.lock();
    const uint8_t* in_second = second.lock();
    EXPECT_NE(in_first, in_second);
    // The first file's bytes are checked only after the second is locked, so a second read into
    // the same memory would show here as damage.
    EXPECT_EQ(std::vector<uint8_t>(in_first, in_first + a.size()), a);
    EXPECT_EQ(std::vector<uint8_t>(in_second, in_second + b.size()), b);
    first.unlock();
    second.unlock();
    // The larger of the two is the one kept.
    EXPECT_GE(reads.kept(), b.size());
}

TEST(ReusedReads, TheBufferServesOnlyItsThreadOutsideAnyInnerOne) {
    TempDir dir;
    const auto bytes = written(dir, "f", 5000, 8);
    const ReusedReads reads(1 << 20);
    const uint8_t* ours = read_back(dir.file("f"), bytes);
    // Without a kept buffer the address comparisons below would prove nothing. While it is kept
    // its memory stays allocated, so another read cannot get the same address by chance.
    ASSERT_GT(reads.kept(), 0u);
    std::thread([&] { EXPECT_NE(read_back(dir.file("f"), bytes), ours); }).join();
    {
        // The inner object takes over while the outer still lives. Once this block ends, the outer
        // buffer must serve again at its old address.
        const ReusedReads inner(1 << 20);
        EXPECT_NE(read_back(dir.file("f"), bytes), ours);
        EXPECT_GT(inner.kept(), 0u);
    }
    EXPECT_EQ(read_back(dir.file("f"), bytes), ours);
}

// Whether the process's mapping holding p may be written, from /proc/self/maps.
bool writable(const void* p) {
    std::ifstream maps("/proc/self/maps");
    const auto at = reinterpret_cast<uintptr_t>(p);
    for (std::string line; std::getline(maps, line);) {
        uintptr_t from = 0, to = 0;
        char permissions[5] = {};
        // The permissions field looks like "rw-p", so index 1 is the write flag, and the fifth
        // array element holds the terminator. The end of a range is exclusive.
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &from, &to, permissions) == 3 && from <= at &&
            at < to) {
            return permissions[1] == 'w';
        }
    }
    ADD_FAILURE() << "no mapping holds " << p;
    return false;
}

// Memory that may be kept stays writable; any other is read-only like its file, as outside a
// batch.
TEST(ReusedReads, OnlyMemoryThatMayBeKeptIsLeftWritable) {
    TempDir dir;
    written(dir, "small", 3000, 9);
    written(dir, "huge", 200000, 10);
    const auto locked_writable = [&](const char* name) {
        FileMemory file(dir.file(name), kOpenExisting, kGenericRead, 0, kShareRead);
        // The mapping is looked up while the file is still locked; the file object goes away only
        // after the answer is computed.
        return writable(file.lock());
    };
    EXPECT_FALSE(locked_writable("small"));
    const ReusedReads reads(64 << 10);
    EXPECT_TRUE(locked_writable("small"));
    EXPECT_FALSE(locked_writable("huge"));
}

std::string numbered(size_t i) {
    std::string name = "f";
    name += std::to_string(i);
    return name;
}

// Batch workers, each with its buffer, reading files of many sizes side by side.
TEST(ReusedReads, SeveralThreadsEachReadTheirFilesRight) {
    TempDir dir;
    std::vector<std::vector<uint8_t>> contents;
    for (uint32_t i = 0; i < 24; ++i) {
        // The sizes run from 1000 to below 61000 bytes, such as 4352 for i = 8, so some files fit
        // the workers' limit of 32768 and others exceed it.
        contents.push_back(bytes_of(1000 + (i * 7919) % 60000, i));
        write_file(dir.file(numbered(i)), contents.back());
    }
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> workers;
    for (size_t t = 0; t < wrong.size(); ++t) {
        // t is captured by value because the loop changes it while workers run. Each worker counts
        // only in its own element of wrong, which is read after the joins.
        workers.emplace_back([&, t] {
            const ReusedReads reads(32 << 10);
            for (int round = 0; round < 10; ++round) {
                for (size_t i = 0; i < contents.size(); ++i) {
                    // 5 shares no factor with 24, so each round visits every file once. Worker 1
                    // starts round 0 with files 1, 6, 11, 16, 21, 2.
                    const size_t f = (i * 5 + t + static_cast<size_t>(round)) % contents.size();
                    FileMemory file(dir.file(numbered(f)), kOpenExisting, kGenericRead, 0,
                                    kShareRead);
                    const uint8_t* bytes = file.lock();
                    if (std::vector<uint8_t>(bytes, bytes + file.size()) != contents[f]) ++wrong[t];
                    file.unlock();
                }
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace tilomat
