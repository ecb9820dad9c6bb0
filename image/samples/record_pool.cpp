#include "image/samples/record_pool.h"

#include <cstring>
#include <utility>

namespace TUtils {

namespace {

/// Callbacks that know a slot only by its alias read it as a colour, even when it is smaller.
constexpr std::size_t kSlackBytes = 8;

} // namespace

// Records need not be aligned for a pointer, so links are moved as bytes.

std::byte* RecordPool::take()
{
    if (std::byte* record = freeList) {
        std::memcpy(&freeList, record + link, sizeof freeList);
        return record;
    }

    if (leftInBlock == 0 && !openNextBlock())
        return nullptr;

    --leftInBlock;
    return std::exchange(nextRecord, nextRecord + recordSize);
}

void RecordPool::giveBack(std::byte* record)
{
    std::memcpy(record + link, &freeList, sizeof freeList);
    freeList = record;
}

void RecordPool::rewind()
{
    openedBlocks = 0;
    leftInBlock = 0;
    freeList = nullptr;
}

bool RecordPool::openNextBlock()
{
    if (openedBlocks == blocks.count()) {
        platform::LargeBlock block =
            platform::allocateLargeBlock(recordSize * perBlock + kSlackBytes);
        if (!block || !blocks.append(std::move(block)))
            return false;
    }

    nextRecord = blocks[openedBlocks++].get();
    leftInBlock = perBlock;
    return true;
}

} // namespace TUtils
