#include "foundation/streams/buf_stream.h"

#include <algorithm>
#include <cinttypes>
#include <new>
#include <utility>

using TUtils::ErrorChain;
using TUtils::makeError;

namespace {

ErrorChain checkSeek(const char* where, std::int64_t distance, std::int64_t size)
{
    if (distance >= 0 && distance <= size)
        return {};
    return makeError(where, -1, "Seek position=%" PRIi64 ", buffer size=%" PRIi64, distance, size);
}

} // namespace

PBufStream::PBufStream(PBufStream&& other) noexcept
{
    *this = std::move(other);
}

PBufStream& PBufStream::operator=(PBufStream&& other) noexcept
{
    openCount = std::exchange(other.openCount, 0);
    position = std::exchange(other.position, 0);
    buffer = std::move(other.buffer);
    size = std::exchange(other.size, 0);
    return *this;
}

ErrorChain PBufStream::allocate(std::int64_t newSize)
{
    clear();
    if (newSize == 0)
        return {};

    if (newSize > 0)
        buffer.reset(new (std::nothrow) std::uint8_t[newSize]);
    if (!buffer)
        return makeError("PBufStream::allocate", -1, "Could not allocate %" PRIi64 " bytes",
                         newSize);

    size = newSize;
    return {};
}

ErrorChain PBufStream::assign(const void* bytes, std::int64_t newSize)
{
    const auto previous = std::move(buffer); // `bytes` may point into it.
    if (auto error = allocate(newSize))
        return error;

    std::copy_n(static_cast<const std::uint8_t*>(bytes), size, buffer.get());
    return {};
}

void PBufStream::clear()
{
    buffer.reset();
    size = 0;
    position = 0;
}

ErrorChain PBufStream::Open()
{
    position = 0;
    ++openCount;
    return {};
}

ErrorChain PBufStream::Close()
{
    // A negative count would read as "open".
    openCount = std::max(openCount - 1, 0);
    return {};
}

ErrorChain PBufStream::Write(const void* source, int count, int& written)
{
    written = available(count);
    std::copy_n(static_cast<const std::uint8_t*>(source), written, buffer.get() + position);
    position += written;
    return {};
}

ErrorChain PBufStream::Read(void* destination, int count, int& read)
{
    read = available(count);
    std::copy_n(buffer.get() + position, read, static_cast<std::uint8_t*>(destination));
    position += read;
    return {};
}

ErrorChain PBufStream::Seek(std::int64_t target)
{
    if (auto error = checkSeek("PBufStream::Seek", target, size))
        return error;

    position = target;
    return {};
}

ErrorChain PBufStream::SeekOff(std::int64_t offset)
{
    return Seek(advanced(position, offset));
}

ErrorChain PBufStream::SeekEnd(std::int64_t offset)
{
    if (auto error = checkSeek("PBufStream::SeekEnd", offset, size))
        return error;

    position = size - offset;
    return {};
}

int PBufStream::available(int wanted) const
{
    return static_cast<int>(std::clamp<std::int64_t>(wanted, 0, size - position));
}
