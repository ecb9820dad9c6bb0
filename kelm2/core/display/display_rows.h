// Conversions of a row of samples to display pixels. Input and output never overlap.
#pragma once

#include "foundation/rgb24.h"
#include "image/color.h"

#include <cstddef>
#include <cstdint>

namespace kelm {

/// 256 steps to the unit. With `clamp` values stop at 0 and 255; without, they wrap around, and one
/// beyond the range of an int gives 0. NaN gives 0 either way.
void quantiseRow(const float* in, std::uint8_t* out, std::size_t count, bool clamp);

/// Black where a component is below 0, else white where one reaches 1, else grey.
void markClampedRow(const TUtils::Color* in, TUtils::RGB24* out, std::size_t count);

/// The mean of the components whose mask byte is 0xFF; 0 when there is none.
void averageRow(const TUtils::Color* in, float* out, std::size_t count, TUtils::RGB24 mask);

/// Moves -1 to 1 onto 0 to 1.
void biasVectorRow(const TUtils::Color* in, TUtils::Color* out, std::size_t count);

void greyToPixelRow(const std::uint8_t* in, TUtils::RGB24* out, std::size_t count);

/// A colour for each id, with components of at most 254.
void idToPixelRow(const std::int32_t* in, TUtils::RGB24* out, std::size_t count);

void maskRow(TUtils::RGB24* pixels, std::size_t count, TUtils::RGB24 mask);

} // namespace kelm
