/*
 * Checks how the pool hands out bytes from fixed-size blocks: what fits, when a new block is
 * opened, and what rewind and release leave behind. A pool serves requests only between init and
 * release; rewind keeps its blocks and starts handing them out again from the beginning.
 */
#include "foundation/block_pool.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tilomat {
namespace {

using testing::error;
using testing::thrown_by;

constexpr int32_t kBlock = 4096;
// The pool's own link takes part of every block, so this is the largest single request.
constexpr int32_t kUsable = kBlock - BlockPool::link_size;

TEST(BlockPool, UninitialisedPoolRefusesAllocateAndRewind) {
    BlockPool pool;
    EXPECT_EQ(thrown_by([&] { pool.allocate(1); }),
              error("Использование без инициализации", "HDT"));
    EXPECT_EQ(thrown_by([&] { pool.rewind(); }), error("Использование без инициализации", "HDT"));
    pool.init(kBlock);
    // Release puts the pool back in its uninitialised state, so the next allocate fails as it did
    // before init.
    pool.release();
    EXPECT_EQ(thrown_by([&] { pool.allocate(1); }),
              error("Использование без инициализации", "HDT"));
}

TEST(BlockPool, AWholeBlockFitsAndOneByteMoreIsRefused) {
    BlockPool fits;
    fits.init(kBlock);
    std::byte* p = fits.allocate(kUsable);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(fits.remaining(), 0);
    EXPECT_EQ(fits.block_count(), 1);

    BlockPool too_big;
    too_big.init(kBlock);
    EXPECT_EQ(thrown_by([&] { too_big.allocate(kUsable + 1); }),
              error("ADD: слишком большой блок", "HDT"));
}

TEST(BlockPool, AnAllocationThatDoesNotFitMovesToANewBlockLeavingTheRestUnused) {
    BlockPool pool;
    pool.init(kBlock);
    std::byte* first = pool.allocate(3000);
    std::byte* second = pool.allocate(3000);
    EXPECT_EQ(pool.block_count(), 2);
    // Two requests of 3000 exceed one block of 4096, so the second opens a new one; remaining()
    // speaks of that current block only.
    EXPECT_EQ(pool.remaining(), kUsable - 3000);
    EXPECT_NE(second, first + 3000);
    // Byte-granular: no alignment between allocations within a block.
    std::byte* seven = pool.allocate(7);
    EXPECT_EQ(pool.allocate(1), seven + 7);
}

TEST(BlockPool, RewindServesTheSameAddressesWithoutNewBlocks) {
    BlockPool pool;
    pool.init(kBlock);
    // 100 and 3000 share the first block, 2000 and 1 the second, kUsable fills a third and 5 opens
    // a fourth, so the replay crosses every kind of block change.
    const int32_t sizes[] = {100, 3000, 2000, 1, kUsable, 5};
    std::vector<std::byte*> first_run;
    for (int32_t n : sizes)
        first_run.push_back(pool.allocate(n));
    const int32_t blocks = pool.block_count();
    pool.rewind();
    for (size_t i = 0; i < std::size(sizes); ++i)
        EXPECT_EQ(pool.allocate(sizes[i]), first_run[i]);
    EXPECT_EQ(pool.block_count(), blocks);
}

TEST(BlockPool, LinkedAllocationsFormANewestFirstList) {
    BlockPool pool;
    pool.init(kBlock);
    std::byte* newest = nullptr;
    // newest is read as the previous head and then set to the new allocation; starting it at null
    // is what ends the list.
    std::byte* a = pool.allocate_linked(10, newest);
    std::byte* b = pool.allocate_linked(20, newest);
    EXPECT_EQ(newest, b);
    EXPECT_EQ(BlockPool::linked_previous(b), a);
    EXPECT_EQ(BlockPool::linked_previous(a), nullptr);
}

}  // namespace
}  // namespace tilomat
