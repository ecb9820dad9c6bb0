/*
 * Reads the structure of a PSD file in the order in which it is stored: colour mode data, image
 * resources, layers, and the merged image. Each section begins with its length, except the merged
 * image, and the reader seeks to the computed end whatever it has consumed, so unknown or partly
 * read content does no harm to what follows. The source must stand right behind the fixed header
 * when the `PSDFile` is constructed. Pixel data is only located here, as offsets and lengths in
 * `PSDChannel`.
 */
#include "imagelib/psd/psd_file.h"

#include "imagelib/decoding/loader_support.h"
#include "imagelib/psd/psd_colors.h"
#include "imagelib/psd/psd_layer_records.h"

#include <algorithm>

using TUtils::ImgErrorCode;

namespace {

constexpr int kAlphaNamesResource = 1045;
constexpr int kDuotoneColoursResource = 1066;

// One bit per sample is accepted for bitmaps alone. The colour converters read a sample from each
// base channel, so a CMYK file with three channels is refused.
void checkChannels(const PSDHeader& header)
{
    if (header.depth == 1 && header.mode != PSDColorMode::Bitmap)
        throw ImgErrorCode::Unsupported;
    if (header.channels < header.baseChannels())
        throw ImgErrorCode::BadFormat;
}

void readColorModeData(PSDFile& psd)
{
    const std::int64_t end = readPSDBlockEnd(psd.source);
    if (psd.header.mode == PSDColorMode::Indexed) {
        PSDPalette& palette = psd.palette.emplace();
        // An indexed file must bring exactly 768 bytes, three components of 256 entries. The data
        // of other modes is skipped by the seek below.
        if (end - psd.source.tell() != std::ssize(palette))
            throw ImgErrorCode::BadFormat;
        std::ranges::copy(psd.source.takeSpan(std::ssize(palette)), palette.begin());
    }
    psd.source.seek(end);
}

std::vector<PSDName> readAlphaNames(ImgByteSource& source, std::int64_t end)
{
    std::vector<PSDName> names;
    while (end - source.tell() >= 4) {
        PSDName& name = names.emplace_back(readPSDName(source, end, ImgErrorCode::ReadFailed));
        // A closing zero is dropped so that the name equals the same text without one.
        if (name.ends_with(U'\0'))
            name.pop_back();
    }
    return names;
}

PSDPalette readDuotoneColours(ImgByteSource& source)
{
    constexpr int kInkBytes = 10;
    if (source.readBigEndian<std::uint16_t>() != 1)
        throw ImgErrorCode::ReadFailed;
    source.skip(source.readBigEndian<std::uint16_t>() * kInkBytes);

    PSDPalette palette{};
    // The limit of 256 keeps each component inside its own third of the palette. Entries beyond
    // `count` stay black.
    const std::size_t count = std::min<std::size_t>(source.readBigEndian<std::uint16_t>(), 256);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* lab = source.take(3);
        // The product is taken before the shift: 128 gives 12800 >> 8 = 50, and 255 gives 99. For
        // the other two, 128 is neutral.
        const PSDColor colour =
            labToSRGB(float(lab[0] * 100 >> 8), float(lab[1] - 128), float(lab[2] - 128));
        for (std::size_t component = 0; component < colour.size(); ++component)
            palette[component * 256 + i] = colour[component];
    }
    return palette;
}

void readPSDImageResources(PSDFile& psd)
{
    ImgByteSource& source = psd.source;
    const std::int64_t sectionEnd = readPSDBlockEnd(source);
    while (source.tell() < sectionEnd - 4) {
        if (source.readBigEndian<std::uint32_t>() != kPSDSignature)
            throw ImgErrorCode::ReadFailed;

        // The name is padded to an even length with its length byte, and the data without.
        const int id = source.readBigEndian<std::uint16_t>();
        // Setting the lowest bit makes the skip odd: a name of 4 bytes skips 5 and one of 5 also
        // skips 5, 6 in all with the length byte.
        source.skip(source.readByte() | 1);
        const std::int64_t end = readPSDBlockEnd(source);
        // Taken before the data is read, while the position still marks its start: 7 bytes are
        // followed by 1 of padding.
        const std::int64_t padding = (end - source.tell()) % 2;

        if (id == kAlphaNamesResource)
            psd.alphaNames = readAlphaNames(source, end);
        else if (id == kDuotoneColoursResource)
            psd.palette = readDuotoneColours(source);
        source.seek(end + padding);
    }
    source.seek(sectionEnd);
}

