/*
 * Decodes uncompressed bitmaps of 1 to 32 bits into an image buffer, one row at a time.
 * `bmpReadHeader` checks the format and gathers offsets and sizes in a `BMPHeader`; `bmpReadBody`
 * then seeks to the palette and the pixels by those offsets, so neither depends on where the
 * previous read left the source. The info is filled last, so a decode that fails does not reach
 * it. Trouble is reported by throwing an `ImgErrorCode` out of the lambda given to `decodeFile`.
 */
#include "imagelib/formats/bmp_loader.h"

#include "imagelib/decoding/loader_support.h"
#include "imagelib/decoding/packed_pixels.h"
#include "imagelib/decoding/scratch.h"

#include <algorithm>
#include <array>
#include <cstdlib>

using TUtils::ImgErrorCode;

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kVersion4HeaderSize = 108;
constexpr int kAlphaMaskOffset = 52; ///< In the info header, from its fourth version on.

using Palette = std::array<std::uint32_t, 256>;

struct BMPHeader {
    std::int64_t paletteOffset;
    std::int64_t pixelOffset;
    std::int64_t width;
    std::int64_t height; ///< Negative when the top row comes first.
    int bits;
    std::uint32_t coloursUsed;

    /// Of 32-bit pixels, whose fourth byte is otherwise padding.
    bool hasAlpha;

    bool hasPalette() const { return bits <= 8; }
};

BMPHeader bmpReadHeader(ImgByteSource& source)
{
    BMPHeader header{};
    const std::uint8_t* fileHeader = source.take(kFileHeaderSize);
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M')
        throw ImgErrorCode::BadFormat;
    header.pixelOffset = loadLittleEndian<std::uint32_t>(fileHeader + 10);

    const std::int64_t infoSize = source.readLittleEndian<std::uint32_t>();
    if (infoSize < kInfoHeaderSize)
        throw ImgErrorCode::Unsupported;
    header.paletteOffset = kFileHeaderSize + infoSize;

    // Goes back to the size field, so that the offsets into `fields` count from the start of the
    // info header, as `kAlphaMaskOffset` does.
    source.seek(kFileHeaderSize);
    const bool hasAlphaMask = infoSize >= kVersion4HeaderSize;
    const std::uint8_t* fields = source.take(hasAlphaMask ? kAlphaMaskOffset + 4 : kInfoHeaderSize);
    header.width = loadLittleEndian<std::int32_t>(fields + 4);
    header.height = loadLittleEndian<std::int32_t>(fields + 8);
    header.bits = loadLittleEndian<std::uint16_t>(fields + 14);
    header.coloursUsed = loadLittleEndian<std::uint32_t>(fields + 32);
    // The fourth byte counts as alpha only if the header is long enough to hold an alpha mask and
    // that mask names the same bits as `kOpaqueBlack`. Otherwise `bmpReadBody` makes the pixels
    // opaque.
    header.hasAlpha = hasAlphaMask && header.bits == 32 &&
                      loadLittleEndian<std::uint32_t>(fields + kAlphaMaskOffset) == kOpaqueBlack;

    // Any nonzero value is refused, which covers bit-field layouts as well as run-length coding.
    const bool compressed = loadLittleEndian<std::uint32_t>(fields + 16) != 0;
    if (compressed || std::ranges::count(std::array{1, 4, 8, 24, 32}, header.bits) == 0)
        throw ImgErrorCode::Unsupported;
    return header;
}

Palette readPalette(ImgByteSource& source, const BMPHeader& header)
{
    Palette palette;
    // A pixel may hold an index beyond the stored entries; it then shows opaque black instead of
    // an uninitialised value.
    palette.fill(kOpaqueBlack);

    // A count of 0 means a full palette, such as 16 entries at 4 bits. A claim of 1000 is cut to
    // the array's 256.
    const std::size_t claimed = header.coloursUsed ? header.coloursUsed : 1u << header.bits;
    const auto entries = std::span(palette).first(std::min(claimed, palette.size()));
    source.seek(header.paletteOffset);
    packPixels(ByteLayout::BGRA, source.take(std::ssize(entries) * 4), entries);

    // The fourth bytes are alpha only in a palette that makes use of them.
    if (std::ranges::none_of(entries, [](std::uint32_t entry) { return entry & kOpaqueBlack; })) {
        // A single nonzero fourth byte is enough to skip this and keep the entries as stored,
        // transparent ones included.
        for (std::uint32_t& entry : entries)
            entry |= kOpaqueBlack;
    }
    return palette;
}

void lookUpRow(const std::uint8_t* bytes, unsigned bits, const Palette& palette,
               std::span<std::uint32_t> row)
{
    const unsigned mask = (1u << bits) - 1;
    for (std::size_t x = 0; x < row.size(); ++x) {
        // The leftmost pixel sits in the highest bits of its byte. At 4 bits, x = 3 starts at bit
        // 12, so byte 1 is shifted right by 8 - 4 - 4 = 0 and the mask keeps its low half.
        const std::size_t bit = x * bits;
        row[x] = palette[bytes[bit / 8] >> (8 - bits - bit % 8) & mask];
    }
}

void bmpReadBody(ImgByteSource& source, const BMPHeader& header, ImgBuffer& sink)
{
    const Palette palette = header.hasPalette() ? readPalette(source, header) : Palette{};
    const ImgSize size(header.width, std::abs(header.height));
    // Rows are padded to whole 32-bit words: 3 pixels of 24 bits make 72 bits, hence 3 words or 12
    // bytes.
    const std::int64_t rowBytes = divideRoundingUp(header.width * header.bits, 32) * 4;
    source.seek(header.pixelOffset);
    size.requireData(rowBytes * size.height, source);

    if (header.hasAlpha || header.hasPalette())
        sink.setAlphaKind(ImgAlpha::Straight);
    beginImage(sink, size);
    const Scratch<std::uint32_t> row(size.width);
    for (int fileRow = 0; fileRow < size.height; ++fileRow) {
        const std::uint8_t* bytes = source.take(rowBytes);
        if (header.hasPalette())
            lookUpRow(bytes, static_cast<unsigned>(header.bits), palette, row);
        else
            packPixels(header.bits == 24 ? ByteLayout::BGR : ByteLayout::BGRA, bytes, row);
        if (header.bits == 32 && !header.hasAlpha) {
            for (std::uint32_t& pixel : row)
                pixel |= kOpaqueBlack;
        }

        // With a positive height the file begins at the bottom: of 4 rows, file row 0 lands on y =
        // 3.
        sink.setRun8(0, header.height < 0 ? fileRow : size.height - 1 - fileRow, row);
    }
}

void describe(const BMPHeader& header, ImgInfo* info)
{
    fillImgInfo(info, static_cast<std::int16_t>(header.width),
                static_cast<std::int16_t>(std::abs(header.height)), header.bits, header.bits / 8,
                0);
}

} // namespace

TUtils::ErrorChain LoadBMPFile(const char* path, ImgBuffer& sink, ImgInfo* info)
{
    return decodeFile("LoadBMPFile", path, [&](ImgByteSource& source) {
        const BMPHeader header = bmpReadHeader(source);
        bmpReadBody(source, header, sink);
        describe(header, info);
    });
}

TUtils::ErrorChain LoadBMPHeader(const char* path, ImgInfo* info)
{
    return decodeFile("LoadBMPHeader", path, [&](ImgByteSource& source) {
        const BMPHeader header = bmpReadHeader(source);
        if (header.hasPalette())
            throw ImgErrorCode::Unsupported;
        describe(header, info);
    });
}
