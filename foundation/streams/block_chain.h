// Bytes kept in equal blocks that never move, behind the growable memory streams.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace TUtils {

/// Knows only its blocks; how many of their bytes are in use is the owner's business.
class BlockChain {
public:
    explicit BlockChain(int blockSize);

    /// From `position` to the end of its block, which is made, uninitialised, when it is missing.
    /// Empty when memory has run out.
    std::span<std::uint8_t> roomAt(std::int64_t position);

    /// From `position` to the end of its block, at most `count` bytes, all of them written before.
    std::span<const std::uint8_t> pieceAt(std::int64_t position, std::int64_t count) const;

    /// Answers the bytes stored, fewer than `count` only when memory has run out.
    int write(std::int64_t position, const void* source, int count);

    /// All `count` bytes must have been written before.
    void read(std::int64_t position, void* destination, int count) const;

    int getBlockSize() const { return blockSize; }
    void clear() { blocks.clear(); }

private:
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks;
    int blockSize;
};

} // namespace TUtils
