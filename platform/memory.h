// Large blocks of memory for pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

/// Every large block starts at a multiple of this.
constexpr std::size_t kLargeBlockAlignment = 64;

struct LargeBlockDeleter {
    std::size_t bytes = 0;

    void operator()(std::byte* block) const noexcept;
};

using LargeBlock = std::unique_ptr<std::byte[], LargeBlockDeleter>;

/// A block of zero bytes; null for size 0 or when there is no memory. From 2 MiB on it asks for
/// transparent huge pages and its pages cost nothing until they are touched, so do not clear it.
LargeBlock allocateLargeBlock(std::size_t bytes);

/// The machine's memory in bytes; the largest value when the system does not tell.
std::uint64_t physicalMemorySize();

} // namespace platform
