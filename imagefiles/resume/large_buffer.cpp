/*
 * Fills one array at a time from a stream, either with plain bytes or by inflating zlib blocks
 * until the array is full. The size asked for is tested against the rest of the file before memory
 * is allocated. The compressed path alternates between loadBlock, which collects one block in
 * memory, and inflateBlock, which unpacks it and moves the position forward for the next.
 */
#include "imagefiles/resume/large_buffer.h"

#include "imagefiles/stream_io.h"

#include <algorithm>

namespace TUtils {
namespace {

constexpr char kPlain[] = "TUtils::readWriteLargeBuffer";
constexpr char kCompressed[] = "readBuffer";

// Stream calls count bytes in an int, so larger arrays go in pieces of at most 64 MiB: 150 MiB is
// read as 64, 64 and 22.
int pieceSize(std::int64_t remaining)
{
    return static_cast<int>(std::min<std::int64_t>(remaining, 64 << 20));
}

ErrorChain readFailed(const ErrorChain& cause)
{
    return wrapError(cause, kPlain, cause.code(), "Error reading buffer");
}

ErrorChain shortRead(long long got, long long expected)
{
    return makeError(kPlain, -1, "%lld bytes read, %lld expected", got, expected);
}

} // namespace

ErrorChain LargeBufferReader::read(std::int64_t size, platform::LargeBlock& array)
{
    const std::int64_t left = bytesLeft(stream);
    if (!compressed && size > left)
        return shortRead(left, size);
    // The exact packed size is not known yet, but deflate cannot expand beyond a fixed ratio, so a
    // size out of reach of the remaining bytes is refused before allocation.
    if (compressed && size / kMaxDeflateRatio > left)
        return makeError(kCompressed, -1, "Decompressed %lld bytes, %lld expected", 0LL,
                         static_cast<long long>(size));

    array = platform::allocateLargeBlock(static_cast<std::size_t>(size));
    // An empty array may come back as a null block, which is no failure.
    if (!array && size > 0)
        return makeError(kPlain, -1, "Error allocating color buffer memory");
    return compressed ? readCompressed(array.get(), size) : readPlain(array.get(), size);
}

ErrorChain LargeBufferReader::readPlain(std::byte* array, std::int64_t size)
{
    for (std::int64_t position = 0; position < size;) {
        const int wanted = pieceSize(size - position);
        int got = 0;
        if (auto error = stream.Read(array + position, wanted, got))
            return readFailed(error);
        if (got != wanted)
            return shortRead(got, wanted);
        position += got;
    }
    return {};
}

ErrorChain LargeBufferReader::readCompressed(std::byte* array, std::int64_t size)
{
    // An array may span several blocks, each continuing where the last one stopped. An array of
    // size 0 consumes no block at all.
    for (std::int64_t position = 0; position < size;) {
        if (auto error = loadBlock())
            return error;
        if (auto error = inflateBlock(array, size, position))
            return error;
    }
    return {};
}

ErrorChain LargeBufferReader::loadBlock()
{
    // Each block is preceded by its compressed length as a plain 64-bit number.
    std::int64_t size = 0;
    auto error = stream.ReadValue(size);
    if (!error && size < 1)
        error = makeError(kCompressed, -1, "Invalid compressed size (%lld bytes)",
                          static_cast<long long>(size));
    if (error)
        return wrapError(error, kCompressed, error.code(), "Error reading compressed size");

    std::int64_t got = 0;
    // The same inflater serves all blocks, so its memory stream is opened anew before each is
    // written to it.
    error = inflater.getMemoryStream().Open();
    if (!error)
        error = inflater.write(stream, size, got);
    if (error)
        return wrapError(error, kCompressed, error.code(), "Error reading compressed data");
    if (got != size)
        return makeError(kCompressed, -1, "%lld bytes compressed data read, %lld expected",
                         static_cast<long long>(got), static_cast<long long>(size));
    return {};
}

ErrorChain LargeBufferReader::inflateBlock(std::byte* array, std::int64_t size,
                                           std::int64_t& position)
{
    PStream& inflated = inflater.getZStream();
    auto error = inflated.Open();
    // `got` starts at 1 only to enter the loop; from then on it is the count of the last read, and
    // a read of 0 bytes ends the loop.
    for (int got = 1; !error && got > 0 && position < size && !inflated.IsEOF(); position += got)
        error = inflated.Read(array + position, pieceSize(size - position), got);

    // The array may be full before zlib has seen the end of its stream.
    std::byte surplus{};
    int surplusCount = 0;
    // Asking for one more byte lets zlib reach its end marker. If a byte does arrive, the block
    // holds more than the array has room for, and it is refused below.
    if (!error && !inflated.IsEOF())
        error = inflated.Read(&surplus, 1, surplusCount);

    if (error)
        return wrapError(readFailed(error), kCompressed, -1, "Error decompressing data");
    // Compressed bytes left over after inflating mean that the stored length and the zlib data
    // disagree.
    if (!inflater.getMemoryStream().IsEOF())
        return makeError(kCompressed, -1, "Compressed data larger than expected");
    if (surplusCount > 0 || !inflated.IsEOF())
        return makeError(kCompressed, -1, "Compressed data not properly terminated");
    return {};
}

} // namespace TUtils
