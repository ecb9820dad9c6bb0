#include "imagelib/formats/pic_loader.h"

#include "imagelib/decoding/loader_support.h"
#include "imagelib/decoding/packed_pixels.h"
#include "imagelib/decoding/scratch.h"

#include <algorithm>
#include <bit>
#include <vector>

using TUtils::ImgErrorCode;

namespace {

constexpr std::uint32_t kMagic = 0x5380F634;
constexpr int kMarkOffset = 88;
constexpr int kPacketsOffset = 104;

constexpr unsigned kAlphaBit = 0x10;
constexpr unsigned kChannelBits = 0xF0;

/// A mixed run-length count below this starts a literal; this one is followed by a 16-bit length.
constexpr int kLongRun = 128;

enum class Encoding { Uncompressed = 0, PureRunLength = 1, MixedRunLength = 2 };

/// Some channels that are stored together, in each row.
class PICPacket {
public:
    PICPacket(Encoding encoding, unsigned channelMask) : encoding(encoding)
    {
        constexpr int kShifts[] = {16, 8, 0, 24}; // Red, green, blue, alpha.
        for (int channel = 0; channel < 4; ++channel) {
            if (channelMask & 0x80u >> channel)
                shifts[channels++] = kShifts[channel];
        }
    }

    std::int64_t leastRowBytes(int width) const
    {
        switch (encoding) {
        case Encoding::Uncompressed:
            return width * channels;
        case Encoding::PureRunLength:
            return divideRoundingUp(width, 255) * (1 + channels);
        default:
            return 1 + channels;
        }
    }

    /// Adds the packet's channels to the pixels of `row`.
    void readRow(ImgByteSource& source, std::span<std::uint32_t> row) const
    {
        while (!row.empty()) {
            const auto [length, isRun] = readBlockHeader(source, row.size());
            if (length > row.size())
                throw ImgErrorCode::ReadFailed;

            const std::uint32_t runValue = isRun ? readValue(source) : 0;
            for (std::uint32_t& pixel : row.first(length))
                pixel |= isRun ? runValue : readValue(source);
            row = row.subspan(length);
        }
    }

private:
    struct Block {
        std::size_t length;
        bool isRun;
    };

    Block readBlockHeader(ImgByteSource& source, std::size_t pixelsLeft) const
    {
        if (encoding == Encoding::Uncompressed)
            return {pixelsLeft, false};
        if (encoding == Encoding::PureRunLength)
            return {source.readByte(), true};
        if (encoding != Encoding::MixedRunLength)
            throw ImgErrorCode::Unsupported;

        const std::size_t count = source.readByte();
        if (count < kLongRun)
            return {count + 1, false};
        return {count == kLongRun ? source.readBigEndian<std::uint16_t>() : count - kLongRun + 1,
                true};
    }

    std::uint32_t readValue(ImgByteSource& source) const
    {
        const std::uint8_t* bytes = source.take(channels);
        std::uint32_t value = 0;
        for (int i = 0; i < channels; ++i)
            value |= std::uint32_t{bytes[i]} << shifts[i];
        return value;
    }

    Encoding encoding;
    int channels = 0;
    int shifts[4] = {};
};

struct PICHeader {
    int width = 0;
    int height = 0;
    unsigned channelMask = 0;
    std::vector<PICPacket> packets;
};

/// `info` gets the size as soon as it is read, and keeps it when the packets fail.
PICHeader readPICHeader(ImgByteSource& source, ImgInfo* info)
{
    if (source.readBigEndian<std::uint32_t>() != kMagic)
        throw ImgErrorCode::BadFormat;
    source.seek(kMarkOffset);
    if (source.readBigEndian<std::uint32_t>() != fourCC("PICT"))
        throw ImgErrorCode::BadFormat;

    PICHeader header;
    header.width = source.readBigEndian<std::uint16_t>();
    header.height = source.readBigEndian<std::uint16_t>();
    if (info) {
        info->width = header.width;
        info->height = header.height;
    }

    source.seek(kPacketsOffset);
    for (bool chained = true; chained;) {
        chained = source.readByte() != 0;
        const int bits = source.readByte();
        const int type = source.readByte();
        const unsigned channelMask = source.readByte();
        if (bits != 8 || type > 0x0F || (channelMask & ~kChannelBits))
            throw ImgErrorCode::Unsupported;

        // A packet that reads nothing must not cost any work.
        const PICPacket packet(static_cast<Encoding>(type), channelMask);
        if (packet.leastRowBytes(1) > 0)
            header.packets.push_back(packet);
        header.channelMask |= channelMask;
    }

    const int channels = std::popcount(header.channelMask);
    fillImgInfo(info, header.width, header.height, channels * 8, channels, channels);
    return header;
}

void readPixels(ImgByteSource& source, const PICHeader& header, ImgBuffer& sink)
{
    const ImgSize size(header.width, header.height);
    std::int64_t leastRowBytes = 0;
    for (const PICPacket& packet : header.packets)
        leastRowBytes += packet.leastRowBytes(size.width);
    size.requireData(std::max<std::int64_t>(leastRowBytes, 1) * size.height, source);

    beginImage(sink, size);
    decodeReportingFailure(sink, [&] {
        const Scratch<std::uint32_t> row(size.width);
        for (int y = 0; y < size.height; ++y) {
            std::ranges::fill(row, header.channelMask & kAlphaBit ? 0 : kOpaqueBlack);
            for (const PICPacket& packet : header.packets)
                packet.readRow(source, row);
            sink.setRun8(0, y, row);
        }
    });
}

} // namespace

TUtils::ErrorChain LoadPICFile(const char* path, ImgBuffer& sink, ImgInfo* info)
{
    return decodeFile("LoadPICFile", path, [&](ImgByteSource& source) {
        clearImgInfo(info);
        readPixels(source, readPICHeader(source, info), sink);
    });
}

TUtils::ErrorChain LoadPICHeader(const char* path, ImgInfo* info)
{
    return decodeFile("LoadPICHeader", path,
                      [&](ImgByteSource& source) { readPICHeader(source, info); });
}
