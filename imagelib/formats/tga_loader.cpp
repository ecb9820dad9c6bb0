#include "imagelib/formats/tga_loader.h"

#include "imagelib/decoding/loader_support.h"
#include "imagelib/decoding/packed_pixels.h"
#include "imagelib/decoding/scratch.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

using TUtils::ImgErrorCode;

namespace {

constexpr int kHeaderSize = 18;
constexpr int kLongestPacket = 128;

// An image type is one of these kinds, with or without the run-length flag.
constexpr int kColourMapped = 1;
constexpr int kGrey = 3;
constexpr int kRunLength = 8;

struct TGAHeader {
    explicit TGAHeader(const std::uint8_t* bytes)
        : idLength(bytes[0]),
          hasMap(bytes[1] != 0),
          imageType(bytes[2]),
          firstEntry(loadLittleEndian<std::uint16_t>(bytes + 3)),
          mapLength(loadLittleEndian<std::uint16_t>(bytes + 5)),
          entryBits(bytes[7]),
          width(loadLittleEndian<std::int16_t>(bytes + 12)),
          height(loadLittleEndian<std::int16_t>(bytes + 14)),
          depth(bytes[16]),
          rightToLeft((bytes[17] & 0x10) != 0),
          topDown((bytes[17] & 0x20) != 0)
    {}

    int kind() const { return imageType & ~kRunLength; }
    bool hasPixels() const { return kind() >= kColourMapped && kind() <= kGrey; }
    bool isRunLength() const { return (imageType & kRunLength) != 0; }
    bool usesMap() const { return hasMap && kind() == kColourMapped; }

    int idLength;
    bool hasMap;
    int imageType;
    std::uint32_t firstEntry;
    std::uint32_t mapLength;
    int entryBits;
    int width;
    int height;
    int depth;
    bool rightToLeft;
    bool topDown;
};

TGAHeader readHeader(ImgByteSource& source)
{
    if (source.remaining() < kHeaderSize)
        throw ImgErrorCode::BadFormat;
    return TGAHeader(source.take(kHeaderSize));
}

ByteLayout colourLayout(int bits)
{
    switch (bits) {
    case 8:
        return ByteLayout::Grey;
    case 24:
        return ByteLayout::BGR;
    case 32:
        return ByteLayout::BGRA;
    default:
        throw ImgErrorCode::Unsupported;
    }
}

/// Turns stored pixels, which are colours or indices, into packed ones.
class PixelConverter {
public:
    /// Reads or skips the colour map.
    PixelConverter(ImgByteSource& source, const TGAHeader& header)
        : header(header), layout(colourLayout(header.usesMap() ? header.entryBits : header.depth))
    {
        const std::int64_t mapBytes = header.mapLength * divideRoundingUp(header.entryBits, 8);
        if (!header.usesMap()) {
            source.skip(header.hasMap ? mapBytes : 0);
            return;
        }

        if (header.depth < 8 || header.depth > 32 || header.depth % 8 != 0)
            throw ImgErrorCode::Unsupported;
        map.resize(header.mapLength);
        packPixels(layout, source.take(mapBytes), map);
    }

    void convert(const std::uint8_t* bytes, std::span<std::uint32_t> row) const
    {
        if (!header.usesMap())
            return packPixels(layout, bytes, row);

        const int indexBytes = header.depth / 8;
        for (std::uint32_t& pixel : row) {
            const auto entry =
                loadLittleEndian<std::uint32_t>(bytes, indexBytes) - header.firstEntry;
            pixel = entry < map.size() ? map[entry] : kOpaqueBlack;
            bytes += indexBytes;
        }
    }

private:
    const TGAHeader& header;
    const ByteLayout layout;
    std::vector<std::uint32_t> map;
};

/// Expands packets, which may run on from one row into the next.
class RunLengthRows {
public:
    RunLengthRows(int width, int pixelBytes)
        : width(width), pixelBytes(pixelBytes), row(std::int64_t{width} * pixelBytes + kWordPadding)
    {}

    const std::uint8_t* next(ImgByteSource& source)
    {
        std::uint8_t* out = row.data();
        for (int wanted = width; wanted > 0;) {
            if (packetLeft == 0)
                beginPacket(source);

            const int count = std::min(packetLeft, wanted);
            if (isRun) {
                for (int i = 0; i < count; ++i)
                    std::memcpy(out + i * pixelBytes, runValue, sizeof runValue);
            } else {
                std::copy_n(source.take(count * pixelBytes), count * pixelBytes, out);
            }
            out += count * pixelBytes;
            packetLeft -= count;
            wanted -= count;
        }
        return row.data();
    }

private:
    /// Lets a run write each pixel as one whole word.
    static constexpr int kWordPadding = 3;

