/*
 * Hands out zeroed blocks that carry their own size, so that the deleter can repeat the choice of
 * source and release each block the matching way. Small blocks come from the C heap and large ones
 * from anonymous mappings aligned for huge pages, or from `calloc` in builds that do not map.
 */
#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <limits>

namespace platform {
namespace {

constexpr std::size_t kHugePageSize = std::size_t{2} << 20;

// AddressSanitizer watches only the heap. Its large blocks are aligned and untouched like ours.
#ifdef __SANITIZE_ADDRESS__
constexpr bool kMapsLargeBlocks = false;
#else
constexpr bool kMapsLargeBlocks = true;
#endif

std::size_t pageSize()
{
    return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

std::size_t roundUp(std::size_t value, std::size_t multiple)
{
    // A multiple stays as it is: with 4096, 8192 gives 8192 and 5000 gives 9095 / 4096 * 4096 =
    // 8192.
    return (value + multiple - 1) / multiple * multiple;
}

std::byte* allocateFromHeap(std::size_t bytes)
{
    void* block = nullptr;
    if (::posix_memalign(&block, kLargeBlockAlignment, bytes) != 0)
        return nullptr;
    return static_cast<std::byte*>(std::memset(block, 0, bytes));
}

/// Maps one huge page too many and trims both ends, because only aligned ranges get huge pages.
std::byte* mapHugePages(std::size_t bytes)
{
    const std::size_t length = roundUp(bytes, pageSize());
    void* const mapping = ::mmap(nullptr, length + kHugePageSize, PROT_READ | PROT_WRITE,
                                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;

    const auto address = reinterpret_cast<std::uintptr_t>(mapping);
    // A mapping that starts at 3 MiB gets a lead of 1 MiB, and the other spare 1 MiB goes from the
    // end. The lead is always below one huge page, so the tail is never empty.
    const std::size_t lead = roundUp(address, kHugePageSize) - address;
    std::byte* const block = static_cast<std::byte*>(mapping) + lead;
    if (lead > 0)
        ::munmap(mapping, lead);
    ::munmap(block + length, kHugePageSize - lead);

    ::madvise(block, length, MADV_HUGEPAGE);
    return block;
}

} // namespace

void LargeBlockDeleter::operator()(std::byte* block) const noexcept
{
    // Must mirror the branches of `allocateLargeBlock`. The unrounded size is enough for `munmap`,
    // which releases every page that the range touches.
    if (bytes < kHugePageSize || !kMapsLargeBlocks)
        std::free(block);
    else
        ::munmap(block, bytes);
}

LargeBlock allocateLargeBlock(std::size_t bytes)
{
    // The upper bound keeps the rounding and the spare huge page of `mapHugePages` from
    // overflowing.
    if (bytes == 0 || bytes > std::numeric_limits<std::size_t>::max() / 2)
        return nullptr;
    if (bytes < kHugePageSize)
        return {allocateFromHeap(bytes), {bytes}};
    if (!kMapsLargeBlocks)
        return {static_cast<std::byte*>(std::calloc(bytes, 1)), {bytes}};
    return {mapHugePages(bytes), {bytes}};
}

std::uint64_t physicalMemorySize()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    if (pages <= 0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(pages) * pageSize();
}

} // namespace platform
