#include "image/chunked_buffer.h"

#include "foundation/streams/stream.h"
#include "image/region_rect.h"

#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace TUtils {

namespace {

constexpr std::int64_t kMinChunkBytes = 64;

/// How far a chunk's size may be from the wished one, either way, and still be reused.
constexpr std::int64_t kReuseFactor = 4;

/// What `write` hands its stream at a time.
constexpr std::int64_t kCopyBytes = 64 * 1024;

constexpr const char* kReadName = "TUtils::DornTable::read";
constexpr const char* kWriteName = "TUtils::DornTable::write";

std::int64_t divideRoundingUp(std::int64_t dividend, std::int64_t divisor)
{
    return (dividend + divisor - 1) / divisor;
}

std::int64_t chooseChunkBytes(std::int64_t totalBytes, std::int64_t wishBytes,
                              std::int64_t rowBytes)
{
    if (totalBytes < wishBytes)
        return totalBytes;

    return rowBytes * std::max(wishBytes / rowBytes, divideRoundingUp(kMinChunkBytes, rowBytes));
}

bool exceedsMemory(std::int64_t bytes)
{
    return bytes > ChunkedBuffer::kChunkLimit && !fitsInMemory(static_cast<double>(bytes));
}

/// Moves a run through `transfer(address, bytes, bytesMoved)` until that fails.
template <typename Buffer, typename Transfer>
ErrorChain transferRun(Buffer& buffer, std::int64_t first, std::int64_t count,
                       std::int64_t& elementsMoved, const char* where, Transfer transfer)
{
    elementsMoved = 0;
    if (!buffer.holdsRun(first, count))
        return makeError(where, -1, "The elements lie outside of the buffer");

    // A stream counts bytes in an int, which a chunk of one very long row can exceed.
    const int size = buffer.getElementSize();
    while (elementsMoved < count) {
        const std::int64_t index = first + elementsMoved;
        const int perChunk = buffer.getElementsPerChunk();
        const std::int64_t length =
            std::min({count - elementsMoved, perChunk - index % perChunk,
                      std::int64_t{std::numeric_limits<int>::max() / size}});

        int bytesMoved = 0;
        ErrorChain error =
            transfer(buffer.element(index), static_cast<int>(length) * size, bytesMoved);
        elementsMoved += bytesMoved / size;
        if (error)
            return error;
    }
    return {};
}

} // namespace

bool fitsInMemory(double bytes)
{
    return bytes <= static_cast<double>(platform::physicalMemorySize());
}

void ChunkedBuffer::setLayout(int bytesPerElement, std::int64_t bytesPerChunk)
{
    release();
    elementSize = std::max(bytesPerElement, 0);
    perChunk = 0;
    if (elementSize > 0) {
        const std::int64_t elements = std::max(bytesPerChunk, kMinChunkBytes) / elementSize;
        perChunk = static_cast<int>(std::clamp<std::int64_t>(elements, 1, kMaxPixelCount));
    }
}

bool ChunkedBuffer::reserve(std::int64_t count)
{
    if (perChunk == 0 || count < 0 || count > kMaxPixelCount || exceedsMemory(count * elementSize))
        return false;

    const std::size_t oldChunkCount = chunks.size();
    while (capacity() < count) {
        platform::LargeBlock chunk =
            platform::allocateLargeBlock(static_cast<std::size_t>(getChunkBytes()));
        if (!chunk) {
            chunks.resize(oldChunkCount);
            return false;
        }
        chunks.push_back(std::move(chunk));
    }

    used = std::max(used, static_cast<int>(count));
    return true;
}

bool ChunkedBuffer::resize(std::int64_t count, int bytesPerElement, std::int64_t wishBytes,
                           int rowWidth)
{
    if (bytesPerElement < 1 || count < 0 || count > kMaxPixelCount)
        return false;

    rowWidth = std::max(rowWidth, 1);
    const std::int64_t bytes = chooseChunkBytes(count * bytesPerElement, wishBytes,
                                                std::int64_t{rowWidth} * bytesPerElement);

    const bool similar = isAllocated() && elementSize == bytesPerElement &&
                         getChunkBytes() * kReuseFactor >= bytes &&
                         bytes * kReuseFactor >= getChunkBytes();
    const bool keepsRowsWhole = count <= perChunk || perChunk % rowWidth == 0;
    if (!similar || !keepsRowsWhole)
        setLayout(bytesPerElement, bytes);

    return reserve(count);
}

