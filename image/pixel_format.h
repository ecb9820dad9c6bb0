// The formats in which the pixels of a channel can be read.
#pragma once

#include <cstdint>

namespace TUtils {

/// Integer formats are clamped, float formats are not. The half formats have a size, but reading
/// in them writes nothing.
enum class PixelFormat : std::int32_t {
    Mono8 = 100,
    Mono16 = 101,
    RawInt = 102, ///< Writes nothing unless the channel holds integers.
    MonoHalf = 103,
    MonoFloat = 104,
    Rgb8 = 200,
    Rgb16 = 201,
    RgbHalf = 202,
    RgbFloat = 203,
    Rgba8 = 300,
    Rgba16 = 301,
    RgbaHalf = 302,
    RgbaFloat = 303,
};

/// The order of the colours in the 8-bit and 16-bit formats. Alpha always comes last, and float
/// formats are always red first.
enum class ComponentOrder : std::int32_t { RedFirst = 0, BlueFirst = 1 };

/// Bytes of one pixel; 0 for an unknown format.
constexpr int getPixelFormatSize(PixelFormat format)
{
    switch (format) {
    case PixelFormat::Mono8:
        return 1;
    case PixelFormat::Mono16:
    case PixelFormat::MonoHalf:
        return 2;
    case PixelFormat::Rgb8:
        return 3;
    case PixelFormat::RawInt:
    case PixelFormat::MonoFloat:
    case PixelFormat::Rgba8:
        return 4;
    case PixelFormat::Rgb16:
    case PixelFormat::RgbHalf:
        return 6;
    case PixelFormat::Rgba16:
    case PixelFormat::RgbaHalf:
        return 8;
    case PixelFormat::RgbFloat:
        return 12;
    case PixelFormat::RgbaFloat:
        return 16;
    }
    return 0;
}

} // namespace TUtils
