// Hands out records of one size from blocks that are recycled and never shrink.
#pragma once

#include "foundation/containers/table.h"
#include "platform/memory.h"

#include <cstddef>

namespace TUtils {

class RecordPool {
public:
    /// A record that has been given back holds a pointer at byte `linkOffset`; the rest of it
    /// stays as it was.
    RecordPool(std::size_t bytesPerRecord, int recordsPerBlock, std::size_t linkOffset)
        : recordSize(bytesPerRecord), perBlock(recordsPerBlock), link(linkOffset)
    {}

    std::size_t getRecordSize() const { return recordSize; }

    /// A record with any content; null when memory has run out.
    std::byte* take();

    void giveBack(std::byte* record);

    /// Takes back every record at once.
    void rewind();

private:
    bool openNextBlock();

    std::size_t recordSize;
    int perBlock;
    std::size_t link;

    Table<platform::LargeBlock> blocks;
    int openedBlocks = 0;
    int leftInBlock = 0;
    std::byte* nextRecord = nullptr;
    std::byte* freeList = nullptr;
};

} // namespace TUtils
