// Conversion between the renderer's linear colour spaces, and the colour of a black body.
#pragma once

#include "image/color.h"

#include <array>

namespace TUtils {

/// Colour-space indices, as an image's setup value holds them. Any other value counts as raw.
enum ColorSpaceIndex : int {
    kColorSpaceRaw = 0,
    kColorSpaceLinearSrgb = 1,
    kColorSpaceAcesCg = 2,

    /// Not a space: the number of them. A new space goes just before it.
    kColorSpaceCount
};

/// Stored column after column: row r of column c is element 3c + r.
using Matrix3 = std::array<float, 9>;

constexpr Color transform(const Matrix3& m, Color color)
{
    return Color(m[0], m[1], m[2]) * color.r + Color(m[3], m[4], m[5]) * color.g +
           Color(m[6], m[7], m[8]) * color.b;
}

/// Converts linear RGB of one space into another, adapting the white point by Bradford's method.
/// The identity when the spaces are the same or either is raw.
Matrix3 getColorSpaceMatrix(int fromSpace, int toSpace);

/// The colour of a black body, scaled to a component mean of 1. 6500 K is white, except in raw.
Color getBlackbodyColor(float kelvin, int space);

/// A singular matrix gives elements that are not finite.
void invertMatrix3(Matrix3& matrix);

} // namespace TUtils
