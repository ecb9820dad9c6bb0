/*
 * Builds 8-bit RGBA pictures from separate channel planes and answers mask lookups. The merged
 * image and the layers take the same path and differ only in channel list and rectangle: colour
 * samples are gathered into the pixels, converted to RGB, and given their alpha last.
 */
#include "imagelib/psd/psd_picture.h"

#include "imagelib/decoding/packed_pixels.h"
#include "imagelib/psd/psd_colors.h"

#include <algorithm>

namespace {

/// Empty when there is no such channel.
PSDPlane loadPlane(const PSDFile& psd, const std::vector<PSDChannel>& channels, int id,
                   const TUtils::RegionRect& rect)
{
    // Where several channels share an id, the first one is used.
    const auto channel = std::ranges::find(channels, id, &PSDChannel::id);
    return channel == channels.end() ? PSDPlane() : loadPSDChannelData(psd, *channel, rect);
}

PSDPicture loadPicture(const PSDFile& psd, const std::vector<PSDChannel>& channels,
                       const TUtils::RegionRect& rect)
{
    checkPSDArea(psd, rect);
    PSDPicture picture(rect);

    // A pixel has room for the base channels of every mode, and is converted in place.
    for (int id = 0; id < psd.header.baseChannels(); ++id) {
        PSDPixel* pixel = picture.pixels.data();
        for (const std::uint8_t sample : loadPlane(psd, channels, id, rect))
            (*pixel++)[static_cast<std::size_t>(id)] = sample;
    }

    const PSDColorConverter convert = choosePSDColorConverter(psd);
    for (PSDPixel& pixel : picture.pixels) {
        const auto [red, green, blue] = convert(pixel.data(), psd);
        pixel = {red, green, blue, 255};
    }

    // Alpha has to come after the conversion: a fourth base channel occupies the same component
    // until then, and the conversion loop sets it to 255. Without a transparency channel that 255
    // remains.
    PSDPixel* pixel = picture.pixels.data();
    for (const std::uint8_t alpha : loadPlane(psd, channels, PSDChannel::kTransparency, rect))
        (*pixel++)[3] = alpha;
    return picture;
}

} // namespace

PSDPicture loadPSDMergedPixels(const PSDFile& psd)
{
    return loadPicture(psd, psd.merged, psd.header.rect());
}

PSDPicture loadPSDLayerPixels(const PSDFile& psd, const PSDLayerRecord& layer)
{
    return loadPicture(psd, layer.channels, layer.rect);
}

PSDMaskValues::PSDMaskValues(const PSDFile& psd, const PSDLayerRecord& layer)
{
    // The members keep their defaults, so `at` gives 1 everywhere.
    if (!layer.mask || layer.mask->disabled)
        return;

    mask = *layer.mask;
    values = loadPlane(psd, layer.channels, PSDChannel::kMask, mask.rect);
    // An empty rectangle keeps `at` from indexing the missing plane; the default colour then
    // applies everywhere.
    if (values.size() == 0)
        mask.rect = {};
}

float PSDMaskValues::at(int x, int y) const
{
    if (mask.disabled)
        return 1.0f;

    const float value =
        (mask.rect.contains(x, y) ? values[mask.rect.indexOf(x, y)] : mask.defaultColour) *
        kByteScale;
    // Inversion also covers the area outside the rectangle: a default colour of 0 becomes 1 there.
    return mask.invert ? 1.0f - value : value;
}
