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

/// Stores `count` samples, bytes or big-endian words, that lie `step` bytes apart into interleaved
/// pixels.
template <class Sample>
void spreadSamples(const std::uint8_t* samples, int step, int count, Sample* out, int channels)
{
    for (int i = 0; i < count; ++i) {
        if constexpr (sizeof(Sample) == 2)
            out[i * channels] = loadBigEndian<std::uint16_t>(samples + i * step);
        else
            out[i * channels] = samples[i * step];
    }
}

/// Pixels of 1, 3 or 4 words, scaled to 0 to 1.
void scaleWords(const std::uint16_t* samples, int channels, std::span<ImgPixel> pixels)
{
    for (ImgPixel& pixel : pixels) {
        const float grey = scaleWord(samples[0]);
        pixel = channels == 1 ? ImgPixel{grey, grey, grey, 1.0f}
                              : ImgPixel{grey, scaleWord(samples[1]), scaleWord(samples[2]),
                                         channels == 4 ? scaleWord(samples[3]) : 1.0f};
        samples += channels;
    }
}

template <class Sample>
void expandRuns(ImgByteSource& source, const SGIHeader& header, Sample* out)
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

/// Interleaves the channels of each row, which the file stores one after another, and hands the
/// row to `deliver` with the sink's row.
template <class Sample>
void readRows(ImgByteSource& source, const SGIHeader& header, ImgSize size, const auto& deliver)
{
    const std::vector<std::int64_t> offsets = readRowOffsets(source, header);
    const Scratch<Sample> samples(size.width * header.channels);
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
        deliver(samples.data(), size.height - 1 - fileRow);
    }
}

void readPixels(ImgByteSource& source, const SGIHeader& header, ImgBuffer& sink)
{
    const ImgSize size(header.width, header.height);
    if (!isSupported(header))
        throw ImgErrorCode::Unsupported;
    size.requireData(leastDataBytes(header), source);

    beginImage(sink, size);
    if (header.sampleBytes == 2) {
        const Scratch<ImgPixel> row(size.width);
        readRows<std::uint16_t>(source, header, size, [&](const std::uint16_t* samples, int y) {
            scaleWords(samples, header.channels, row);
            sink.setRunEncoded(0, y, row);
        });
    } else {
        const Scratch<std::uint32_t> row(size.width);
        readRows<std::uint8_t>(source, header, size, [&](const std::uint8_t* samples, int y) {
            packPixels(layoutOfChannels(header.channels), samples, row);
            sink.setRun8(0, y, row);
        });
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
