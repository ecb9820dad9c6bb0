/*
 * Compiles one loop, `packAs`, separately for each byte layout, with the component places as
 * constants, and picks the matching one at run time. The length of `pixels` alone decides how many
 * bytes are read.
 */
#include "imagelib/decoding/packed_pixels.h"

#include "platform/simd.h"

namespace {

// Stands for the place of an alpha that the layout lacks.
constexpr int kNone = -1;

/// The template arguments are the bytes of a pixel and the places of its components.
template <int size, int red, int green, int blue, int alpha>
[[gnu::always_inline]] inline void packAs(const std::uint8_t* __restrict bytes,
                                          std::uint32_t* __restrict pixels, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* pixel = bytes + i * size;
        // For `kNone` the index is never used, and alpha is 0xFF. The BGR bytes 0x10, 0x20, 0x30
        // become 0xFF302010.
        pixels[i] =
            packPixel(pixel[red], pixel[green], pixel[blue], alpha == kNone ? 0xFF : pixel[alpha]);
    }
}

} // namespace

KELM_WIDE_KERNEL
void packPixels(ByteLayout layout, const std::uint8_t* bytes, std::span<std::uint32_t> pixels)
{
    switch (layout) {
    case ByteLayout::Grey:
        // Grey names the same byte three times, so 0x80 becomes 0xFF808080.
        return packAs<1, 0, 0, 0, kNone>(bytes, pixels.data(), pixels.size());
    case ByteLayout::GreyAlpha:
        return packAs<2, 0, 0, 0, 1>(bytes, pixels.data(), pixels.size());
    case ByteLayout::RGB:
        return packAs<3, 0, 1, 2, kNone>(bytes, pixels.data(), pixels.size());
    case ByteLayout::RGBA:
        return packAs<4, 0, 1, 2, 3>(bytes, pixels.data(), pixels.size());
    case ByteLayout::BGR:
        return packAs<3, 2, 1, 0, kNone>(bytes, pixels.data(), pixels.size());
    case ByteLayout::BGRA:
        return packAs<4, 2, 1, 0, 3>(bytes, pixels.data(), pixels.size());
    }
}
