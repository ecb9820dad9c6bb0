// The pixel types of render channels.
#pragma once

#include "foundation/rgb24.h"

#include <cstdint>

namespace TUtils {

/// Linear RGB. Like a float it is left unset by default, so that scratch runs cost nothing;
/// `Color{}` is black.
struct Color {
    float r;
    float g;
    float b;

    Color() = default;
    constexpr Color(float red, float green, float blue) : r(red), g(green), b(blue) {}
    constexpr explicit Color(float grey) : r(grey), g(grey), b(grey) {}

    constexpr float& operator[](int index) { return index == 0 ? r : index == 1 ? g : b; }
    constexpr float operator[](int index) const { return index == 0 ? r : index == 1 ? g : b; }

    constexpr float sum() const { return r + g + b; }

    /// The mean of the components: the grey of a colour, the coverage of an alpha pixel.
    constexpr float average() const { return sum() * 0.33333334f; }

    friend constexpr bool operator==(const Color&, const Color&) = default;

    friend constexpr Color operator+(Color x, Color y) { return {x.r + y.r, x.g + y.g, x.b + y.b}; }
    friend constexpr Color operator-(Color x, Color y) { return {x.r - y.r, x.g - y.g, x.b - y.b}; }
    friend constexpr Color operator*(Color x, Color y) { return {x.r * y.r, x.g * y.g, x.b * y.b}; }
    friend constexpr Color operator/(Color x, Color y) { return {x.r / y.r, x.g / y.g, x.b / y.b}; }
    friend constexpr Color operator*(Color x, float factor) { return x * Color(factor); }
    friend constexpr Color operator*(float factor, Color x) { return x * Color(factor); }
    friend constexpr Color operator/(Color x, float divisor) { return x / Color(divisor); }

    constexpr Color& operator+=(Color other) { return *this = *this + other; }
    constexpr Color& operator-=(Color other) { return *this = *this - other; }
    constexpr Color& operator*=(Color other) { return *this = *this * other; }
    constexpr Color& operator*=(float factor) { return *this = *this * factor; }
};

/// A pixel of a `DataType::Rgba` channel.
struct ColorRgba {
    Color color;
    float alpha;

    friend constexpr bool operator==(const ColorRgba&, const ColorRgba&) = default;
};

/// A pixel of a `DataType::Vector2` channel.
struct Vector2 {
    float x;
    float y;

    friend constexpr bool operator==(const Vector2&, const Vector2&) = default;
};

/// A pixel of a `DataType::Vector` channel.
struct Vector {
    float x;
    float y;
    float z;

    friend constexpr bool operator==(const Vector&, const Vector&) = default;
};

static_assert(sizeof(Color) == 12 && sizeof(ColorRgba) == 16);

/// The components of a run of colours as one array, for loops that treat all three alike.
inline float* components(Color* run)
{
    return reinterpret_cast<float*>(run);
}

inline const float* components(const Color* run)
{
    return reinterpret_cast<const float*>(run);
}

/// Deals the low 24 bits of an object id out to red, green and blue in turn, the lowest bits
/// becoming the most significant, so that neighbouring ids get colours far apart.
constexpr RGB24 idToBytes(std::int32_t id)
{
    const auto everyThirdBitReversed = [](std::uint32_t bits) {
        std::uint32_t byte = 0;
        for (int k = 0; k < 8; ++k)
            byte |= ((bits >> (3 * k)) & 1u) << (7 - k);
        return static_cast<std::uint8_t>(byte);
    };
    const auto bits = static_cast<std::uint32_t>(id);
    return {everyThirdBitReversed(bits), everyThirdBitReversed(bits >> 1),
            everyThirdBitReversed(bits >> 2)};
}

/// `idToBytes` in 256ths: ids 1, 2 and 4 are red, green and blue of 0.5.
constexpr Color idToColor(std::int32_t id)
{
    const RGB24 bytes = idToBytes(id);
    return Color(bytes.r, bytes.g, bytes.b) * (1.0f / 256.0f);
}

} // namespace TUtils
