/*
 * Sorts TIFF images into those whose rows are converted here and those left to libtiff, and turns
 * decoded rows into pixels. `chooseTIFFLayout` describes an image's samples or returns nothing,
 * and that layout steers the rest: `packableLayout` picks out plain 8-bit pixels, and the unpacker
 * sizes its buffers and selects its formula by it. Samples are first read as floats into one
 * scratch buffer and then assembled into another, while palette indices go straight to a table
 * built once from the colour map.
 */
#include "imagelib/tiff/tiff_pixels.h"

#include "imagelib/decoding/loader_support.h"
#include "imagelib/tiff/tiff_file.h"

#include <utility>

using TUtils::ImgErrorCode;

namespace {

constexpr int kMostPaletteBits = 16;

std::vector<ImgPixel> buildTIFFColorTable(const TIFFFile& file, const TIFFLayout& layout)
{
    if (layout.photometric != PHOTOMETRIC_PALETTE)
        return {};
    // Must precede the shift below; it caps the table at 65,536 entries.
    if (layout.bits > kMostPaletteBits)
        throw ImgErrorCode::Unsupported;

    const std::uint16_t* red = nullptr;
    const std::uint16_t* green = nullptr;
    const std::uint16_t* blue = nullptr;
    if (!TIFFGetField(file.get(), TIFFTAG_COLORMAP, &red, &green, &blue))
        throw ImgErrorCode::ReadFailed;

    // libtiff keeps ownership of the three arrays, which hold an entry for every value of a
    // sample: 256 at 8 bits. With a table of the same length, no index of that many bits can run
    // past its end.
    std::vector<ImgPixel> table(std::size_t{1} << layout.bits);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = {scaleWord(red[i]), scaleWord(green[i]), scaleWord(blue[i]), 1.0f};
    return table;
}

bool hasPlainSamples(const TIFFFile& file, int bits)
{
    switch (file.getOrDefault<std::uint16_t>(TIFFTAG_SAMPLEFORMAT)) {
    case SAMPLEFORMAT_UINT:
    case SAMPLEFORMAT_INT:
    case SAMPLEFORMAT_VOID:
        return true;
    // A float of another width, such as 24 bits, has no conversion in `TIFFSampleReader`, so its
    // image goes to libtiff.
    case SAMPLEFORMAT_IEEEFP:
        return bits == 16 || bits == 32 || bits == 64;
    default:
        return false;
    }
}

std::optional<TIFFLayout> asLogarithmic(const TIFFFile& file, TIFFLayout layout)
{
    const int compression = file.getOrDefault<std::uint16_t>(TIFFTAG_COMPRESSION);
    // The data format tag below belongs to the SGILog codecs and cannot be set with any other
    // compression.
    if (compression != COMPRESSION_SGILOG && compression != COMPRESSION_SGILOG24)
        return std::nullopt;
    if (!TIFFSetField(file.get(), TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_FLOAT))
        return std::nullopt;

    // From here on libtiff delivers 32-bit floats, whatever width the file states, so the layout
    // has to say the same or the reader would step through the rows wrongly.
    layout.format = ImgSampleFormat::Float;
    layout.bits = 32;
    return layout;
}

bool isAlpha(int extraSample)
{
    return extraSample == EXTRASAMPLE_ASSOCALPHA || extraSample == EXTRASAMPLE_UNASSALPHA;
}

} // namespace

std::optional<ByteLayout> packableLayout(const TIFFLayout& layout)
{
    // Separate planes are refused because packing needs a pixel's samples side by side.
    // White-is-zero grey falls through to the end, since its values must be inverted first.
    if (layout.format != ImgSampleFormat::Unsigned || layout.bits != 8 || layout.planes != 1)
        return std::nullopt;
    if (layout.photometric == PHOTOMETRIC_MINISBLACK && layout.samples <= 2)
        return layoutOfChannels(layout.samples);
    if (layout.photometric == PHOTOMETRIC_RGB && layout.samples >= 3)
        return layoutOfChannels(layout.samples);
    return std::nullopt;
}

