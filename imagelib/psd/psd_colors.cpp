/*
 * Converts the base channel bytes of one pixel to 8-bit RGB. `choosePSDColorConverter` answers a
 * function for the file's mode, which takes the samples in channel order. Lab colours pass through
 * XYZ in `labToSRGB`, which also serves the duotone table.
 */
#include "imagelib/psd/psd_colors.h"

#include "imagelib/decoding/packed_pixels.h"

#include <cmath>

namespace {

// Colours outside the sRGB gamut arrive below 0 or above 1 and are clamped by `truncateToByte`.
// Negative ones take the linear branch, so `pow` does not see them.
std::uint8_t encodeSRGB(float linear)
{
    return truncateToByte(linear > 0.0031308f ? 1.055f * std::pow(linear, 0.416667f) - 0.055f
                                              : 12.92f * linear);
}

PSDColor xyzToSRGB(float x, float y, float z)
{
    return {encodeSRGB(3.24079f * x - 1.53715f * y - 0.498535f * z),
            encodeSRGB(-0.969256f * x + 1.875992f * y + 0.041556f * z),
            encodeSRGB(0.055648f * x - 0.204043f * y + 1.057311f * z)};
}

PSDColor fromGrey(const std::uint8_t* samples, const PSDFile&)
{
    return {samples[0], samples[0], samples[0]};
}

PSDColor fromIndex(const std::uint8_t* samples, const PSDFile& psd)
{
    // The components lie 256 bytes apart: index 5 reads entries 5, 261 and 517.
    const std::uint8_t* red = &(*psd.palette)[samples[0]];
    return {red[0], red[256], red[512]};
}

PSDColor fromRGB(const std::uint8_t* samples, const PSDFile&)
{
    return {samples[0], samples[1], samples[2]};
}

/// The samples tell how much of each ink is absent.
PSDColor cmykToRGB(const std::uint8_t* samples, const PSDFile&)
{
    const float key = samples[3] * kByteScale;
    const auto darkened = [&](int ink) { return truncateToByte(samples[ink] * kByteScale * key); };
    return {darkened(0), darkened(1), darkened(2)};
}

PSDColor fromLab(const std::uint8_t* samples, const PSDFile&)
{
    return labToSRGB(samples[0] * 100.0f / 255.0f, samples[1] - 128.0f, samples[2] - 128.0f);
}

} // namespace

PSDColor labToSRGB(float lightness, float a, float b)
{
    const auto uncompress = [](float f) {
        const float cube = f * f * f;
        return cube > 0.008856f ? cube : (f - 0.137931f) * 0.12841916f;
    };

    // Undoes the CIE Lab encoding: lightness 100 gives an `fy` of 1, and so a Y of 1.
    const float fy = lightness * 0.00862069f + 0.13793103f;
    return xyzToSRGB(uncompress(fy + a * 0.002f) * 0.95047f, uncompress(fy),
                     uncompress(fy - b * 0.005f) * 1.08883f);
}

PSDColorConverter choosePSDColorConverter(const PSDFile& psd)
{
    switch (psd.header.mode) {
    case PSDColorMode::Indexed:
    case PSDColorMode::Duotone:
        // A duotone file without a colour table in its resources is shown as grey.
        return psd.palette ? fromIndex : fromGrey;
    case PSDColorMode::RGB:
        return fromRGB;
    case PSDColorMode::CMYK:
        return cmykToRGB;
    case PSDColorMode::Lab:
        return fromLab;
    default:
        return fromGrey;
    }
}
