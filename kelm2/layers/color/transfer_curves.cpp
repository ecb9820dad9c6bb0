/*
 * Runs the display curves over arrays of floats in place, one value at a time. The sRGB formulas
 * come from the header, while the 2.2 gamma is worked out here from a rough power and a polynomial
 * correction.
 */
#include "kelm2/layers/color/transfer_curves.h"

#include "platform/simd.h"

namespace kelm {
namespace {

/// As `encodeSRGBValue`, with x^(1/2.2) = root * root^(-1/11) and a residue below 0.99.
inline float encodeGamma22Value(float x)
{
    const float root = std::sqrt(x);
    const float r = estimatePower(x, -1.0f / 22.0f);
    const float r2 = r * r;
    const float r4 = r2 * r2;
    // For 4, `r` is about 0.9545, the product 1.909 and the residue 0.199; the correction of
    // 0.9836 brings it to 1.878.
    const float uncorrected = root * r;
    const float residue = (uncorrected * r2) * (r4 * r4) - 1.0f;

    // Keeps the polynomial finite for infinity, so that infinity passes through.
    const float d = residue < 1.0f ? residue : 1.0f;
    const float d2 = d * d;
    const float low = (1.0f - 0.0909070941f * d) + (0.0495303947f - 0.0340117544f * d) * d2;
    const float high =
        (0.0240799933f - 0.014650364f * d) + (0.00609715098f - 0.0012074845f * d) * d2;
    const float correction = low + high * (d2 * d2);

    return x <= 0.0f ? 0.0f : uncorrected * correction;
}

} // namespace

KELM_WIDE_KERNEL void encodeSRGB(float* values, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        values[i] = encodeSRGBValue(values[i]);
}

KELM_WIDE_KERNEL void decodeSRGB(float* values, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        values[i] = decodeSRGBValue(values[i]);
}

KELM_WIDE_KERNEL void encodeGamma22(float* values, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        values[i] = encodeGamma22Value(values[i]);
}

} // namespace kelm