std::optional<TIFFLayout> chooseTIFFLayout(const TIFFFile& file, const ImgInfo& info)
{
    const int samples = info.channels;
    const auto photometric = file.find<std::uint16_t>(TIFFTAG_PHOTOMETRIC);
    // Four is also the length of `PlaneRows`, so the planes never outnumber the row pointers.
    if (!photometric || samples < 1 || samples > 4)
        return std::nullopt;

    const bool separate =
        file.getOrDefault<std::uint16_t>(TIFFTAG_PLANARCONFIG) == PLANARCONFIG_SEPARATE;
    // `bitsPerPixel` covers all samples: 48 bits over 3 samples make 16 each. One sample stored
    // "separately" still counts as a single plane.
    const TIFFLayout layout{.photometric = *photometric,
                            .format = info.sampleFormat,
                            .bits = info.bitsPerPixel / samples,
                            .samples = samples,
                            .planes = separate ? samples : 1};
    if (!hasPlainSamples(file, layout.bits) ||
        (layout.planes > 1 && layout.photometric != PHOTOMETRIC_RGB))
        return std::nullopt;

    switch (layout.photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
        // A second sample is accepted only as alpha. Of three or four samples, `assembleColours`
        // uses the first and steps over the others.
        return samples != 2 || isAlpha(file.firstExtraSample()) ? std::optional(layout)
                                                                : std::nullopt;
    case PHOTOMETRIC_PALETTE:
        return samples != 2 ? std::optional(layout) : std::nullopt;
    case PHOTOMETRIC_RGB:
        return samples >= 3 ? std::optional(layout) : std::nullopt;
    case PHOTOMETRIC_LOGL:
        return samples != 2 ? asLogarithmic(file, layout) : std::nullopt;
    case PHOTOMETRIC_LOGLUV:
        return samples >= 3 ? asLogarithmic(file, layout) : std::nullopt;
    default:
        return std::nullopt;
    }
}

// Initialisation follows the order of declaration, so the reader has refused a width below 1
// before the colour table is sized by it. The sample count is multiplied in 64 bits because a long
// row times four could overflow an int.
TIFFPixelUnpacker::TIFFPixelUnpacker(const TIFFFile& file, const TIFFLayout& layout, int longestRow)
    : layout(layout),
      reader(layout.format, layout.bits, TIFFIsBigEndian(file.get()) != 0),
      colorTable(buildTIFFColorTable(file, layout)),
      samples(std::int64_t{longestRow} * layout.samples),
      pixels(longestRow)
{}

std::span<ImgPixel> TIFFPixelUnpacker::unpack(const PlaneRows& rows, int count)
{
    const std::span row(pixels.data(), static_cast<std::size_t>(count));
    if (layout.photometric == PHOTOMETRIC_PALETTE) {
        lookUpColours(rows[0], row);
        return row;
    }

    // Planes are packed by `count`, not by the longest row. For 100 pixels of RGB in three planes
    // they start at 0, 100 and 200, which is the spacing that `assembleColours` assumes. `count`
    // must not exceed `longestRow`.
    const std::size_t planeLength = row.size() * static_cast<std::size_t>(layout.samplesPerPlane());
    for (std::size_t plane = 0; std::cmp_less(plane, layout.planes); ++plane)
        reader.readFloats(rows[plane], {samples.data() + plane * planeLength, planeLength});
    assembleColours(row);
    return row;
}

void TIFFPixelUnpacker::lookUpColours(const std::uint8_t* indices, std::span<ImgPixel> row) const
{
    const auto step = static_cast<std::size_t>(layout.samples);
    for (std::size_t x = 0; x < row.size(); ++x)
        row[x] = colorTable[reader.readBits(indices, x * step)];
}

void TIFFPixelUnpacker::assembleColours(std::span<ImgPixel> row) const
{
    // From a pixel's first sample `s`, its next lies at `s[n]`.
    const std::size_t n = layout.planes > 1 ? row.size() : 1;
    const auto fillRow = [row, first = samples.data(), step = layout.samplesPerPlane()](auto make) {
        for (const float* s = first; ImgPixel & pixel : row) {
            pixel = make(s);
            s += step;
        }
    };
    const bool hasAlpha = layout.hasAlpha();
    // Alpha can be read at `s[1]` because grey images always have one plane here.
    const auto grey = [hasAlpha](float value, const float* s) {
        return ImgPixel{value, value, value, hasAlpha ? s[1] : 1.0f};
    };

    switch (layout.photometric) {
    case PHOTOMETRIC_MINISWHITE:
        return fillRow([&](const float* s) { return grey(1.0f - s[0], s); });
    case PHOTOMETRIC_MINISBLACK:
        return fillRow([&](const float* s) { return grey(s[0], s); });
    case PHOTOMETRIC_LOGL:
        // LogL decodes to luminance alone, which stands in for X, Y and Z alike.
        return fillRow([](const float* s) { return linearFromXYZ(s[0], s[0], s[0]); });
    case PHOTOMETRIC_LOGLUV:
        return fillRow([](const float* s) { return linearFromXYZ(s[0], s[1], s[2]); });
    default:
        if (layout.samples == 4)
            return fillRow([n](const float* s) {
                return ImgPixel{s[0], s[n], s[2 * n], s[3 * n]};
            });
        return fillRow([n](const float* s) { return ImgPixel{s[0], s[n], s[2 * n], 1.0f}; });
    }
}
