/*
 * Turns one channel's stored bytes into a plane with one byte per pixel. `loadPSDChannelData`
 * checks the rectangle against the file's size, allocates rows at the file's own depth, has
 * `decodeStoredBytes` fill them according to the channel's compression, and narrows them to 8 bits
 * unless they are so already. The decoders stop when input or output runs out, so a damaged
 * channel keeps the part that was decoded. Decoding moves the read position of the shared source,
 * so it seeks to the channel first.
 */
#include "imagelib/psd/psd_channels.h"

#include "imagelib/decoding/loader_support.h"
#include "imagelib/psd/psd_colors.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <limits>

namespace {

using Bytes = std::span<const std::uint8_t>;

/// Removes up to `count` bytes from the front of `bytes`, and answers them.
template <class Byte>
std::span<Byte> takeFront(std::span<Byte>& bytes, std::size_t count)
{
    const auto front = bytes.first(std::min(count, bytes.size()));
    bytes = bytes.subspan(front.size());
    return front;
}

// A header below 128 is followed by that many plus one literal bytes, one above 128 by a single
// byte to repeat: 2 copies three bytes, 254 repeats one byte 257 - 254 = 3 times. 128 is passed
// over.
void decodePackBits(Bytes packets, std::span<std::uint8_t> row)
{
    constexpr int kNoOperation = 128;
    // A packet with data takes at least two bytes, so the `front()` after a header has a byte to
    // read. `takeFront` cuts a run or literal that would pass the end of the row.
    while (packets.size() >= 2 && !row.empty()) {
        const std::size_t header = takeFront(packets, 1).front();
        if (header < kNoOperation) {
            const Bytes literal = takeFront(packets, header + 1);
            const auto out = takeFront(row, literal.size());
            std::copy_n(literal.begin(), out.size(), out.begin());
        } else if (header > kNoOperation) {
            std::ranges::fill(takeFront(row, 257 - header), takeFront(packets, 1).front());
        }
    }
}

void unpackRows(ImgByteSource& source, const PSDChannel& channel, int rows, std::size_t rowBytes,
                std::span<std::uint8_t> out)
{
    const std::int64_t tableBytes = std::int64_t{rows} * 2;
    // In a layer the row table opens the data, `offset` equals `rowTableOffset`, and the table
    // must be stepped over. In the merged image `offset` already lies behind the tables of all
    // channels. The larger value fits both.
    const std::int64_t start = std::max(channel.offset, channel.rowTableOffset + tableBytes);
    const std::int64_t end = channel.offset + channel.length;
    if (start >= end)
        return;

    source.seek(channel.rowTableOffset);
    std::vector<std::uint16_t> lengths(static_cast<std::size_t>(rows));
    for (std::uint16_t& length : lengths)
        length = source.readBigEndian<std::uint16_t>();

    source.seek(start);
    // Each row takes its own `rowBytes` of output however little its packets yield, so a short row
    // does not shift those below it.
    for (const std::int64_t length : lengths)
        decodePackBits(source.takeSpan(std::min(length, end - source.tell())),
                       takeFront(out, rowBytes));
}

void inflatePSDChannel(Bytes compressed, std::span<std::uint8_t> out)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return;

    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = out.data();
    stream.avail_out =
        static_cast<uInt>(std::min<std::size_t>(out.size(), std::numeric_limits<uInt>::max()));
    // One call with `Z_FINISH` is enough because the whole output buffer is at hand. What was
    // written before an error stays in `out`.
    inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
}

/// Adds to each sample of a row the one before it.
void undoPrediction(std::span<std::uint8_t> row, int depth)
{
    if (depth == 8) {
        for (std::size_t i = 1; i < row.size(); ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + row[i - 1]);
    } else if (depth == 16) {
        // The sum runs over whole samples because a carry must reach the high byte: 0x00FF and
        // then a difference of 0x0002 give 0x0101. Storing only the low 16 bits makes it wrap.
        unsigned sum = 0;
        for (std::size_t i = 0; i < row.size(); i += 2) {
            sum += loadBigEndian<std::uint16_t>(&row[i]);
            row[i] = static_cast<std::uint8_t>(sum >> 8);
            row[i + 1] = static_cast<std::uint8_t>(sum);
        }
    }
}

void decodeStoredBytes(const PSDFile& psd, const PSDChannel& channel, int rows,
                       std::size_t rowBytes, std::span<std::uint8_t> out)
{
    ImgByteSource& source = psd.source;
    source.seek(channel.offset);
    // A compression value outside the enum matches no case and leaves `out` as it was.
    switch (channel.compression) {
    case PSDCompression::Raw:
        std::ranges::copy(source.takeSpan(std::min<std::int64_t>(channel.length, std::ssize(out))),
                          out.begin());
        break;
    case PSDCompression::PackBits:
        unpackRows(source, channel, rows, rowBytes, out);
        break;
    case PSDCompression::Zip:
        inflatePSDChannel(source.takeSpan(channel.length), out);
        break;
    case PSDCompression::PredictedZip:
        inflatePSDChannel(source.takeSpan(channel.length), out);
        // Prediction starts afresh in each row, so the inflated rows are undone one at a time.
        while (!out.empty())
            undoPrediction(takeFront(out, rowBytes), psd.header.depth);
        break;
    }
}

void convertRowTo8Bit(const std::uint8_t* stored, int depth, std::span<std::uint8_t> row)
{
    const auto fillRow = [&](auto byteAt) {
        for (std::size_t x = 0; x < row.size(); ++x)
            row[x] = static_cast<std::uint8_t>(byteAt(x));
    };

    if (depth == 1) {
        // The leftmost pixel is the highest bit: pixel 10 lies in byte 1 under the mask 0x80 >> 2
        // = 0x20.
        fillRow([&](std::size_t x) { return stored[x / 8] & 0x80 >> x % 8 ? 0 : 255; });
    } else if (depth == 16) {
        fillRow([&](std::size_t x) { return stored[2 * x]; });
    } else {
        fillRow([&](std::size_t x) {
            return truncateToByte(
                std::bit_cast<float>(loadBigEndian<std::uint32_t>(stored + 4 * x)));
        });
    }
}

} // namespace

void checkPSDArea(const PSDFile& psd, const TUtils::RegionRect& rect)
{
    if (!rect.isEmpty())
        ImgSize(rect.width, rect.height)
            .requireData(rect.pixelCount() / 8 * psd.header.depth / kBestDeflateRatio,
                         psd.source.size(), TUtils::ImgErrorCode::ReadFailed);
}

PSDPlane loadPSDChannelData(const PSDFile& psd, const PSDChannel& channel,
                            const TUtils::RegionRect& rect)
{
    if (rect.isEmpty())
        return {};
    checkPSDArea(psd, rect);

    const int depth = psd.header.depth;
    // Rows start on whole bytes: 10 pixels of 1 bit take 2 bytes.
    const std::int64_t rowBytes = divideRoundingUp(std::int64_t{rect.width} * depth, 8);
    PSDPlane stored(rowBytes * rect.height);
    decodeStoredBytes(psd, channel, rect.height, static_cast<std::size_t>(rowBytes), stored);
    if (depth == 8)
        return stored;

    PSDPlane plane(rect.pixelCount());
    for (std::int64_t y = 0; y < rect.height; ++y)
        convertRowTo8Bit(&stored[y * rowBytes], depth,
                         {&plane[y * rect.width], static_cast<std::size_t>(rect.width)});
    return plane;
}
