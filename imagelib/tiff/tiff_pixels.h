// Turns decoded TIFF rows into the sink's pixels.
#pragma once

#include "imagelib/decoding/packed_pixels.h"
#include "imagelib/decoding/scratch.h"
#include "imagelib/img_buffer.h"
#include "imagelib/tiff/tiff_samples.h"

#include <tiff.h>

#include <array>
#include <optional>
#include <vector>

class TIFFFile;

/// How a file stores pixels of a kind that the library converts itself.
struct TIFFLayout {
    int photometric;
    ImgSampleFormat format;
    int bits;
    int samples;
    int planes; ///< 1, or as many as `samples`.

    int samplesPerPlane() const { return samples / planes; }

    /// Grey and alpha, or RGB and alpha.
    bool hasAlpha() const { return samples == (photometric == PHOTOMETRIC_RGB ? 4 : 2); }

    /// Integer samples, and colour maps, hold sRGB-encoded colour.
    bool isEncoded() const { return format != ImgSampleFormat::Float; }
};

/// The layout of 8-bit pixels that need only be packed: unsigned grey, grey and alpha, RGB or RGBA
/// in one plane.
std::optional<ByteLayout> packableLayout(const TIFFLayout& layout);

/// Nothing for an image that is left to libtiff's whole-image reader. Has libtiff decode LogL and
/// LogLuv to floats.
std::optional<TIFFLayout> chooseTIFFLayout(const TIFFFile& file, const ImgInfo& info);

class TIFFPixelUnpacker {
public:
    /// The start of one row in each plane.
    using PlaneRows = std::array<const std::uint8_t*, 4>;

    /// Throws `ReadFailed` for a palette image without a colour map.
    TIFFPixelUnpacker(const TIFFFile& file, const TIFFLayout& layout, int longestRow);

    /// The first `count` pixels of a row, valid until the next call.
    std::span<ImgPixel> unpack(const PlaneRows& rows, int count);

private:
    void lookUpColours(const std::uint8_t* indices, std::span<ImgPixel> row) const;
    void assembleColours(std::span<ImgPixel> row) const;

    const TIFFLayout layout;
    const TIFFSampleReader reader;
    const std::vector<ImgPixel> colorTable;
    const Scratch<float> samples; ///< Of one row, plane after plane.
    const Scratch<ImgPixel> pixels;
};
