// The arrays of a progressive-resume file: plain bytes, or a run of zlib blocks.
#pragma once

#include "foundation/streams/zmem_stream.h"
#include "platform/memory.h"

namespace TUtils {

class LargeBufferReader {
public:
    LargeBufferReader(PStream& stream, bool compressed) : stream(stream), compressed(compressed) {}

    /// Reads the next array into a new block, which is allocated only when the rest of the file
    /// could fill it. Zlib blocks are inflated in place.
    ErrorChain read(std::int64_t size, platform::LargeBlock& array);

private:
    ErrorChain readPlain(std::byte* array, std::int64_t size);
    ErrorChain readCompressed(std::byte* array, std::int64_t size);
    ErrorChain loadBlock();
    ErrorChain inflateBlock(std::byte* array, std::int64_t size, std::int64_t& position);

    PStream& stream;
    const bool compressed;
    ZMemStreamImpl inflater;
};

} // namespace TUtils
