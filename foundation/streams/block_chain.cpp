#include "foundation/streams/block_chain.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace TUtils {

BlockChain::BlockChain(int blockSize) : blockSize(std::max(blockSize, 1)) {}

std::span<std::uint8_t> BlockChain::roomAt(std::int64_t position)
{
    const auto index = static_cast<std::size_t>(position / blockSize);
    try {
        while (blocks.size() <= index)
            blocks.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(blockSize));
    } catch (const std::bad_alloc&) {
        return {};
    }

    return std::span(blocks[index].get(), blockSize).subspan(position % blockSize);
}

std::span<const std::uint8_t> BlockChain::pieceAt(std::int64_t position, std::int64_t count) const
{
    if (count <= 0)
        return {};

    const std::int64_t offset = position % blockSize;
    const auto length = static_cast<std::size_t>(std::min(count, blockSize - offset));
    return {blocks[position / blockSize].get() + offset, length};
}

int BlockChain::write(std::int64_t position, const void* source, int count)
{
    int done = 0;
    while (done < count) {
        const auto room = roomAt(position + done);
        if (room.empty())
            break;

        const int piece = std::min(count - done, static_cast<int>(room.size()));
        std::memcpy(room.data(), static_cast<const std::uint8_t*>(source) + done, piece);
        done += piece;
    }
    return done;
}

void BlockChain::read(std::int64_t position, void* destination, int count) const
{
    for (int done = 0; done < count;) {
        const auto piece = pieceAt(position + done, count - done);
        std::memcpy(static_cast<std::uint8_t*>(destination) + done, piece.data(), piece.size());
        done += static_cast<int>(piece.size());
    }
}

} // namespace TUtils
