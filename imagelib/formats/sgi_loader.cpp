#include "imagelib/formats/sgi_loader.h"

#include "imagelib/decoding/loader_support.h"
#include "imagelib/decoding/packed_pixels.h"
#include "imagelib/decoding/scratch.h"

#include <algorithm>
#include <vector>

using TUtils::ImgErrorCode;

namespace {

constexpr int kHeaderSize = 512;
constexpr int kMagic = 474;
constexpr int kVerbatim = 0;
constexpr int kRunLength = 1;

constexpr int kCountMask = 0x7F;
constexpr int kLiteralFlag = 0x80;

struct SGIHeader {
    int storage;
    int sampleBytes;
    int width;
    int height;
    int channels;

    /// Each channel has rows of its own, bottom row first.
    std::int64_t storedRowCount() const { return std::int64_t{height} * channels; }
    std::int64_t verbatimRowBytes() const { return std::int64_t{width} * sampleBytes; }
};

SGIHeader readSGIHeader(ImgByteSource& source)
{
    if (source.remaining() < kHeaderSize)
        throw ImgErrorCode::BadFormat;

    const std::uint8_t* bytes = source.take(kHeaderSize);
    if (loadBigEndian<std::uint16_t>(bytes) != kMagic)
        throw ImgErrorCode::BadFormat;

    return {.storage = bytes[2],
            .sampleBytes = bytes[3],
            .width = loadBigEndian<std::uint16_t>(bytes + 6),
            .height = loadBigEndian<std::uint16_t>(bytes + 8),
            .channels = loadBigEndian<std::uint16_t>(bytes + 10)};
}

void describe(const SGIHeader& header, ImgInfo* info)
{
    clearImgInfo(info);
    fillImgInfo(info, static_cast<std::int16_t>(header.width),
                static_cast<std::int16_t>(header.height), header.sampleBytes * header.channels * 8,
                header.channels, 0);
}

bool isSupported(const SGIHeader& header)
{
    return (header.storage == kVerbatim || header.storage == kRunLength) &&
           (header.sampleBytes == 1 || header.sampleBytes == 2) &&
           (header.channels == 1 || header.channels == 3 || header.channels == 4);
}

std::int64_t leastDataBytes(const SGIHeader& header)
{
    if (header.storage == kVerbatim)
        return header.storedRowCount() * header.verbatimRowBytes();

    // The two tables, and one row of runs that all rows may share.
    return header.storedRowCount() * 8 +
           divideRoundingUp(header.width, kCountMask) * 2 * header.sampleBytes;
}

std::vector<std::int64_t> readRowOffsets(ImgByteSource& source, const SGIHeader& header)
{
    std::vector<std::int64_t> offsets(static_cast<std::size_t>(header.storedRowCount()));
    for (std::int64_t row = 0; std::int64_t & offset : offsets) {
        offset = header.storage == kRunLength ? source.readBigEndian<std::uint32_t>()
                                              : kHeaderSize + row++ * header.verbatimRowBytes();
    }
    return offsets;
}

/// Stores the high bytes of `count` samples that lie `step` bytes apart into interleaved pixels.
void spreadSamples(const std::uint8_t* samples, int step, int count, std::uint8_t* out,
                   int channels)
{
    for (int i = 0; i < count; ++i)
        out[i * channels] = samples[i * step];
}

void expandRuns(ImgByteSource& source, const SGIHeader& header, std::uint8_t* out)
{
    const int bytes = header.sampleBytes;
    for (int x = 0; x < header.width;) {
        const int packet = source.take(bytes)[bytes - 1];
        const int length = packet & kCountMask;
        if (length == 0)
            return;

        const bool literal = (packet & kLiteralFlag) != 0;
        const int count = std::min(length, header.width - x);
        spreadSamples(source.take(literal ? count * bytes : bytes), literal ? bytes : 0, count,
                      out + x * header.channels, header.channels);
        x += count;
    }
}

void readPixels(ImgByteSource& source, const SGIHeader& header, ImgBuffer& sink)
{
    const ImgSize size(header.width, header.height);
    if (!isSupported(header))
        throw ImgErrorCode::Unsupported;
    size.requireData(leastDataBytes(header), source);

    beginImage(sink, size);
    const std::vector<std::int64_t> offsets = readRowOffsets(source, header);
    const Scratch<std::uint8_t> samples(size.width * header.channels);
    const Scratch<std::uint32_t> row(size.width);
    for (int fileRow = 0; fileRow < size.height; ++fileRow) {
        std::ranges::fill(samples, 0);
        for (int channel = 0; channel < header.channels; ++channel) {
            source.seek(offsets[static_cast<std::size_t>(channel * size.height + fileRow)]);
            if (header.storage == kRunLength)
                expandRuns(source, header, &samples[channel]);
            else
                spreadSamples(source.take(header.verbatimRowBytes()), header.sampleBytes,
                              size.width, &samples[channel], header.channels);
        }

        packPixels(layoutOfChannels(header.channels), samples.data(), row);
        sink.setRun8(0, size.height - 1 - fileRow, row);
    }
}

} // namespace

TUtils::ErrorChain LoadSGIFile(const char* path, ImgBuffer& sink, ImgInfo* info)
{
    return decodeFile("LoadSGIFile", path, [&](ImgByteSource& source) {
        const SGIHeader header = readSGIHeader(source);
        describe(header, info);
        readPixels(source, header, sink);
    });
}

TUtils::ErrorChain LoadSGIHeader(const char* path, ImgInfo* info)
{
    return decodeFile("LoadSGIHeader", path,
                      [&](ImgByteSource& source) { describe(readSGIHeader(source), info); });
}
