// Turns the bytes of 8-bit pixels into the sink's 0xAARRGGBB.
#pragma once

#include <cstdint>
#include <span>

constexpr std::uint32_t kOpaqueBlack = 0xFF000000;

/// What a byte is multiplied by to lie in 0 to 1. 255 gives exactly 1.
constexpr float kByteScale = 0.003921569f;

/// A 16-bit sample in 0 to 1. A word that repeats a byte, as a byte widened to 16 bits does, gives
/// exactly what the byte gives.
constexpr float scaleWord(std::uint16_t word)
{
    return static_cast<float>(word) / 257.0f * kByteScale;
}

constexpr std::uint32_t packPixel(std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                                  std::uint32_t alpha = 0xFF)
{
    return alpha << 24 | red << 16 | green << 8 | blue;
}

/// The order of a pixel's bytes. Pixels without alpha are opaque.
enum class ByteLayout { Grey, GreyAlpha, RGB, RGBA, BGR, BGRA };

/// The layout of 1 to 4 channels in their usual order.
constexpr ByteLayout layoutOfChannels(int channels)
{
    return static_cast<ByteLayout>(channels - 1);
}

/// Fills `pixels` from as many pixels of `bytes`.
void packPixels(ByteLayout layout, const std::uint8_t* bytes, std::span<std::uint32_t> pixels);
