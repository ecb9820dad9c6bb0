// The byte stream through which everything is serialised.
#pragma once

#include "foundation/error_chain.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace TUtils {

struct LinearMap;

/// A value whose bytes in memory are its stored form, `size` of them.
template <class T, std::size_t size = sizeof(T)>
concept Storable = std::is_trivially_copyable_v<T> && !std::is_pointer_v<T> && sizeof(T) == size;

static_assert(std::endian::native == std::endian::little, "Streams store little-endian values");

} // namespace TUtils

/// A stream has no lock: one thread uses it at a time. Byte counts are set on failure too.
class PStream {
public:
    /// The longest text that the 16-bit length of `WritePascalStr` can express.
    static constexpr int kMaxPascalLength = 65535;

    virtual ~PStream() = default;

    virtual TUtils::ErrorChain Open() = 0;
    virtual TUtils::ErrorChain Close() = 0;
    virtual TUtils::ErrorChain Flush() = 0;

    /// May write fewer than `count` bytes without failing; see `WriteBuffer`.
    virtual TUtils::ErrorChain Write(const void* buffer, int count, int& written) = 0;

    /// Writes `text` without its terminator, and fails unless all of it went out.
    virtual TUtils::ErrorChain WriteStr(const char* text);

    /// Writes a 16-bit length and then the text. `written` includes the two length bytes.
    virtual TUtils::ErrorChain WritePascalStr(const char* text, int length, int& written);

    /// May read fewer than `count` bytes without failing; see `ReadBuffer`.
    virtual TUtils::ErrorChain Read(void* buffer, int count, int& read) = 0;

    /// Reads exactly `count` bytes or fails; the bytes that did arrive are in `buffer`.
    virtual TUtils::ErrorChain ReadBuffer(void* buffer, int count);

    /// Reads what `WritePascalStr` wrote into `kMaxPascalLength` bytes of room, unterminated.
    virtual TUtils::ErrorChain ReadPascalStr(char* buffer, std::uint16_t& length, int& read);

    /// The bounded, terminating form: on entry `length` is the room, terminator included.
    virtual TUtils::ErrorChain ReadPascalStr1(char* buffer, std::uint16_t& length, int& read);

    virtual TUtils::ErrorChain Seek(std::int64_t position) = 0;
    virtual TUtils::ErrorChain SeekOff(std::int64_t offset) = 0;

    /// Some streams add `offset` to their end and others subtract it; each says which.
    virtual TUtils::ErrorChain SeekEnd(std::int64_t offset) = 0;

    /// -1 on failure.
    virtual std::int64_t GetSize() = 0;

    /// Cuts the stream at the position. Only files implement it.
    virtual TUtils::ErrorChain Truncate();

    /// -1 on failure.
    virtual std::int64_t Tell() = 0;
    virtual bool IsEOF() = 0;

    /// Non-zero while the stream is open.
    virtual int getOpenCount() const = 0;

    /// Writes exactly `count` bytes or fails.
    TUtils::ErrorChain WriteBuffer(const void* buffer, int count);

    /// `WriteBuffer` of one value.
    template <TUtils::Storable T>
    TUtils::ErrorChain WriteValue(const T& value)
    {
        return WriteBuffer(&value, sizeof value);
    }

    /// `ReadBuffer` of one value, which is left as it was on failure.
    template <TUtils::Storable T>
    TUtils::ErrorChain ReadValue(T& value)
    {
        T incoming = value;
        auto error = ReadBuffer(&incoming, sizeof incoming);
        if (!error)
            value = incoming;
        return error;
    }

    // Shortcuts that chain and drop every error. A failed read leaves its target as it was.

    PStream& writeInt32(std::int32_t value) { return dropping(WriteValue(value)); }
    PStream& writeInt16(int value) { return dropping(WriteValue(std::uint16_t(value))); }
    PStream& writeInt8(int value) { return dropping(WriteValue(std::uint8_t(value))); }
    PStream& writeFloat(float value) { return dropping(WriteValue(value)); }

    PStream& readInt32(TUtils::Storable<4> auto& value) { return dropping(ReadValue(value)); }
    PStream& readInt16(TUtils::Storable<2> auto& value) { return dropping(ReadValue(value)); }
    PStream& readInt8(TUtils::Storable<1> auto& value) { return dropping(ReadValue(value)); }
    PStream& readFloat(float& value) { return dropping(ReadValue(value)); }

    /// Four floats: the input interval, then the output interval. Reading recomputes the scale.
    PStream& writeViewRange(const TUtils::LinearMap& range);
    PStream& readViewRange(TUtils::LinearMap& range);

protected:
    PStream() = default;
    PStream(const PStream&) = default;
    PStream& operator=(const PStream&) = default;

    /// `base + offset`, saturated, so that a wild offset is out of range instead of wrapping.
    static std::int64_t advanced(std::int64_t base, std::int64_t offset);

    /// `base - offset`, saturated.
    static std::int64_t retreated(std::int64_t base, std::int64_t offset);

private:
    PStream& dropping(const TUtils::ErrorChain&) { return *this; }
};

namespace TUtils {

/// Closes a stream, when there is one, at the end of a scope and drops the result.
class StreamCloser {
public:
    explicit StreamCloser(PStream* stream) : stream(stream) {}
    StreamCloser(const StreamCloser&) = delete;
    StreamCloser& operator=(const StreamCloser&) = delete;

    ~StreamCloser()
    {
        if (stream)
            static_cast<void>(stream->Close());
    }

private:
    PStream* stream;
};

} // namespace TUtils
