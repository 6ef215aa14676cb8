/*
 * Checks the rules that memory objects share, on a growable GlobalMemory block, on MemoryView
 * windows into one, and on a stub without bytes. Reads, writes and assign work through size,
 * resize and lock, so what a subclass refuses in those shows up as the error of the call. The lock
 * count links the tests: while it is above zero a block may be changed in place but not resized.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "streams/global_memory.h"
#include "streams/memory_view.h"
#include "support/test_support.h"

namespace tilomat {
namespace {

using testing::error;
using testing::thrown_by;

const auto kLocked = error("Попытка изменить заблокированный объект", "MEM");
const auto kNoMemory = error("Некорректная работа с объектом памяти", "MEM");
const auto kCannotRead = error("Не удалось прочитать данные", "MEM");

// Leaves the block unlocked, since a lock kept here would make later growing writes fail. The
// terminating zero is not stored, so size equals the text length.
void fill(GlobalMemory& m, const char* text) {
    m.alloc(static_cast<int32_t>(std::strlen(text)));
    std::memcpy(m.lock(), text, std::strlen(text));
    m.unlock();
}

// Goes through read rather than lock, so it leaves the lock counts that the tests compare as they
// were.
std::string content(MemoryObject& m) {
    std::string out(static_cast<size_t>(m.size()), '\0');
    m.read(out.data(), 0, m.size());
    return out;
}

TEST(GlobalMemory, EmptyObjectRefusesAccess) {
    GlobalMemory m;
    EXPECT_FALSE(m.valid());
    EXPECT_EQ(thrown_by([&] { m.lock(); }), kNoMemory);
    EXPECT_EQ(thrown_by([&] { m.pin(); }), kNoMemory);
    EXPECT_EQ(thrown_by([&] { m.resize(4); }), kNoMemory);
    m.unlock();
    m.free();
}

TEST(GlobalMemory, ReadsStopAtTheEnd) {
    GlobalMemory m;
    fill(m, "abcdef");
    char out[8] = {};
    m.read(out, 2, 4);
    EXPECT_STREQ(out, "cdef");
    std::memset(out, 0, sizeof out);
    // The end is what counts: 2 + 5 = 7 > 6. With INT32_MAX below, offset plus length does not fit
    // in 32 bits and must not wrap to a small number that passes. The buffer, zeroed before, shows
    // that a refused read copies nothing.
    EXPECT_EQ(thrown_by([&] { m.read(out, 2, 5); }), kCannotRead);
    EXPECT_EQ(thrown_by([&] { m.read(out, -1, 2); }), kCannotRead);
    EXPECT_EQ(thrown_by([&] { m.read(out, 1, INT32_MAX); }), kCannotRead);
    EXPECT_STREQ(out, "");
}

TEST(GlobalMemory, WritesGrowTheBlockUnlessLocked) {
    GlobalMemory m;
    fill(m, "abc");
    // Starts exactly at the end, so the block grows from 3 to 5 bytes. The same kind of write
    // under a lock, 5 + 1 = 6 > 5, is refused and leaves the size alone.
    m.write("XY", 3, 2);
    EXPECT_EQ(content(m), "abcXY");
    m.lock();
    EXPECT_EQ(thrown_by([&] { m.write("Z", 5, 1); }), kLocked);
    EXPECT_EQ(m.size(), 5);
    m.write("Z", 0, 1);  // inside: no resize needed
    m.unlock();
    EXPECT_EQ(content(m), "ZbcXY");
}

TEST(GlobalMemory, PinTakesALockOnlyWhenNoneIsHeld) {
    GlobalMemory m;
    fill(m, "abc");
    m.lock();
    m.lock();
    // Two locks are held already, so pin adds none and needs no unlock of its own; with none held,
    // it takes one that does.
    m.pin();
    EXPECT_EQ(m.lock_count(), 2);
    m.unlock();
    m.unlock();
    m.unlock();  // with no lock held: nothing
    EXPECT_EQ(m.lock_count(), 0);
    m.pin();
    EXPECT_EQ(m.lock_count(), 1);
    EXPECT_EQ(thrown_by([&] { m.resize(8); }), kLocked);
    m.unlock();
    m.resize(8);
    EXPECT_EQ(m.size(), 8);
}

TEST(MemoryView, HoldsOneLockOnItsSourceForItsLife) {
    GlobalMemory m;
    fill(m, "abcdef");
    {
        MemoryView a(m, 1, 3);
        MemoryView b(m, 4, 2);
        EXPECT_EQ(m.lock_count(), 2);
        EXPECT_EQ(content(a), "bcd");
        EXPECT_EQ(content(b), "ef");
        // A view cannot change its length, not even to shrink, and a write that passes its end is
        // refused although the source has room: 0 + 4 > 3.
        EXPECT_EQ(thrown_by([&] { a.resize(1); }), kLocked);
        EXPECT_EQ(thrown_by([&] { a.write("xyz1", 0, 4); }), kLocked);
        // Offset 2 in a view starting at 1 is byte 3 of the source, so 'd' becomes 'X' there with
        // no copying back.
        a.write("X", 2, 1);
    }
    EXPECT_EQ(m.lock_count(), 0);
    EXPECT_EQ(content(m), "abcXef");
}

TEST(MemoryObject, AssignCopiesAndNeverShrinks) {
    GlobalMemory target, small, large;
    fill(target, "0123456789");
    fill(small, "abc");
    fill(large, "ABCDEFGHIJKLMNOP");
    // Only the first 3 of 10 bytes are replaced and the tail stays. The 16 bytes of large then
    // make the block grow.
    target.assign(small);
    EXPECT_EQ(content(target), "abc3456789");
    target.assign(large);
    EXPECT_EQ(content(target), "ABCDEFGHIJKLMNOP");

    GlobalMemory backing;
    fill(backing, "0123456789");
    MemoryView view(backing, 0, 4);
    // Needs 16 bytes in a view of 4. The resize fails before a byte is copied, so the backing
    // block is unchanged.
    EXPECT_EQ(thrown_by([&] { view.assign(large); }), kLocked);
    EXPECT_EQ(content(backing), "0123456789");
}

// An object with no bytes, whose lock gives no address, as an empty file's does.
class NoBytes : public MemoryObject {
  public:
    bool valid() const override { return true; }
    int32_t size() const override { return 0; }
    void resize(int32_t) override {}
    // Null here is a valid answer for zero bytes, so read and write must not hand it to a copy
    // routine even with length 0.
    uint8_t* lock() override { return nullptr; }
    uint8_t* pin() override { return nullptr; }
    void unlock() override {}
};

TEST(MemoryObject, NoBytesAreReadOrWrittenWithoutAnAddress) {
    NoBytes empty;
    char byte = 'x';
    empty.read(&byte, 0, 0);
    empty.write(&byte, 0, 0);
    EXPECT_EQ(byte, 'x');
    EXPECT_EQ(thrown_by([&] { empty.read(&byte, 0, 1); }), kCannotRead);
}

}  // namespace
}  // namespace tilomat
