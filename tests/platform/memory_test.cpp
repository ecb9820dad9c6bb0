/*
 * Checks that a large block comes back zeroed, aligned and usable to its last byte, and that a
 * size which cannot be served gives null.
 */
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace platform {
namespace {

TEST(LargeBlock, IsZeroedAlignedAndWritableToItsEnd)
{
    // One byte, then one below 2 MiB, exactly 2 MiB and one above 4 MiB, where rounding up to
    // whole units would go wrong first.
    for (const std::size_t size : {1, (2 << 20) - 1, 2 << 20, (4 << 20) + 1}) {
        const LargeBlock block = allocateLargeBlock(size);
        ASSERT_TRUE(block) << size;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.get()) % kLargeBlockAlignment, 0u);
        EXPECT_EQ(std::count(block.get(), block.get() + size, std::byte{0}),
                  static_cast<std::ptrdiff_t>(size));
        std::fill_n(block.get(), size, std::byte{0xFF});
    }
}

TEST(LargeBlock, IsNullForImpossibleSizes)
{
    EXPECT_FALSE(allocateLargeBlock(0));
    EXPECT_FALSE(allocateLargeBlock(std::size_t{1} << 60));
    // Rounding this size up would wrap round to a small one.
    EXPECT_FALSE(allocateLargeBlock(std::numeric_limits<std::size_t>::max()));
}

} // namespace
} // namespace platform
