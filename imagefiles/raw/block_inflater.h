// Holds the compressed payload of one channel tag and inflates it into a block of pixels.
#pragma once

#include "image/chunked_buffer.h"
#include "imagefiles/raw/raw_format.h"
#include "platform/memory.h"

#include <memory>

struct z_stream_s;

/// Makes `block` hold `width` x `height` elements. False, before any allocation, for a size that is
/// negative, too large for an image or above `byteLimit`; also when memory runs out.
bool prepareBlock(TUtils::ChunkedBuffer& block, int width, int height, int elementSize,
                  std::int64_t byteLimit);

/// Keeps its buffer and its zlib state from tag to tag.
class RIBlockInflater {
public:
    struct Result {
        /// What zlib's `uncompress` would answer: 0 unless the stream is damaged or too long.
        int zlibCode = 0;

        /// What the block needs and what the stream gave; 0 for a block refused for its size.
        std::int64_t expectedBytes = 0;
        std::int64_t inflatedBytes = 0;

        bool filledBlock = false;

        /// Refused before anything was inflated: no image has such a block, the payload cannot
        /// inflate to it, or memory cannot hold it.
        bool refusedForSize = false;
    };

    RIBlockInflater();
    ~RIBlockInflater();

    /// Reads the payload of `tag`, which the caller has found to lie inside the stream.
    TUtils::ErrorChain load(PStream& stream, const RITagHeader& tag);

    const RITagHeader& getTag() const { return loadedTag; }

    /// Allocates `block` only when the payload is long enough to fill it. Bytes of the payload
    /// behind the end of the zlib stream are ignored, as `uncompress` ignores them, so that every
    /// reader of the file takes the same blocks whatever its thread count.
    Result inflateInto(TUtils::ChunkedBuffer& block);

    /// Says, as `function` with `code`, why `result` of the last `inflateInto` left its block
    /// short: the byte counts, or the block's shape when it was refused for its size.
    TUtils::ErrorChain describeShortBlock(const Result& result, const char* function,
                                          int code) const;

private:
    int rewind();
    int inflatePiece(std::byte* destination, std::size_t size);

    RITagHeader loadedTag;
    platform::LargeBlock payload;
    std::size_t payloadCapacity = 0;
    std::unique_ptr<z_stream_s> zlib; ///< Null until it is initialised.
};
