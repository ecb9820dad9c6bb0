#include "foundation/streams/stream.h"

#include "foundation/streams/linear_map.h"

#include <cstring>
#include <limits>

using TUtils::ErrorChain;
using TUtils::makeError;

namespace {

constexpr int kLengthBytes = sizeof(std::uint16_t);

ErrorChain writeAll(PStream& stream, const char* where, const void* buffer, int count, int& written)
{
    if (auto error = stream.Write(buffer, count, written))
        return error;
    if (written < count)
        return makeError(where, -1, "%i of %i bytes written", written, count);
    return {};
}

ErrorChain readLength(PStream& stream, const char* where, std::uint16_t& length, int& read)
{
    if (auto error = stream.Read(&length, kLengthBytes, read))
        return error;
    if (read != kLengthBytes)
        return makeError(where, -1, "expected %i bytes, got %i", kLengthBytes, read);
    return {};
}

/// `ReadBuffer` that also adds the bytes that arrived to `total`.
ErrorChain readAll(PStream& stream, void* buffer, int count, int& total)
{
    int read = 0;
    auto error = stream.Read(buffer, count, read);
    total += read;

    if (!error && read != count)
        return makeError("PStream::ReadBuffer", -1, "Expected %i bytes, got %i", count, read);
    return error;
}

} // namespace

ErrorChain PStream::WriteBuffer(const void* buffer, int count)
{
    int written = 0;
    return writeAll(*this, "PStream::WriteBuffer", buffer, count, written);
}

ErrorChain PStream::WriteStr(const char* text)
{
    return WriteBuffer(text, text ? static_cast<int>(std::strlen(text)) : 0);
}

ErrorChain PStream::WritePascalStr(const char* text, int length, int& written)
{
    constexpr const char* kWhere = "PStream::WritePascalStr";

    written = 0;
    if (length < 0 || length > kMaxPascalLength)
        return makeError(kWhere, -1, "Invalid text length %i", length);

    const auto storedLength = static_cast<std::uint16_t>(length);
    if (auto error = writeAll(*this, kWhere, &storedLength, kLengthBytes, written))
        return error;
    if (length == 0)
        return {};

    auto error = writeAll(*this, kWhere, text, length, written);
    written += kLengthBytes;
    return error;
}

ErrorChain PStream::ReadBuffer(void* buffer, int count)
{
    int read = 0;
    return readAll(*this, buffer, count, read);
}

ErrorChain PStream::ReadPascalStr(char* buffer, std::uint16_t& length, int& read)
{
    length = 0;

    std::uint16_t storedLength = 0;
    if (auto error = readLength(*this, "PStream::ReadPascalStr", storedLength, read))
        return error;

    length = storedLength;
    return readAll(*this, buffer, length, read);
}

ErrorChain PStream::ReadPascalStr1(char* buffer, std::uint16_t& length, int& read)
{
    constexpr const char* kWhere = "PStream::ReadPascalStr1";

    std::uint16_t storedLength = 0;
    if (auto error = readLength(*this, kWhere, storedLength, read))
        return error;

    const int room = length;
    if (storedLength > 0 && storedLength >= room) {
        return makeError(kWhere, -1, "Buffer length = %i too short for %i characters", room,
                         storedLength);
    }

    length = storedLength;
    if (room > 0)
        buffer[length] = '\0';
    return readAll(*this, buffer, length, read);
}

ErrorChain PStream::Truncate()
{
    return makeError("PStream::Truncate", -1, "Not implemented");
}

PStream& PStream::writeViewRange(const TUtils::LinearMap& range)
{
    writeFloat(range.firstIn).writeFloat(range.lastIn);
    return writeFloat(range.firstOut).writeFloat(range.lastOut);
}

PStream& PStream::readViewRange(TUtils::LinearMap& range)
{
    readFloat(range.firstIn).readFloat(range.lastIn);
    readFloat(range.firstOut).readFloat(range.lastOut);
    range.updateScale();
    return *this;
}

std::int64_t PStream::advanced(std::int64_t base, std::int64_t offset)
{
    using Limits = std::numeric_limits<std::int64_t>;

    std::int64_t sum = 0;
    if (__builtin_add_overflow(base, offset, &sum))
        return offset < 0 ? Limits::min() : Limits::max();
    return sum;
}

std::int64_t PStream::retreated(std::int64_t base, std::int64_t offset)
{
    using Limits = std::numeric_limits<std::int64_t>;

    return advanced(base, offset == Limits::min() ? Limits::max() : -offset);
}
