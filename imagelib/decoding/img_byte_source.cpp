/*
 * Serves bytes from a window that slides over a file or a stream. The constructors wrap either one
 * in `readAt`, so the rest is the same for both. `seek` only moves the cursor or empties the
 * window; the reading waits for `refill`, which runs when a `take` wants more than the window has
 * left.
 */
#include "imagelib/decoding/img_byte_source.h"

#include "foundation/streams/stream.h"
#include "imagelib/decoding/loader_support.h"

#include <algorithm>
#include <limits>

using TUtils::ImgErrorCode;

ImgByteSource::ImgByteSource(std::FILE* file) : fileSize(sizeOfFile(file))
{
    readAt = [file](std::int64_t position, std::span<std::uint8_t> buffer) {
        if (std::fseek(file, position, SEEK_SET) != 0)
            throw ImgErrorCode::ReadFailed;

        const std::size_t count = std::fread(buffer.data(), 1, buffer.size(), file);
        if (std::ferror(file))
            throw ImgErrorCode::ReadFailed;
        return count;
    };
}

ImgByteSource::ImgByteSource(PStream& stream) : fileSize(stream.GetSize())
{
    readAt = [&stream](std::int64_t position, std::span<std::uint8_t> buffer) {
        const auto wanted = std::min<std::size_t>(buffer.size(), std::numeric_limits<int>::max());
        int count = 0;
        if (stream.Seek(position) || stream.Read(buffer.data(), static_cast<int>(wanted), count))
            throw ImgErrorCode::ReadFailed;
        return static_cast<std::size_t>(count);
    };
}

void ImgByteSource::seek(std::int64_t position)
{
    const std::int64_t offset = position - windowStart;
    // The window's very end counts as inside, so the next refill goes on from there with its grown
    // read-ahead.
    if (offset >= 0 && offset <= static_cast<std::int64_t>(filled)) {
        cursor = static_cast<std::size_t>(offset);
        return;
    }

    windowStart = position;
    filled = 0;
    cursor = 0;
    readAhead = kFirstReadAhead;
}

void ImgByteSource::refill(std::size_t needed)
{
    const auto left = static_cast<std::size_t>(remaining());
    if (needed > left)
        throw endCode;

    // The check above keeps `needed` within `left`, as `clamp` requires. With 4096 to read ahead,
    // 10 needed and 100 left, it reads 100.
    const std::size_t wanted = std::clamp(readAhead, needed, left);
    readAhead = std::min(readAhead * 2, kMaxReadAhead);
    if (window.size() < wanted)
        window.resize(wanted);

    // `tell` adds the cursor to the old start, so this precedes the reset.
    windowStart = tell();
    cursor = 0;
    // If `readAt` throws, the window stays empty instead of passing old bytes off as those of the
    // new position.
    filled = 0;
    filled = readAt(windowStart, {window.data(), wanted});
    if (filled < needed)
        throw endCode;
}
