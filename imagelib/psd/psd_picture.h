// Rectangles of 8-bit RGBA pixels: the merged image, a layer, or what is being composed.
#pragma once

#include "imagelib/decoding/packed_pixels.h"
#include "imagelib/img_buffer.h"
#include "imagelib/psd/psd_channels.h"

using PSDPixel = std::array<std::uint8_t, 4>;

inline ImgPixel toFloats(const PSDPixel& pixel)
{
    return {pixel[0] * kByteScale, pixel[1] * kByteScale, pixel[2] * kByteScale,
            pixel[3] * kByteScale};
}

struct PSDPicture {
    /// Transparent black.
    explicit PSDPicture(const TUtils::RegionRect& rect) : rect(rect), pixels(rect.pixelCount()) {}

    /// The coordinates are the image's.
    PSDPixel& at(int x, int y) const { return pixels[rect.indexOf(x, y)]; }

    TUtils::RegionRect rect;
    Scratch<PSDPixel> pixels;
};

/// The merged image, opaque.
PSDPicture loadPSDMergedPixels(const PSDFile& psd);

/// A missing colour channel is zero, and a layer without transparency is opaque.
PSDPicture loadPSDLayerPixels(const PSDFile& psd, const PSDLayerRecord& layer);

/// The mask of a layer or a group, with its pixels.
class PSDMaskValues {
public:
    /// Lets everything through.
    PSDMaskValues() = default;
    PSDMaskValues(const PSDFile& psd, const PSDLayerRecord& layer);

    /// From 0 to 1, anywhere in the image's coordinates.
    float at(int x, int y) const;

private:
    PSDLayerMask mask{.rect = {}, .disabled = true};
    PSDPlane values;
};
