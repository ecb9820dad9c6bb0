// Streams made from and turned into strings of bytes, and one that misbehaves on request.
#pragma once

#include "foundation/streams/buf_stream.h"
#include "foundation/streams/mem_stream.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelm::test {

/// A closed stream at position 0 that holds a copy of `bytes`.
PBufStream streamOf(std::string_view bytes);

/// The next `count` bytes, or as many as one `Read` gives. An error fails the running test.
std::string readBytes(PStream& stream, int count);

/// All that `stream` holds; its position ends up behind it.
std::string contentsOf(PStream& stream);

/// Bytes that do not compress, the same for the same seed.
std::string randomBytes(std::size_t count, unsigned seed = 1);

/// A memory stream that logs its transfers, and fails or lies where a field says so.
class FakeStream : public PStream {
public:
    explicit FakeStream(std::string_view bytes = {});

    std::vector<int> writeCounts;
    std::vector<std::int64_t> readPositions;

    TUtils::ErrorChain openError;
    TUtils::ErrorChain closeError;
    TUtils::ErrorChain writeError;
    TUtils::ErrorChain readError;
    std::optional<std::int64_t> claimedSize;

    TUtils::ErrorChain Open() override { return openError ? openError : memory.Open(); }
    TUtils::ErrorChain Close() override { return closeError ? closeError : memory.Close(); }
    TUtils::ErrorChain Flush() override { return {}; }
    TUtils::ErrorChain Write(const void* source, int count, int& written) override;
    TUtils::ErrorChain Read(void* destination, int count, int& read) override;
    TUtils::ErrorChain Seek(std::int64_t target) override { return memory.Seek(target); }
    TUtils::ErrorChain SeekOff(std::int64_t offset) override { return memory.SeekOff(offset); }
    TUtils::ErrorChain SeekEnd(std::int64_t offset) override { return memory.SeekEnd(offset); }
    std::int64_t GetSize() override { return claimedSize.value_or(memory.GetSize()); }
    std::int64_t Tell() override { return memory.Tell(); }
    bool IsEOF() override { return memory.IsEOF(); }
    int getOpenCount() const override { return memory.getOpenCount(); }

private:
    PMemStream memory;
};

} // namespace kelm::test
