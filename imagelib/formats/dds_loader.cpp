/*
 * Decodes the first surface of a DDS file into an image buffer. `readHeader` validates the fixed
 * header, fills the info and returns the fields that `decodeSurface` uses to pick a decoder: 4x4
 * DXT blocks, integer pixels cut up by bit masks, or four 16-bit or 32-bit words a pixel. The last
 * two share `decodeRows`, which takes the conversion of one pixel as a callable. The alpha kind is
 * set on the sink before `beginSurface` begins the image, and pixels are taken from the source
 * strictly in file order. Since the info is filled before any pixel is read, it is set even when
 * the format is then refused.
 */
#include "imagelib/formats/dds_loader.h"

#include "imagelib/decoding/loader_support.h"
#include "imagelib/decoding/packed_pixels.h"
#include "imagelib/decoding/scratch.h"
#include "imagelib/formats/dxt_blocks.h"

#include <algorithm>
#include <bit>
#include <string>

using TUtils::ImgErrorCode;

namespace {

constexpr int kHeaderSize = 128;

// Pixel-format flags.
constexpr std::uint32_t kHasAlpha = 0x1 | 0x2; ///< Beside the colour, or alone.
constexpr std::uint32_t kHasFourCC = 0x4;
constexpr std::uint32_t kHasRGB = 0x40;
constexpr std::uint32_t kHasLuminance = 0x20000;
constexpr std::uint32_t kAlphaPremultiplied = 0x8000;

// Format numbers that stand in place of four characters.
constexpr std::uint32_t kRGBA16 = 36;
constexpr std::uint32_t kRGBA16F = 113;
constexpr std::uint32_t kRGBA32F = 116;

// The flag beside the alpha coding is true for DXT2 and DXT4, whose colours are stored multiplied
// by alpha.
constexpr struct {
    std::uint32_t name;
    DXTFormat format;
} kDXTFormats[] = {
    {fourCC("DXT1"), {DXTAlpha::OneBit, false}},
    {fourCC("DXT2"), {DXTAlpha::Explicit, true}},
    {fourCC("DXT3"), {DXTAlpha::Explicit, false}},
    {fourCC("DXT4"), {DXTAlpha::Interpolated, true}},
    {fourCC("DXT5"), {DXTAlpha::Interpolated, false}},
};

struct DDSHeader {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t flags;
    std::uint32_t formatName;   ///< The FourCC field as characters,
    std::uint32_t formatNumber; ///< and as a number.
    std::uint32_t bitCount;
    std::array<std::uint32_t, 4> masks;

