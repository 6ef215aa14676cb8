#include "streams/large_pages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <thread>
#include <vector>

#include "streams/file_memory.h"
#include "support/test_support.h"

namespace tilomat {
namespace {

constexpr size_t kKiB = 1024, kMiB = 1024 * kKiB;

bool large_page_aligned(const void* p) {
    return reinterpret_cast<uintptr_t>(p) % (2 * kMiB) == 0;
}

TEST(LargePages, FreshMemoryFromAMegabyteOnIsWholeLargePages) {
    const struct {
        size_t asked, mapped;
    } cases[] = {{1, 4 * kKiB},
                 {4 * kKiB, 4 * kKiB},
                 {4 * kKiB + 1, 8 * kKiB},
                 {kMiB - 1, kMiB},
                 {kMiB, 2 * kMiB},
                 {2 * kMiB, 2 * kMiB},
                 {2 * kMiB + 1, 4 * kMiB},
                 {13 * kMiB + 5, 14 * kMiB}};
    for (const auto& c : cases) {
        EXPECT_EQ(mapped_bytes(c.asked), c.mapped) << c.asked;
        uint8_t* p = map_fresh_memory(c.asked);
        if (c.asked >= kMiB) {
            EXPECT_TRUE(large_page_aligned(p)) << c.asked;
        }
        // Every byte mapped is ours to write, and reads back.
        std::fill(p, p + c.mapped, uint8_t{0x5a});
        EXPECT_EQ(std::count(p, p + c.mapped, uint8_t{0x5a}), static_cast<ptrdiff_t>(c.mapped));
        EXPECT_EQ(munmap(p, c.mapped), 0);
    }
    EXPECT_THROW(map_fresh_memory(SIZE_MAX - 100), SystemCode);
}

TEST(LargePages, WorkingBuffersFromAMegabyteOnStartAtALargePage) {
    for (const size_t count : {size_t{10}, size_t{200000}, size_t{300000}, size_t{1000000}}) {
        WorkingBuffer<float> buffer = working_buffer<float>(count);
        EXPECT_EQ(large_page_aligned(buffer.get()), count * sizeof(float) >= kMiB) << count;
        std::fill_n(buffer.get(), count, 1.5f);
        EXPECT_EQ(buffer[count - 1], 1.5f);
    }
    EXPECT_THROW(working_buffer<float>(SIZE_MAX / 2), std::bad_alloc);
}

// A thread's last large working buffer serves its next one of about its size, which a tile made
// again and again (the dialog's) then finds in place; another thread's, a much smaller one or
// one too large to keep get memory of their own.
TEST(LargePages, AThreadsLastWorkingBufferServesItsNext) {
    const auto floats = [](size_t bytes) { return bytes / sizeof(float); };
    WorkingBuffer<float> first = working_buffer<float>(floats(3 * kMiB));
    const float* const kept = first.get();
    first.reset();
    EXPECT_EQ(working_buffer<float>(floats(4 * kMiB)).get(), kept);
    // That one was given back in turn: the same memory again, not for much less, nor elsewhere.
    EXPECT_EQ(working_buffer<float>(floats(3 * kMiB)).get(), kept);
    {
        const WorkingBuffer<float> small = working_buffer<float>(floats(kMiB / 2));
        EXPECT_NE(small.get(), kept);
    }
    std::thread([&] {
        const WorkingBuffer<float> other = working_buffer<float>(floats(4 * kMiB));
        EXPECT_NE(other.get(), kept);
    }).join();
    // One too large to keep is freed, and the kept one stays.
    {
        const WorkingBuffer<float> large = working_buffer<float>(floats(40 * kMiB));
        std::fill_n(large.get(), floats(40 * kMiB), 2.0f);
        EXPECT_EQ(large[floats(40 * kMiB) - 1], 2.0f);
    }
    EXPECT_EQ(working_buffer<float>(floats(4 * kMiB)).get(), kept);
}

// A large file read alone lies in large pages from its first byte, where the rows read first
// (the bottom of a picture stored bottom up) are as cheap to reach as the rest.
TEST(LargePages, ALargeFileIsReadIntoMemoryAlignedToALargePage) {
    testing::TempDir dir;
    std::vector<uint8_t> bytes(3 * kMiB + 12345);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 4093);
    testing::write_file(dir.file("large"), bytes);
    FileMemory file(dir.file("large"), kOpenExisting, kGenericRead, 0, kShareRead);
    const uint8_t* read = file.lock();
    EXPECT_TRUE(large_page_aligned(read));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), read));
    file.unlock();
}

}  // namespace
}  // namespace tilomat
