/*
 * Adds the light channels of an image to a caller's run of pixels. The run is first clipped to the
 * image, then each usable light is scaled by its multiplier and colour and summed on top of what
 * `out` already holds, so the caller sets the starting values. A light listed twice counts twice.
 */
#include "image/sorvel_mixer.h"

#include "image/region_data.h"
#include "platform/simd.h"

namespace TUtils {

namespace {

KELM_WIDE_KERNEL void addWeighted(Color* __restrict out, const Color* __restrict light,
                                  Color weight, int count)
{
    for (int i = 0; i < count; ++i) {
        out[i].r += weight.r * light[i].r;
        out[i].g += weight.g * light[i].g;
        out[i].b += weight.b * light[i].b;
    }
}

const ChunkedBuffer* lightPixels(const TNRegionData& image, int channelIndex)
{
    const Channel* channel = image.getChannel(channelIndex);
    const bool isLight =
        channel && channel->type == DataType::Color && channel->alias == kAliasLight;
    return isLight ? image.getChannelBuffer(channelIndex) : nullptr;
}

} // namespace

void SorvelMixer::addChannels(Color* out, int count, int x, int y) const
{
    const int width = image.getWidth();
    const std::int64_t first = std::max(x, 0);
    // With x = -3, a count of 10 and a width of 5, columns 0 to 4 remain and writing starts at
    // `out + 3`. The 64-bit sum cannot overflow.
    const std::int64_t end = std::min<std::int64_t>(std::int64_t{x} + count, width);
    if (y < 0 || y >= image.getHeight() || first >= end)
        return;

    for (const kelm::SorvelElement& light : lights) {
        if (const ChunkedBuffer* pixels =
                light.on ? lightPixels(image, light.channelIndex) : nullptr) {
            addWeighted(out + (first - x), pixels->element<Color>(std::int64_t{y} * width + first),
                        light.multiplier * light.color, static_cast<int>(end - first));
        }
    }
}

} // namespace TUtils
