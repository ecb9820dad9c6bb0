/*
 * Reads one compressed payload at a time and inflates it straight into the pieces of a chunked
 * block. `load` must succeed before `inflateInto`, which checks the shape in the tag, allocates,
 * rewinds the zlib state and fills the block piece by piece. The payload stays unchanged, so it
 * can be inflated again until the next `load`. The buffer and the zlib state are shared by these
 * calls, so one inflater serves one thread at a time.
 */
#include "imagefiles/raw/block_inflater.h"

#include "image/region_rect.h"
#include "imagefiles/stream_io.h"

#include <zlib.h>

namespace {

bool isPossibleBlock(int width, int height, int elementSize, std::int64_t byteLimit)
{
    const TUtils::RegionRect rect(0, 0, width, height);
    return rect.isValid() && rect.pixelCount() * elementSize <= byteLimit;
}

} // namespace

bool prepareBlock(TUtils::ChunkedBuffer& block, int width, int height, int elementSize,
                  std::int64_t byteLimit)
{
    if (!isPossibleBlock(width, height, elementSize, byteLimit))
        return false;

    const std::int64_t count = std::int64_t{width} * height;
    // An empty block succeeds without touching `block`, which keeps what it held before.
    return count == 0 ||
           block.resize(count, elementSize, TUtils::ChunkedBuffer::kChunkLimit, width);
}

RIBlockInflater::RIBlockInflater() = default;

RIBlockInflater::~RIBlockInflater()
{
    if (zlib)
        inflateEnd(zlib.get());
}

TUtils::ErrorChain RIBlockInflater::load(PStream& stream, const RITagHeader& tag)
{
    loadedTag = tag;
    if (payloadCapacity < tag.payloadSize()) {
        // The old buffer goes first, so the two never take memory together. A failed allocation
        // leaves the capacity at 0, and the next non-empty payload tries again.
        payload.reset();
        payload = platform::allocateLargeBlock(tag.payloadSize());
        payloadCapacity = payload ? tag.payloadSize() : 0;
        if (!payload)
            return TUtils::makeError("RIBlockInflater::load", -1, "Out of memory");
    }
    return readBytes(stream, payload.get(), tag.payloadSize());
}

int RIBlockInflater::rewind()
{
    if (!zlib) {
        auto state = std::make_unique<z_stream>();
        if (const int code = inflateInit(state.get()); code != Z_OK)
            return code;
        // Stored only once `inflateInit` has succeeded, so the destructor ends only a state that
        // was set up.
        zlib = std::move(state);
    }

    zlib->next_in = reinterpret_cast<Bytef*>(payload.get());
    zlib->avail_in = loadedTag.payloadSize();
    return inflateReset(zlib.get());
}

/// Z_OK only when it filled the piece.
int RIBlockInflater::inflatePiece(std::byte* destination, std::size_t size)
{
    int code = Z_OK;
    while (code == Z_OK && size > 0) {
        // zlib counts room in a `uInt`, so a piece above 1 GiB is filled in several rounds.
        const auto room = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        zlib->next_out = reinterpret_cast<Bytef*>(destination);
        zlib->avail_out = room;
        code = inflate(zlib.get(), Z_NO_FLUSH);
        destination += room - zlib->avail_out;
        size -= room - zlib->avail_out;
    }

    // With room left, a stream that cannot go on has been cut short.
    return code == Z_BUF_ERROR || code == Z_NEED_DICT ? Z_DATA_ERROR : code;
}

RIBlockInflater::Result RIBlockInflater::inflateInto(TUtils::ChunkedBuffer& block)
{
    const RIChannelBlock shape = loadedTag.block();
    const int elementSize = loadedTag.elementSize();
    const std::int64_t count = std::int64_t{shape.width} * shape.height;
    const std::int64_t limit = loadedTag.payloadSize() * kMaxDeflateRatio;
    if (!prepareBlock(block, shape.width, shape.height, elementSize, limit))
        return {.refusedForSize = true};

    // For 64 x 32 elements of 12 bytes this is 2048 * 12 = 24576 bytes.
    const std::int64_t expected = count * elementSize;
    Result result{.expectedBytes = expected};

    // The first code other than Z_OK sticks: the remaining pieces are visited but not written.
    // That covers a failed rewind too, where `zlib` may still be null.
    int code = rewind();
    block.forEachPiece(0, count, [&](std::byte* piece, int elements) {
        if (code == Z_OK)
            code =
                inflatePiece(piece, static_cast<std::size_t>(std::int64_t{elements} * elementSize));
    });

    // The block is full, so the stream must end now; only its end proves the checksum.
    if (code == Z_OK) {
        // The spare byte gives zlib room to reach the end of the stream. If 24576 bytes are
        // expected, a matching stream ends with the byte unused, while a longer one writes it and
        // brings `total_out` to 24577. The step is skipped when the end came with the last piece.
        std::byte surplus{};
        code = inflatePiece(&surplus, 1);
        if (zlib->total_out > static_cast<std::uint64_t>(expected))
            code = Z_BUF_ERROR;
    }

    if (code != Z_STREAM_END) {
        result.zlibCode = code;
        return result;
    }
    // A stream that ended early also gets here: `zlibCode` stays 0, and only `filledBlock` tells
    // that the block is short.
    result.inflatedBytes = static_cast<std::int64_t>(zlib->total_out);
    result.filledBlock = result.inflatedBytes == expected;
    return result;
}

TUtils::ErrorChain RIBlockInflater::describeShortBlock(const Result& result, const char* function,
                                                       int code) const
{
    // A refused result has no byte counts, so the shape is taken from the loaded tag. Call this
    // before the next `load`.
    if (result.refusedForSize) {
        const RIChannelBlock shape = loadedTag.block();
        if (shape.width < 0 || shape.height < 0)
            return TUtils::makeError(
                function, code,
                "Unexpected uncompressed size (a block of %i x %i elements: its size is negative).",
                shape.width, shape.height);
        return TUtils::makeError(function, code,
                                 "Unexpected uncompressed size (a block of %i x %i elements of %i "
                                 "bytes, refused for its size before inflating its %u bytes).",
                                 shape.width, shape.height, loadedTag.elementSize(),
                                 loadedTag.payloadSize());
    }
    return TUtils::makeError(
        function, code, "Unexpected uncompressed size (expected %lld, got %lld).",
        static_cast<long long>(result.expectedBytes), static_cast<long long>(result.inflatedBytes));
}
