/*
 * Scales or mixes the components of float pixels in place, in plain loops that hold their
 * coefficients in local copies.
 */
#include "kelm2/layers/color/linear_transform.h"

#include "platform/simd.h"

namespace kelm {

KELM_WIDE_KERNEL void scaleValues(float* values, std::size_t count, float factor)
{
    for (std::size_t i = 0; i < count; ++i)
        values[i] *= factor;
}

KELM_WIDE_KERNEL void scaleColors(float* pixels, std::size_t count,
                                  const std::array<float, 3>& factors)
{
    // The binding copies the factors, so writing the pixels cannot change them midway.
    const auto [red, green, blue] = factors;
    for (std::size_t i = 0; i < 3 * count; i += 3) {
        pixels[i] *= red;
        pixels[i + 1] *= green;
        pixels[i + 2] *= blue;
    }
}

KELM_WIDE_KERNEL void applyColorMatrix(float* pixels, std::size_t count,
                                       const RowMajorMatrix& matrix)
{
    const RowMajorMatrix m = matrix; // A copy, which the pixels cannot overlap.
    // All three components are read before the first is written, because each result needs the old
    // values; with `pixels[i]` used directly, green would be mixed from the new red.
    for (std::size_t i = 0; i < 3 * count; i += 3) {
        const float r = pixels[i];
        const float g = pixels[i + 1];
        const float b = pixels[i + 2];
        pixels[i] = r * m[0] + g * m[1] + b * m[2];
        pixels[i + 1] = r * m[3] + g * m[4] + b * m[5];
        pixels[i + 2] = r * m[6] + g * m[7] + b * m[8];
    }
}

} // namespace kelm
