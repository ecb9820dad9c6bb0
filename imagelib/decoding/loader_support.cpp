/*
 * Takes a loader from a path to a sink that is ready for pixels. `decodeFile` opens the file and
 * runs the decoder under `catchImgErrors`, which turns what it throws into an `ErrorChain`.
 * `ImgSize` and `requireImageData` judge the claimed size, and belong before `beginImage`, which
 * has the sink set up its channels. They report by throwing, so they rely on such a catch around
 * them.
 */
#include "imagelib/decoding/loader_support.h"

#include "image/region_rect.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/thread.h"

#include <cstdarg>
#include <new>
#include <system_error>

using TUtils::ErrorChain;
using TUtils::ImgErrorCode;

namespace {

// Ten attempts have nine pauses between them, so an open that keeps being interrupted can block
// its thread for up to 45 seconds.
constexpr int kOpenAttempts = 10;

/// Only an interrupted open is worth repeating; an invalid argument means a bad name.
bool mayPass(platform::SystemError error)
{
    return error == static_cast<int>(std::errc::interrupted);
}

/// Spreads the retries of machines that failed together over 0.3 to 5 seconds.
std::chrono::milliseconds retryPause()
{
    // The clock's last three digits choose the pause: 0 gives 5000 ms, 500 gives 2650 and 999
    // gives 304.
    return std::chrono::milliseconds((5000000 - platform::millisecondTick() % 1000 * 4700) / 1000);
}

[[gnu::format(printf, 1, 2)]] std::string formatted(const char* format, ...)
{
    // Longer text is cut to 255 characters and stays terminated.
    char text[256];
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

} // namespace

TUtils::StdioFile openFileWithRetry(const char* path, const char* mode)
{
    for (int attempt = 1;; ++attempt) {
        TUtils::StdioFile file(TUtils::fopenUTF8(path, mode));
        // The last attempt returns without a pause, which leaves its error in place for
        // `makeOpenError`.
        if (file || attempt == kOpenAttempts || !mayPass(platform::lastError()))
            return file;
        platform::sleepFor(retryPause());
    }
}

ErrorChain makeOpenError(const char* where, const char* path)
{
    // Read before the message is built, because a later system call can replace the last error.
    const std::string reason = platform::errorText(platform::lastError());
    return TUtils::makeImageError(where, ImgErrorCode::CannotOpen, "Failed to open file \"%s\": %s",
                                  path, reason.c_str());
}

std::int64_t sizeOfFile(std::FILE* file)
{
    const long position = std::ftell(file);
    // A pipe, for one, has no position and so counts as 0 bytes.
    if (position < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return 0;

    const long size = std::ftell(file);
    std::fseek(file, position, SEEK_SET);
    return size;
}

ErrorChain catchImgErrors(const std::function<void()>& decode, const char* where)
{
    // Exceptions of other types pass through to the caller.
    try {
        decode();
        return {};
    } catch (ImgErrorCode code) {
        return TUtils::makeImgError(code);
    } catch (const ImgFailure& failure) {
        return TUtils::makeImageError(where, failure.code, "%s", failure.message.c_str());
    } catch (const std::bad_alloc&) {
        return TUtils::makeImgError(ImgErrorCode::OutOfMemory);
    }
}

ErrorChain decodeFile(const char* where, const char* path,
                      const std::function<void(std::FILE*)>& decode)
{
    const TUtils::StdioFile file = openFileWithRetry(path, "rb");
    if (!file)
        return makeOpenError(where, path);
    return catchImgErrors([&] { decode(file.get()); }, where);
}

ErrorChain decodeFile(const char* where, const char* path,
                      const std::function<void(ImgByteSource&)>& decode)
{
    // The source is made inside the wrapped call, so what its reads throw is caught as well.
    return decodeFile(where, path, [&](std::FILE* file) {
        ImgByteSource source(file);
        decode(source);
    });
}

ImgSize::ImgSize(std::int64_t claimedWidth, std::int64_t claimedHeight)
    : width(static_cast<int>(claimedWidth)), height(static_cast<int>(claimedHeight))
{
    // The initialisers have already narrowed both sides to int, but a size that fails here throws,
    // so no object keeps a truncated side. This check also keeps the division below from dividing
    // by zero, and dividing avoids a product that could overflow.
    if (claimedWidth < 1 || claimedHeight < 1)
        throw ImgErrorCode::BadFormat;
    if (claimedWidth > TUtils::kMaxPixelCount / claimedHeight)
        throw ImgFailure{ImgErrorCode::OutOfMemory,
                         formatted("The image claims %lld x %lld pixels, more than an image can "
                                   "hold.",
                                   static_cast<long long>(claimedWidth),
                                   static_cast<long long>(claimedHeight))};
}

void requireImageData(std::int64_t width, std::int64_t height, std::int64_t leastBytes,
                      std::int64_t availableBytes, ImgErrorCode code)
{
    // The product is taken in double because these sides may not have passed through `ImgSize`.
    // Exactly 16,000,000 pixels, such as 4000 x 4000, still skip the check.
    if (double(width) * double(height) > kLargePixelCount && availableBytes < leastBytes)
        throw ImgFailure{code,
                         formatted("The file is too short for its size: %lld x %lld pixels "
                                   "need at least %lld bytes, and it has %lld.",
                                   static_cast<long long>(width), static_cast<long long>(height),
                                   static_cast<long long>(leastBytes),
                                   static_cast<long long>(availableBytes))};
}

void ImgSize::requireData(std::int64_t leastBytes, std::int64_t availableBytes,
                          ImgErrorCode code) const
{
    requireImageData(width, height, leastBytes, availableBytes, code);
}

void beginImage(ImgBuffer& sink, ImgSize size, ImgErrorCode refusal)
{
    // The sink has to know its size before it is asked for channels.
    sink.setSize(size.width, size.height);
    if (!sink.initChannels())
        throw refusal;
}

void decodeReportingFailure(ImgBuffer& sink, const std::function<void()>& decode)
{
    try {
        decode();
    } catch (...) {
        sink.onLoadError();
        // Rethrows the same exception, so `catchImgErrors` still sees its code and message.
        throw;
    }
}

void fillImgInfo(ImgInfo* info, int width, int height, int bitsPerPixel, int channels,
                 int bytesPerPixel)
{
    if (!info)
        return;

    info->width = width;
    info->height = height;
    info->bitsPerPixel = bitsPerPixel;
    info->channels = channels;
    info->bytesPerPixel = bytesPerPixel;
}

void clearImgInfo(ImgInfo* info)
{
    // The new value is built whole before it is assigned, so `reserved` is read before it is
    // overwritten.
    if (info)
        *info = {.reserved = info->reserved};
}
