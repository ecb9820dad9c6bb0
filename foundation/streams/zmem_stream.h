// zlib compression and decompression, with the compressed bytes held in memory.
#pragma once

#include "foundation/streams/stream.h"

#include <memory>

/// Shows two streams over one state, and keeps its blocks and zlib states from chunk to chunk.
///
/// To compress: `Open`, `Write` and `Close` the `getZStream` view, then `Open` the
/// `getMemoryStream` view and take its `GetSize` bytes with `Read` or `copyToStream`.
/// To inflate: `Open` the memory view and fill it with `Write` or `write`, then `Open` and `Read`
/// the other view. One thread uses an object at a time.
class ZMemStreamImpl {
public:
    /// Error code when memory ran out, which also empties the object.
    static constexpr int kOutOfMemory = -1000;

    /// Error code of every other zlib failure, and of damaged or truncated data.
    static constexpr int kZlibFailure = -999;

    ZMemStreamImpl();
    ZMemStreamImpl(ZMemStreamImpl&&) noexcept;
    ZMemStreamImpl& operator=(ZMemStreamImpl&&) noexcept;
    ~ZMemStreamImpl();

    /// The uncompressed side. `GetSize` is the position after the last transfer, `SeekEnd`
    /// subtracts from that, and `IsEOF` tells that a read has met the end of the zlib stream.
    PStream& getZStream();

    /// The compressed bytes. A write drops all that lay beyond it; `SeekEnd` subtracts.
    PStream& getMemoryStream();

    /// Stores up to `count` compressed bytes from `source`; one that ends early is no error.
    TUtils::ErrorChain write(PStream& source, std::int64_t count, std::int64_t& written);

    /// Sends up to `count` compressed bytes, from the memory view's position, to `destination`.
    TUtils::ErrorChain copyToStream(PStream& destination, std::int64_t count, std::int64_t& copied);

private:
    struct State;
    std::unique_ptr<State> state;
};
