// The buffered, checked reader from which the library's own decoders take their bytes.
#pragma once

#include "imagelib/decoding/byte_order.h"
#include "imagelib/img_error.h"

#include <cstdio>
#include <functional>
#include <span>
#include <vector>

class PStream;

/// Throws `ReadFailed` when the system fails to read, and `endCode` when the file ends too early.
class ImgByteSource {
public:
    // Both borrow the file and read it from its start.
    explicit ImgByteSource(std::FILE* file);
    explicit ImgByteSource(PStream& stream);

    std::int64_t size() const { return fileSize; }
    std::int64_t tell() const { return windowStart + static_cast<std::int64_t>(cursor); }
    std::int64_t remaining() const { return std::max<std::int64_t>(fileSize - tell(), 0); }

    /// How many of `count` items of `itemSize` bytes the rest of the file holds whole.
    std::int64_t wholeItemsLeft(std::int64_t count, std::int64_t itemSize) const
    {
        return std::min(count, remaining() / itemSize);
    }

    /// A position beyond the end fails at the next read.
    void seek(std::int64_t position);
    void skip(std::int64_t count) { seek(tell() + count); }

    /// The next `count` bytes, valid until the next read.
    const std::uint8_t* take(std::int64_t count)
    {
        const auto length = static_cast<std::size_t>(count);
        if (length > filled - cursor)
            refill(length);
        cursor += length;
        return window.data() + cursor - length;
    }

    std::span<const std::uint8_t> takeSpan(std::int64_t count)
    {
        return {take(count), static_cast<std::size_t>(count)};
    }

    std::uint8_t readByte() { return *take(1); }

    template <class T>
    T readLittleEndian()
    {
        return loadLittleEndian<T>(take(sizeof(T)));
    }

    template <class T>
    T readBigEndian()
    {
        return loadBigEndian<T>(take(sizeof(T)));
    }

    TUtils::ImgErrorCode endCode = TUtils::ImgErrorCode::ReadFailed;

private:
    /// Fills as much of the buffer as the file has from a position on, and answers how much.
    using ReadAt = std::function<std::size_t(std::int64_t, std::span<std::uint8_t>)>;

    /// Reads start small after a seek, because the next seek may be near.
    static constexpr std::size_t kFirstReadAhead = 4096;
    static constexpr std::size_t kMaxReadAhead = 65536;

    void refill(std::size_t needed);

    ReadAt readAt;
    std::int64_t fileSize = 0;

    std::vector<std::uint8_t> window;
    std::int64_t windowStart = 0;
    std::size_t filled = 0;
    std::size_t cursor = 0;
    std::size_t readAhead = kFirstReadAhead;
};
