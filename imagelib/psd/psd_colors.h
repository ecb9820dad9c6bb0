// Turns the colour modes of PSD files into 8-bit RGB.
#pragma once

#include "imagelib/psd/psd_file.h"

using PSDColor = std::array<std::uint8_t, 3>;

/// Scales 0 to 1 up to a byte, clamped and rounded down. NaN gives 0.
constexpr std::uint8_t truncateToByte(float value)
{
    const float scaled = value * 255.0f;
    return scaled > 0.0f ? static_cast<std::uint8_t>(scaled < 255.0f ? scaled : 255.0f) : 0;
}

/// `lightness` runs from 0 to 100. The white point is D65.
PSDColor labToSRGB(float lightness, float a, float b);

/// Makes a colour from one byte of each base channel.
using PSDColorConverter = PSDColor (*)(const std::uint8_t* samples, const PSDFile& psd);

PSDColorConverter choosePSDColorConverter(const PSDFile& psd);