    void beginPacket(ImgByteSource& source)
    {
        const int packet = source.readByte();
        isRun = packet >= kLongestPacket;
        packetLeft = packet % kLongestPacket + 1;
        if (isRun)
            std::copy_n(source.take(pixelBytes), pixelBytes, runValue);
    }

    const int width;
    const int pixelBytes;
    const Scratch<std::uint8_t> row;

    int packetLeft = 0;
    bool isRun = false;
    std::uint8_t runValue[4] = {};
};

/// What the fourth byte of a 32-bit colour holds.
enum class AlphaField {
    Straight,
    Premultiplied,
    Undefined, ///< No alpha: the picture is opaque.
};

/// The alpha type of the extension area of a file of the second version: no alpha (0), undefined
/// bytes to ignore (1) or to keep (2), straight alpha (3) or premultiplied (4). A file without one,
/// or of a type beyond these, holds straight alpha. Leaves the source where it was.
AlphaField readAlphaField(ImgByteSource& source)
{
    constexpr std::string_view kSignature("TRUEVISION-XFILE.\0", 18);
    constexpr std::int64_t kFooterSize = 26;
    constexpr std::int64_t kAttributesOffset = 494;
    constexpr int kLastUndefined = 2;
    constexpr int kPremultiplied = 4;

    const std::int64_t start = source.tell();
    const std::int64_t footer = source.size() - kFooterSize;
    AlphaField field = AlphaField::Straight;
    if (footer >= kHeaderSize) {
        source.seek(footer);
        const std::uint8_t* bytes = source.take(kFooterSize);
        const std::int64_t extension = loadLittleEndian<std::uint32_t>(bytes);
        const bool hasSignature = std::equal(kSignature.begin(), kSignature.end(), bytes + 8);
        if (hasSignature && extension >= kHeaderSize && extension + kAttributesOffset < footer) {
            source.seek(extension + kAttributesOffset);
            const int type = source.readByte();
            if (type <= kLastUndefined)
                field = AlphaField::Undefined;
            else if (type == kPremultiplied)
                field = AlphaField::Premultiplied;
        }
    }
    source.seek(start);
    return field;
}

void readPixels(ImgByteSource& source, const TGAHeader& header, ImgBuffer& sink)
{
    const bool hasFourthByte = (header.usesMap() ? header.entryBits : header.depth) == 32;
    const AlphaField alpha = hasFourthByte ? readAlphaField(source) : AlphaField::Undefined;
    const bool ignoresFourthByte = hasFourthByte && alpha == AlphaField::Undefined;
    if (alpha == AlphaField::Straight)
        sink.setAlphaKind(ImgAlpha::Straight);
    const ImgSize size(header.width, header.height);
    source.skip(header.idLength);
    const PixelConverter converter(source, header);

    const int pixelBytes = header.depth / 8;
    size.requireData(header.isRunLength()
                         ? divideRoundingUp(size.pixelCount(), kLongestPacket) * (1 + pixelBytes)
                         : size.pixelCount() * pixelBytes,
                     source);

    beginImage(sink, size);
    RunLengthRows packets(size.width, pixelBytes);
    const Scratch<std::uint32_t> row(size.width);
    for (int fileRow = 0; fileRow < size.height; ++fileRow) {
        converter.convert(header.isRunLength() ? packets.next(source)
                                               : source.take(size.width * pixelBytes),
                          row);
        if (ignoresFourthByte) {
            for (std::uint32_t& pixel : row)
                pixel |= kOpaqueBlack;
        }
        if (header.rightToLeft)
            std::ranges::reverse(row);
        sink.setRun8(0, header.topDown ? fileRow : size.height - 1 - fileRow, row);
    }
}

void describe(const TGAHeader& header, int bits, ImgInfo* info)
{
    fillImgInfo(info, header.width, header.height, bits, bits / 8, bits / 8);
}

} // namespace

TUtils::ErrorChain LoadTGAFile(const char* path, ImgBuffer& sink, ImgInfo* info)
{
    return decodeFile("LoadTGAFile", path, [&](ImgByteSource& source) {
        const TGAHeader header = readHeader(source);
        if (!header.hasPixels())
            throw ImgErrorCode::BadFormat;

        readPixels(source, header, sink);
        describe(header, header.hasMap ? header.entryBits : header.depth, info);
    });
}

TUtils::ErrorChain LoadTGAHeader(const char* path, ImgInfo* info)
{
    return decodeFile("LoadTGAHeader", path, [&](ImgByteSource& source) {
        const TGAHeader header = readHeader(source);
        describe(header, header.depth, info);
    });
}

bool looksLikeTGA(std::span<const std::uint8_t> head)
{
    if (head.size() < kHeaderSize)
        return false;

    const TGAHeader header(head.data());
    return (header.imageType == 0 || header.hasPixels()) && header.width > 0 && header.height > 0 &&
           (header.depth <= 8 || header.depth % 8 == 0);
}