// Leaves the source behind the rows it has added up, which is where the next channel's part of the
// table begins.
std::int64_t sumRowLengths(ImgByteSource& source, int rows)
{
    std::int64_t sum = 0;
    for (int row = 0; row < rows; ++row)
        sum += source.readBigEndian<std::uint16_t>();
    return sum;
}

/// Finds the channels of the merged image, and checks that the file holds them all.
std::vector<PSDChannel> readPSDImageData(ImgByteSource& source, const PSDHeader& header)
{
    const PSDCompression compression{source.readBigEndian<std::uint16_t>()};
    const bool packed = compression == PSDCompression::PackBits;
    if (!packed && compression != PSDCompression::Raw)
        throw ImgFailure{ImgErrorCode::Unsupported,
                         "PSD image data compressed with ZIP, or in any way but PackBits, is not "
                         "supported"};

    // At best, two bytes of PackBits stand for 128.
    const std::int64_t rowBytes = divideRoundingUp(header.width * header.depth, 8);
    const std::int64_t rowCount = header.channels * header.height;
    // Refuses sizes that the file cannot fill before anything is read for them: a row of 300 bytes
    // needs at least 5, as 300 / 64 is rounded up.
    ImgSize(header.width, header.height)
        .requireData(rowCount * divideRoundingUp(rowBytes, 64), source);

    std::vector<PSDChannel> channels;
    // The row tables of all channels come first, then their data. Three channels of 10 rows have
    // 60 bytes of table before the first packet.
    std::int64_t offset = source.tell() + (packed ? 2 * rowCount : 0);
    for (int id = 0; id < header.channels; ++id) {
        const std::int64_t rowTableOffset = source.tell();
        const std::int64_t length =
            packed ? sumRowLengths(source, header.height) : rowBytes * header.height;
        channels.push_back({id, compression, offset, length, rowTableOffset});
        offset += length;
    }

    // The packed lengths are known only after the tables are read, so the end of the last channel
    // is compared here.
    if (offset > source.size())
        throw ImgErrorCode::ReadFailed;
    return channels;
}

} // namespace

PSDFile::PSDFile(ImgByteSource& source, const PSDHeader& fileHeader, bool wantsLayers)
    : source(source), header(fileHeader)
{
    checkChannels(header);
    // A bitmap is read as 1 bit deep whatever depth its header gives.
    if (header.mode == PSDColorMode::Bitmap)
        header.depth = 1;

    readColorModeData(*this);
    readPSDImageResources(*this);

    const std::int64_t layersEnd = readPSDBlockEnd(source);
    if (wantsLayers)
        layers = readPSDLayerAndMaskInfo(source, layersEnd);
    if (header.mode == PSDColorMode::Bitmap && !layers.empty())
        throw ImgErrorCode::Unsupported;

    // Needed whether the layers were read or not, since the merged image starts at the end of
    // their section.
    source.seek(layersEnd);
    merged = readPSDImageData(source, header);
}

std::int64_t readPSDBlockEnd(ImgByteSource& source)
{
    // Held in 64 bits, so a length above 2^31 stays positive and the sum below cannot overflow.
    const std::int64_t length = source.readBigEndian<std::uint32_t>();
    if (length > source.remaining())
        throw ImgErrorCode::BadFormat;
    return source.tell() + length;
}

PSDName readPSDName(ImgByteSource& source, std::int64_t end, ImgErrorCode overrun)
{
    const std::int64_t count = source.readBigEndian<std::uint32_t>();
    // The count is checked before the string is allocated, so a false one cannot demand gigabytes.
    if (count * 2 > end - source.tell())
        throw overrun;

    PSDName name(static_cast<std::size_t>(count), U'\0');
    for (char32_t& unit : name)
        unit = source.readBigEndian<std::uint16_t>();
    return name;
}