    // True when at least one of the given bits is set, so `kHasAlpha` matches either of its two
    // flags and several kinds can be tested in one call.
    bool has(std::uint32_t flag) const { return (flags & flag) != 0; }
};

DDSHeader readHeader(ImgByteSource& source, ImgInfo* info)
{
    source.endCode = ImgErrorCode::BadFormat;
    const std::uint8_t* bytes = source.take(kHeaderSize);
    const auto word = [&](int offset) { return loadLittleEndian<std::uint32_t>(bytes + offset); };
    // Big-endian order puts the first character in the highest byte, which is the order
    // `describeFormat` unpacks. The same four bytes read by `word` give the format number: 71 00
    // 00 00 in hexadecimal is 113.
    const auto name = [&](int offset) { return loadBigEndian<std::uint32_t>(bytes + offset); };

    // Some writers repeat the magic in place of the header's size.
    if (name(0) != fourCC("DDS ") || (word(4) != 124 && word(4) != word(0)) || word(76) != 32)
        throw ImgErrorCode::BadFormat;

    const DDSHeader header{.width = word(16),
                           .height = word(12),
                           .flags = word(80),
                           .formatName = name(84),
                           .formatNumber = word(84),
                           .bitCount = word(88),
                           .masks = {word(92), word(96), word(100), word(104)}};

    // Colour with alpha counts 4 and luminance with alpha 2. A file described by its FourCC alone
    // would count 0; the lower bound makes that 1, which also keeps the division below from
    // dividing by zero.
    const int channels = std::clamp(
        header.has(kHasAlpha) + 3 * header.has(kHasRGB) + header.has(kHasLuminance), 1, 4);
    const auto bits = static_cast<int>(header.bitCount);
    fillImgInfo(info, static_cast<int>(header.width), static_cast<int>(header.height), bits,
                channels, bits / channels);
    return header;
}

// Demands the surface's data before the sink is given a size, so a header that claims a huge image
// is weighed against the source first. For DXT the figure is a lower bound, because it counts
// pixels and not the padding of partial blocks at the edges.
ImgSize beginSurface(const ImgByteSource& source, const DDSHeader& header, int bitsPerPixel,
                     ImgBuffer& sink)
{
    const ImgSize size(header.width, header.height);
    size.requireData(size.pixelCount() * bitsPerPixel / 8, source);
    beginImage(sink, size, ImgErrorCode::Internal);
    return size;
}

void decodeDXT(ImgByteSource& source, const DDSHeader& header, DXTFormat format, ImgBuffer& sink)
{
    // A block holds 16 pixels, so its bits per pixel are bytes * 8 / 16: an 8-byte block gives 4.
    const ImgSize size = beginSurface(source, header, format.blockBytes() / 2, sink);
    for (std::int64_t top = 0; top < size.height; top += kDXTBlockSide) {
        for (std::int64_t left = 0; left < size.width; left += kDXTBlockSide) {
            const DXTBlock block = decodeDXTBlock(source.take(format.blockBytes()), format);
            // Blocks at the right and bottom edges are stored whole but copied in part: at width 6
            // the second block starts at 4 and gives 2 columns.
            const auto columns = std::min<std::int64_t>(kDXTBlockSide, size.width - left);
            const auto rows = std::min<std::int64_t>(kDXTBlockSide, size.height - top);
            for (int row = 0; row < rows; ++row) {
                const ImgPixel* first = block.data() + row * kDXTBlockSide;
                sink.setRunEncoded(static_cast<int>(left), static_cast<int>(top + row),
                                   {first, first + columns});
            }
        }
    }
}

/// Reads rows of pixels that `convert` makes from `pixelBytes` bytes each, integer samples when
/// `encoded`. A row that the file cuts short keeps its whole pixels, and then the read fails.
void decodeRows(ImgByteSource& source, const DDSHeader& header, int pixelBytes, bool encoded,
                ImgBuffer& sink, const auto& convert)
{
    const ImgSize size = beginSurface(source, header, pixelBytes * 8, sink);
    const Scratch<ImgPixel> row(size.width);
    for (int y = 0; y < size.height; ++y) {
        // Counting whole pixels first keeps `take` from failing on a row that is cut short, so its
        // intact part reaches the sink before the throw below.
        const auto width = static_cast<std::size_t>(source.wholeItemsLeft(size.width, pixelBytes));
        const std::uint8_t* bytes = source.take(static_cast<std::int64_t>(width) * pixelBytes);
        const std::span pixels(row.data(), width);
        for (ImgPixel& pixel : pixels) {
            pixel = convert(bytes);
            bytes += pixelBytes;
        }
        if (encoded)
            sink.setRunEncoded(0, y, pixels);
        else
            sink.setRunFloat(0, y, pixels);
        if (width < row.size())
            throw source.endCode;
    }
}

/// The masks to decode with; 0 for a component that the pixels lack.
std::array<std::uint32_t, 4> effectiveMasks(const DDSHeader& header)
{
    // These are copies, so the changes below leave the header as it was read. The exchange has to
    // come before the luminance case, which spreads the red mask over all three colours.
    auto [red, green, blue, alpha] = header.masks;

    // The usual writers of 10-10-10-2 files exchange these two.
    if (header.bitCount == 32 && alpha == 0xC0000000 && green == 0x000FFC00)
        std::swap(red, blue);

    if (header.has(kHasLuminance))
        green = blue = red;
    else if (!header.has(kHasRGB))
        red = green = blue = 0;
    return {red, green, blue, header.has(kHasAlpha) ? alpha : 0};
}

/// The pixel format that the file names, for the message that refuses it.
std::string describeFormat(const DDSHeader& header)
{
    if (!header.has(kHasFourCC))
        return "The DDS file names no pixel format that can be read";

    std::string name;
    for (int shift = 24; shift >= 0; shift -= 8)
        name += static_cast<char>(header.formatName >> shift & 0xFF);
    // A name such as DX10 is quoted, while a numeric format has zero bytes among its four
    // characters and is shown as a number.
    if (std::ranges::all_of(name, [](char c) { return c >= ' ' && c <= '~'; }))
        return "The DDS pixel format \"" + name + "\" is not supported";
    return "The DDS pixel format " + std::to_string(header.formatNumber) + " is not supported";
}

void decodeDDSMasked(ImgByteSource& source, const DDSHeader& header, ImgBuffer& sink)
{
    // Whole bytes are required because `decodeRows` steps by bytes, and 32 bits is as much as
    // `value` can hold.
    if (header.bitCount < 8 || header.bitCount > 32 || header.bitCount % 8 != 0)
        throw ImgFailure{ImgErrorCode::Unsupported, "DDS pixels of " +
                                                        std::to_string(header.bitCount) +
                                                        " bits are not supported"};

    const auto pixelBytes = static_cast<int>(header.bitCount / 8);
    const auto masks = effectiveMasks(header);
    decodeRows(source, header, pixelBytes, true, sink, [&](const std::uint8_t* bytes) {
        const auto value = loadLittleEndian<std::uint32_t>(bytes, pixelBytes);
        // Components without a mask keep these defaults, black and opaque; skipping them also
        // avoids a division by zero.
        ImgPixel pixel{0, 0, 0, 1};
        for (std::size_t i = 0; i < masks.size(); ++i) {
            if (masks[i] != 0)
                pixel.rgba[i] = float(value & masks[i]) / float(masks[i]);
        }
        return pixel;
    });
}

/// Reads pixels of four words, each of which `convert` turns into a component.
template <class Word>
void decodeDDSRGBA(ImgByteSource& source, const DDSHeader& header, ImgBuffer& sink,
                   float (*convert)(Word), bool encoded = false)
{
    decodeRows(source, header, 4 * sizeof(Word), encoded, sink, [&](const std::uint8_t* bytes) {
        ImgPixel pixel;
        for (std::size_t i = 0; i < 4; ++i)
            pixel.rgba[i] = convert(loadLittleEndian<Word>(bytes + i * sizeof(Word)));
        return pixel;
    });
}

/// Subnormal halves become zero.
float fromHalfBits(std::uint16_t half)
{
    const std::uint32_t sign = (half & 0x8000u) << 16;
    const std::uint32_t exponent = half >> 10 & 31u;
    // Only the sign is kept, so a negative zero stays negative.
    if (exponent == 0)
        return std::bit_cast<float>(sign);

    // Moves the exponent from a bias of 15 to one of 127: 0x3C00 has exponent 15, which becomes
    // 127 and yields 1.0. For exponents below 15 the unsigned subtraction wraps, and adding 127
    // wraps it back. Exponent 31 maps to 255, so infinities and NaNs stay what they are.
    const std::uint32_t rebiased = exponent == 31 ? 255 : exponent - 15 + 127;
    return std::bit_cast<float>(sign | rebiased << 23 | (half & 0x3FFu) << 13);
}

float fromFloatBits(std::uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

/// Alpha is straight unless the header says otherwise. The premultiplied DXT formats come out of
/// their decoder straight.
void decodeSurface(ImgByteSource& source, const DDSHeader& header, ImgBuffer& sink)
{
    sink.setAlphaKind(ImgAlpha::Straight);
    // The name alone decides here, whatever the flags say. Returning from this loop also skips the
    // premultiplied flag below, so DXT surfaces remain marked as straight.
    for (const auto& [name, format] : kDXTFormats) {
        if (header.formatName == name)
            return decodeDXT(source, header, format, sink);
    }

    if (header.has(kAlphaPremultiplied))
        sink.setAlphaKind(ImgAlpha::Premultiplied);
    // Masks take precedence over a format number when a header sets flags for both.
    if (header.has(kHasAlpha | kHasRGB | kHasLuminance))
        return decodeDDSMasked(source, header, sink);

    // Without the FourCC flag the number field carries no meaning, so 0 sends the file to the
    // refusal.
    switch (header.has(kHasFourCC) ? header.formatNumber : 0) {
    case kRGBA16:
        return decodeDDSRGBA(source, header, sink, scaleWord, true);
    case kRGBA16F:
        return decodeDDSRGBA(source, header, sink, fromHalfBits);
    case kRGBA32F:
        return decodeDDSRGBA(source, header, sink, fromFloatBits);
    default:
        throw ImgFailure{ImgErrorCode::Unsupported, describeFormat(header)};
    }
}

} // namespace

TUtils::ErrorChain LoadDDSFile(const char* path, ImgBuffer& sink, ImgInfo* info)
{
    return decodeFile("LoadDDSFile", path, [&](ImgByteSource& source) {
        decodeSurface(source, readHeader(source, info), sink);
    });
}

TUtils::ErrorChain LoadDDSHeader(const char* path, ImgInfo* info)
{
    // The pixel format is not judged here, so this can succeed on a file that `LoadDDSFile`
    // refuses.
    return decodeFile("LoadDDSHeader", path,
                      [&](ImgByteSource& source) { readHeader(source, info); });
}