void ChunkedBuffer::release()
{
    chunks = std::vector<platform::LargeBlock>();
    used = 0;
}

bool ChunkedBuffer::holdsRows(int width, int height) const
{
    const std::int64_t count = std::int64_t{width} * height;
    return width >= 0 && height >= 0 && count <= used &&
           (count <= perChunk || perChunk % width == 0);
}

void ChunkedBuffer::copyElements(std::int64_t first, const ChunkedBuffer& source,
                                 std::int64_t sourceFirst, std::int64_t count)
{
    if (source.elementSize != elementSize || !holdsRun(first, count))
        return;

    source.forEachPiece(sourceFirst, count, [&](const std::byte* piece, int length) {
        writeRun(piece, first, length);
        first += length;
    });
}

void ChunkedBuffer::readRun(void* destination, std::int64_t first, std::int64_t count) const
{
    auto* out = static_cast<std::byte*>(destination);
    forEachPiece(first, count, [&](const std::byte* piece, std::size_t length) {
        std::memcpy(out, piece, length * elementSize);
        out += length * elementSize;
    });
}

void ChunkedBuffer::writeRun(const void* source, std::int64_t first, std::int64_t count)
{
    const auto* in = static_cast<const std::byte*>(source);
    forEachPiece(first, count, [&](std::byte* piece, std::size_t length) {
        std::memmove(piece, in, length * elementSize);
        in += length * elementSize;
    });
}

void ChunkedBuffer::readColorRun(Color* destination, std::int64_t first, std::int64_t count) const
{
    if (elementSize == sizeof(Color)) {
        readRun(destination, first, count);
    } else if (elementSize == sizeof(ColorRgba)) {
        forEachPiece(first, count, [&](const std::byte* piece, int length) {
            const auto* pixels = reinterpret_cast<const ColorRgba*>(piece);
            destination = std::transform(pixels, pixels + length, destination,
                                         [](const ColorRgba& pixel) { return pixel.color; });
        });
    }
}

ErrorChain ChunkedBuffer::read(PStream& stream, std::int64_t first, std::int64_t count,
                               std::int64_t& elementsRead)
{
    const auto readPiece = [&](std::byte* piece, int bytes, int& got) {
        ErrorChain error = stream.Read(piece, bytes, got);
        if (!error && got != bytes)
            return makeError(kReadName, -1, "Expected %i bytes, got only %i", bytes, got);
        return error;
    };
    return transferRun(*this, first, count, elementsRead, kReadName, readPiece);
}

/// Buckets may be writing a render's channel while it is saved, so the stream is handed copies:
/// only `readRun` takes part in that race, and the stream's own state, a compressor's for one,
/// stays out of it.
ErrorChain ChunkedBuffer::write(PStream& stream, std::int64_t first, std::int64_t count,
                                std::int64_t& elementsWritten) const
{
    elementsWritten = 0;
    if (!holdsRun(first, count))
        return makeError(kWriteName, -1, "The elements lie outside of the buffer");
    if (count == 0)
        return {};

    const std::int64_t perCopy = std::max<std::int64_t>(kCopyBytes / elementSize, 1);
    std::vector<std::byte> copy;
    try {
        copy.resize(static_cast<std::size_t>(std::min(count, perCopy) * elementSize));
    } catch (const std::bad_alloc&) {
        return makeError(kWriteName, -1, "Out of memory");
    }

    while (elementsWritten < count) {
        const std::int64_t index = first + elementsWritten;
        const std::int64_t length =
            std::min({count - elementsWritten, perCopy, perChunk - index % perChunk});
        readRun(copy.data(), index, length);

        const int bytes = static_cast<int>(length * elementSize);
        int written = 0;
        ErrorChain error = stream.Write(copy.data(), bytes, written);
        elementsWritten += written / elementSize;
        if (!error && written != bytes)
            error = makeError(kWriteName, -1, "%i of %i bytes written", written, bytes);
        if (error)
            return error;
    }
    return {};
}

} // namespace TUtils
