// The curves between linear light and display values.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace kelm {

/// Roughly `x` to the power of `exponent`, for a positive `x`, and exactly 1 for 1. The bits of a
/// float are a piecewise linear logarithm of its value, so scaling them takes a power. For a
/// negative exponent the estimate is never too small.
inline float estimatePower(float x, float exponent)
{
    constexpr auto kOne = std::bit_cast<std::uint32_t>(1.0f);

    const auto logarithm = static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(x) - kOne);
    const auto scaled = static_cast<std::int32_t>(static_cast<float>(logarithm) * exponent);
    return std::bit_cast<float>(kOne + static_cast<std::uint32_t>(scaled));
}

/// The sRGB curve, unclamped, within a few units in the last place of the formula with `pow`.
/// NaN and the infinities pass. It has no branch, so a loop over it vectorises.
inline float encodeSRGBValue(float x)
{
    // x^(1/2.4) = root * root^(-1/6). With the estimate r of the second factor and the residue
    // d = root * r^6 - 1, that factor is r * (1 + d)^(-1/6), and a minimax polynomial gives the
    // latter to 7e-8. Only infinity has a residue above 0.48.
    const float root = std::sqrt(x);
    const float r = estimatePower(x, -1.0f / 12.0f);
    const float r3 = r * r * r;
    const float residue = root * r3 * r3 - 1.0f;

    const float d = residue < 0.5f ? residue : 0.5f;
    const float d2 = d * d;
    const float high =
        (0.0969867362f - 0.0677315247f * d) + (0.0435777737f - 0.0166239742f * d) * d2;
    const float correction = (1.0f - 0.166659256f * d) + high * d2;

    const float curved = 1.055f * (root * r * correction) - 0.055f;
    return x > 0.0031308f ? curved : 12.92f * x;
}

/// The inverse of `encodeSRGBValue`, and like it without a branch.
inline float decodeSRGBValue(float y)
{
    // z^2.4 = (z * r)^3 with r = z^(-1/5), which Newton's method finds without dividing.
    const float z = (y + 0.055f) * (1.0f / 1.055f);
    const auto refine = [z](float r) { return r + 0.2f * r * (1.0f - z * r * (r * r) * (r * r)); };
    const float root = z * refine(refine(refine(refine(estimatePower(z, -0.2f)))));

    const float curved = y < INFINITY ? root * root * root : y;
    return y >= 0.04045f ? curved : y * (1.0f / 12.92f);
}

/// `encodeSRGBValue` over `count` floats, in place.
void encodeSRGB(float* values, std::size_t count);

/// `decodeSRGBValue` over `count` floats, in place.
void decodeSRGB(float* values, std::size_t count);

/// Raises `count` floats to the power of 1/2.2, in place and unclamped. A negative value gives 0.
void encodeGamma22(float* values, std::size_t count);

} // namespace kelm
