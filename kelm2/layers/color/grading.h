// The arithmetic of the colour-correction layers. Everything works in place.
#pragma once

#include "image/color.h"

#include <cstddef>

namespace kelm {

/// Compresses highlights: a `burn` of 1 changes nothing, and 0 gives x / (1 + x). Values at or
/// below -1 pass, since the formula has its pole there.
void burnHighlights(float* values, std::size_t count, float burn);

/// An S-curve about the middle of the sRGB-encoded values, steeper there for a `contrast` above 0.
/// Negative values and NaN count as 0. Beyond 1 a higher contrast flattens the values and a lower
/// one leaves them.
void adjustContrast(float* values, std::size_t count, float contrast);

struct HueSatShift {
    float hue = 0; ///< Degrees.
    float saturation = 0;
    float lightness = 0;
};

/// A pixel brighter than 1 is scaled down for the shift, and up again. No result is negative.
void shiftHueSat(TUtils::Color* pixels, std::size_t count, HueSatShift shift);

/// The fully saturated colour of a hue, given as a fraction of the circle.
TUtils::Color saturatedColor(float hue, float lightness);

/// Each component runs from -1 to 1: cyan to red, magenta to green, yellow to blue.
struct ColorBalance {
    TUtils::Color all{};
    TUtils::Color shadows{};
    TUtils::Color mid{};
    TUtils::Color highlights{};
};

/// Tints the pixels and keeps the sum of their components where it is not negative. No component
/// turns negative, and NaN becomes 0 in its own component.
void balanceColors(TUtils::Color* pixels, std::size_t count, const ColorBalance& balance);

} // namespace kelm
