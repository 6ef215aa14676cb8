#include "streams/large_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

namespace tilomat {
namespace {

constexpr size_t kMiB = size_t{1} << 20;

// Room of any size holds its bytes, each its own, and takes whole large pages, aligned to
// them, from half a large page on.
TEST(LargePageBuffer, HoldsItsBytesAndTakesWholeLargePagesFromHalfOfOne) {
    struct Case {
        size_t bytes, taken;
        bool aligned;
    };
    for (const Case c : {Case{0, 0, false},
                         {1000, 1000, false},
                         {kMiB - 1, kMiB - 1, false},
                         {kMiB, 2 * kMiB, true},
                         {2 * kMiB, 2 * kMiB, true},
                         {5 * kMiB + 3, 6 * kMiB, true}}) {
        EXPECT_EQ(LargePageBuffer::taken(c.bytes), c.taken) << c.bytes;
        const LargePageBuffer room(c.bytes), other(c.bytes);
        uint8_t* const bytes = room.as<uint8_t>();
        ASSERT_NE(bytes, nullptr);
        EXPECT_NE(bytes, other.as<uint8_t>());
        if (c.aligned) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes) % (2 * kMiB), 0u) << c.bytes;
        }
        for (size_t i = 0; i < c.bytes; ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + i / 4099);
        for (size_t i = 0; i < c.bytes; i += 997)
            ASSERT_EQ(bytes[i], static_cast<uint8_t>(i * 7 + i / 4099)) << c.bytes << " " << i;
    }
}

// Room that cannot be had is told as memory running out, not as a null buffer.
TEST(LargePageBuffer, RoomThatCannotBeHadThrowsBadAlloc) {
    EXPECT_THROW(LargePageBuffer(SIZE_MAX - kMiB), std::bad_alloc);
    EXPECT_THROW(LargePageBuffer(SIZE_MAX / 2), std::bad_alloc);
}

}  // namespace
}  // namespace tilomat
