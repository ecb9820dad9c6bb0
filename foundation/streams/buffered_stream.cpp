#include "foundation/streams/buffered_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

using TUtils::ErrorChain;
using TUtils::makeError;

namespace {

ErrorChain notInitialized(const char* where)
{
    return makeError(where, -1, "Not initialized");
}

/// The records of `later` in front of those of `earlier`.
ErrorChain combine(ErrorChain earlier, const ErrorChain& later)
{
    TUtils::copyErrorChain(earlier, later);
    return earlier;
}

} // namespace

PBufferedStream::PBufferedStream(Mode mode, PStream* inner, std::uint32_t windowSize)
{
    attach(mode, inner, windowSize);
}

PBufferedStream::~PBufferedStream()
{
    flushBuffer().ignore();
}

void PBufferedStream::attach(Mode newMode, PStream* newInner, std::uint32_t newWindowSize)
{
    const auto size = static_cast<int>(
        std::clamp<std::uint32_t>(newWindowSize, 1, std::numeric_limits<int>::max()));
    if (!window || size != windowSize)
        window.reset(new (std::nothrow) std::uint8_t[size]);

    windowSize = size;
    inner = newInner;
    mode = newMode;
    deferredError.clear();
    dropWindow(0);
}

ErrorChain PBufferedStream::Open()
{
    return inner ? inner->Open() : notInitialized("PBufferedStream::Open");
}

ErrorChain PBufferedStream::Close()
{
    if (!inner)
        return notInitialized("PBufferedStream::Close");

    auto error = combine(std::exchange(deferredError, {}), flushBuffer());
    return combine(std::move(error), inner->Close());
}

ErrorChain PBufferedStream::Flush()
{
    if (!inner)
        return notInitialized("PBufferedStream::Flush");

    auto error = combine(std::exchange(deferredError, {}), flushBuffer());
    valid = false;
    return combine(std::move(error), inner->Flush());
}

ErrorChain PBufferedStream::Write(const void* source, int count, int& written)
{
    written = 0;
    if (auto error = checkUsable("PBufferedStream::Write", Mode::Writing))
        return error;
    if (deferredError)
        return std::exchange(deferredError, {});

    while (written < count) {
        if (auto error = prepareForWriting())
            return error;

        const int piece = std::min(count - written, windowSize - cursor);
        std::memcpy(&window[cursor], static_cast<const std::uint8_t*>(source) + written, piece);
        written += piece;
        cursor += piece;
        fill = std::max(fill, cursor);
    }
    return {};
}

ErrorChain PBufferedStream::Read(void* destination, int count, int& read)
{
    if (valid && mode == Mode::Reading && count > 0 && count <= fill - cursor) [[likely]] {
        const std::uint8_t* source = &window[cursor];
        cursor += count;
        read = count;
        std::memcpy(destination, source, count);
        return {};
    }
    return readAcrossWindows(static_cast<std::uint8_t*>(destination), count, read);
}

ErrorChain PBufferedStream::Seek(std::int64_t target)
{
    if (!inner)
        return notInitialized("PBufferedStream::Seek");

    if (valid && target >= windowStart && target - windowStart < fill) {
        cursor = static_cast<int>(target - windowStart);
        return {};
    }

    auto flushError = flushBuffer();
    const auto seekError = inner->Seek(target);

    // A writer whose seek failed stays where it was: that is where its next bytes would land.
    if (!seekError || mode == Mode::Reading)
        dropWindow(target);
    return combine(std::move(flushError), seekError);
}

ErrorChain PBufferedStream::SeekOff(std::int64_t offset)
{
    return Seek(advanced(Tell(), offset));
}

ErrorChain PBufferedStream::SeekEnd(std::int64_t offset)
{
    if (!inner)
        return notInitialized("PBufferedStream::SeekEnd");

    auto flushError = flushBuffer();
    const auto seekError = inner->SeekEnd(offset);
    dropWindow(inner->Tell());
    return combine(std::move(flushError), seekError);
}

std::int64_t PBufferedStream::GetSize()
{
    if (!inner)
        return 0;

    TUtils::copyErrorChain(deferredError, flushBuffer());
    return inner->GetSize();
}

bool PBufferedStream::IsEOF()
{
    if (!inner)
        return true;
    if (mode == Mode::Writing)
        return cursor >= fill && Tell() >= inner->GetSize();
    return valid ? atEnd && cursor >= fill : inner->IsEOF();
}

int PBufferedStream::getOpenCount() const
{
    return inner ? inner->getOpenCount() : 0;
}

ErrorChain PBufferedStream::checkUsable(const char* where, Mode needed) const
{
    if (!inner)
        return notInitialized(where);
    if (!window)
        return makeError(where, -1, "Could not allocate %i bytes", windowSize);
    if (mode != needed)
        return makeError(where, -1, "The stream is buffered in the other direction");
    return {};
}

ErrorChain PBufferedStream::readAcrossWindows(std::uint8_t* destination, int count, int& read)
{
    read = 0;
    if (auto error = checkUsable("PBufferedStream::Read", Mode::Reading))
        return error;

    while (read < count) {
        if (!valid || cursor >= fill) {
            if (auto error = loadWindow())
                return error;
        }

        const int piece = std::min(count - read, fill - cursor);
        if (piece == 0)
            break;

        std::memcpy(destination + read, &window[cursor], piece);
        read += piece;
        cursor += piece;
    }
    return {};
}

/// Loads the window that holds the position. Windows start at multiples of their size.
ErrorChain PBufferedStream::loadWindow()
{
    const std::int64_t position = Tell();
    const int offset = position > 0 ? static_cast<int>(position % windowSize) : 0;
    if (auto error = inner->Seek(position - offset))
        return error;

    auto error = inner->Read(window.get(), windowSize, fill);
    windowStart = position - offset;
    cursor = std::min(offset, fill);
    atEnd = inner->IsEOF();
    valid = true;
    return error;
}

/// Makes sure that the window has room at the position.
ErrorChain PBufferedStream::prepareForWriting()
{
    if (valid && cursor < windowSize)
        return {};
    if (auto error = flushBuffer())
        return error;

    // The inner stream stands behind the last byte flushed, which a seek back may have left.
    if (cursor != fill) {
        if (auto error = inner->Seek(Tell()))
            return error;
    }

    dropWindow(Tell());
    valid = true;
    return {};
}

/// The bytes are given up even when they cannot be written. The position stays.
ErrorChain PBufferedStream::flushBuffer()
{
    if (mode != Mode::Writing || !valid)
        return {};

    valid = false;
    return inner->WriteBuffer(window.get(), fill);
}

void PBufferedStream::dropWindow(std::int64_t position)
{
    windowStart = position;
    cursor = 0;
    fill = 0;
    valid = false;
}
