// A memory stream that grows block by block, without moving what it holds.
#pragma once

#include "foundation/streams/block_chain.h"
#include "foundation/streams/stream.h"

/// `Close` keeps the contents and the next `Open` rewinds. Reading and writing need no `Open`.
class PMemStream final : public PStream {
public:
    explicit PMemStream(int blockSize = 1000) : chain(blockSize) {}

    /// Fails when the stream is already open.
    TUtils::ErrorChain Open() override;
    TUtils::ErrorChain Close() override;
    TUtils::ErrorChain Flush() override { return {}; }
    TUtils::ErrorChain Write(const void* source, int count, int& written) override;
    TUtils::ErrorChain Read(void* destination, int count, int& read) override;
    TUtils::ErrorChain Seek(std::int64_t target) override;
    TUtils::ErrorChain SeekOff(std::int64_t offset) override;

    /// Adds `offset` to the end.
    TUtils::ErrorChain SeekEnd(std::int64_t offset) override;

    std::int64_t GetSize() override { return size; }
    std::int64_t Tell() override { return position; }
    bool IsEOF() override { return position == size; }
    int getOpenCount() const override { return opened ? 1 : 0; }

private:
    TUtils::BlockChain chain;
    std::int64_t size = 0;
    std::int64_t position = 0;
    bool opened = false;
};
