// The steps that all loaders share: opening the file, checking its claims, catching its errors.
#pragma once

#include "foundation/files/file_system.h"
#include "imagelib/decoding/img_byte_source.h"
#include "imagelib/img_buffer.h"
#include "imagelib/img_error.h"
#include "imagelib/img_info.h"

#include <functional>
#include <string>

/// Above this, a file must be long enough for its image before anything is allocated.
constexpr std::int64_t kLargePixelCount = 16'000'000;

/// Deflate's best ratio of plain to compressed bytes.
constexpr std::int64_t kBestDeflateRatio = 1032;

constexpr std::int64_t divideRoundingUp(std::int64_t dividend, std::int64_t divisor)
{
    return (dividend + divisor - 1) / divisor;
}

/// Tries again, after a pause, while the failure is one that passes. Null on failure, with the
/// reason in `platform::lastError`.
TUtils::StdioFile openFileWithRetry(const char* path, const char* mode);

/// The error of the open of `path` that has just failed on this thread, with its reason in words.
TUtils::ErrorChain makeOpenError(const char* where, const char* path);

/// Keeps the position. 0 for a file that has no size.
std::int64_t sizeOfFile(std::FILE* file);

/// A failure that says more than the text of its code. Thrown as an `ImgErrorCode` is.
struct ImgFailure {
    TUtils::ImgErrorCode code;
    std::string message;
};

/// Runs `decode` and returns the `ImgErrorCode` or `ImgFailure` that it throws, the latter under
/// `where`. A failed allocation is one too.
TUtils::ErrorChain catchImgErrors(const std::function<void()>& decode, const char* where = nullptr);

// Open the file and run `decode` under `catchImgErrors`. `where` names the loader.
TUtils::ErrorChain decodeFile(const char* where, const char* path,
                              const std::function<void(std::FILE*)>& decode);
TUtils::ErrorChain decodeFile(const char* where, const char* path,
                              const std::function<void(ImgByteSource&)>& decode);

/// Throws `code`, with the claimed size and the file's, when an image of more than
/// `kLargePixelCount` pixels has fewer bytes than its encoding needs at best.
void requireImageData(std::int64_t width, std::int64_t height, std::int64_t leastBytes,
                      std::int64_t availableBytes, TUtils::ImgErrorCode code);

/// A size that an image can have.
struct ImgSize {
    /// Throws `BadFormat` for a side below 1, and `OutOfMemory` with the claimed size for more
    /// pixels than an int counts.
    ImgSize(std::int64_t claimedWidth, std::int64_t claimedHeight);

    std::int64_t pixelCount() const { return std::int64_t{width} * height; }

    /// Throws `code`, with the claimed size and the file's, when the image is large and the file
    /// has fewer bytes than its encoding needs at best. A small image is left to fail where its
    /// data ends, and shows what it has.
    void requireData(std::int64_t leastBytes, std::int64_t availableBytes,
                     TUtils::ImgErrorCode code) const;

    /// The same for what `source` has left.
    void requireData(std::int64_t leastBytes, const ImgByteSource& source) const
    {
        requireData(source.tell() + leastBytes, source.size(), source.endCode);
    }

    int width;
    int height;
};

/// Readies the sink for pixels, or throws `refusal`.
void beginImage(ImgBuffer& sink, ImgSize size,
                TUtils::ImgErrorCode refusal = TUtils::ImgErrorCode::OutOfMemory);

/// Runs `decode`, and tells the sink before it lets a failure through.
void decodeReportingFailure(ImgBuffer& sink, const std::function<void()>& decode);

/// Sets the five fields that every format has, unless `info` is null.
void fillImgInfo(ImgInfo* info, int width, int height, int bitsPerPixel, int channels,
                 int bytesPerPixel);

/// Sets every field but `reserved` to 0, unless `info` is null.
void clearImgInfo(ImgInfo* info);

/// Linear RGB of the sRGB primaries from CIE XYZ, opaque. Equal X, Y and Z give equal components,
/// as the formats that store XYZ mean them.
constexpr ImgPixel linearFromXYZ(float x, float y, float z)
{
    return {2.5656195f * x - 1.1669891f * y - 0.39851087f * z,
            -1.0220947f * x + 1.9782606f * y + 0.04382098f * z,
            0.07469799f * x - 0.25185061f * y + 1.1767995f * z, 1.0f};
}
