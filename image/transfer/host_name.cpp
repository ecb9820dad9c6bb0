/*
 * Fills a channel with a dark colour derived from a name and writes the name over it in white. The
 * colour comes from a hash alone, so the same name gives the same colour everywhere. The channel's
 * callback may choose where the text goes; otherwise it sits at the right. Text that does not fit
 * is clipped to the image.
 */
#include "image/transfer/host_name.h"

#include "foundation/text/glyph_text.h"
#include "platform/process.h"

#include <algorithm>
#include <cstdint>

namespace TUtils {

namespace {

constexpr int kMargin = 2;
constexpr int kRightMargin = 1;
constexpr int kUnlimitedWidth = 0xFFFFFF;

std::uint32_t hashName(std::string_view name)
{
    std::uint32_t recent = 0;
    std::uint32_t hash = 0x71E0FC17;
    for (const char character : name) {
        // Bytes above 127 are sign-extended, or machines would disagree about the colour.
        recent = (recent << 8) | static_cast<std::uint32_t>(static_cast<std::int8_t>(character));
        hash = (hash ^ ((recent >> 7) | (recent << 3))) * (recent + 0x2370CEFC) + 0x7761001F;
    }
    return hash;
}

StampPlacement placementOf(const Channel& channel)
{
    PluginInterface* found =
        channel.callback ? channel.callback->getInterface(kChannelDrawingModeInterfaceID) : nullptr;
    return found ? static_cast<StampPlacementInterface*>(found)->getPlacement()
                 : StampPlacement::Right;
}

} // namespace

HostName getComputerName()
{
    HostName name{};
    // The array starts zeroed and the copy stops one short of its end, so a long name is cut and
    // still terminated.
    platform::computerName().copy(name.data(), name.size() - 1);
    std::ranges::transform(name, name.begin(), toLowerASCII);
    return name;
}

Color hostNameColor(std::string_view name)
{
    constexpr float kValue = 0.18f;

    // The low 16 bits become a hue from 0 up to, but not including, 6, so `sector` stays within
    // the table. For 0x4000 the hue is 1.5, which gives sector 1 and the colour 0.09, 0.18, 0.
    const float hue = static_cast<float>(hashName(name) & 0xFFFF) * 6.0f / 65536.0f;
    const int sector = static_cast<int>(hue);
    const float fraction = hue - static_cast<float>(sector);
    const float rising = fraction * kValue;
    const float falling = (1.0f - fraction) * kValue;

    const Color sectors[] = {
        {kValue, rising, 0},  {falling, kValue, 0}, {0, kValue, rising},
        {0, falling, kValue}, {rising, 0, kValue},  {kValue, 0, falling},
    };
    return sectors[sector];
}

void stampHostName(TNRegionData& image, int channelIndex, const char* name)
{
    ChunkedBuffer* pixels = image.getColorBuffer(channelIndex);
    if (!pixels)
        return;

    const int width = image.getWidth();
    const int height = image.getHeight();
    const Color background = hostNameColor(name);
    image.putRectPixels(0, 0, width, height, background, {}, channelIndex, -1);

    const StampPlacement placement = placementOf(*image.getChannel(channelIndex));
    const TextBitmap text = renderTextBitmap(
        name, placement == StampPlacement::Wrapped ? width - 2 * kMargin : kUnlimitedWidth);
    // Text wider than the image starts at a negative column. With a width of 100 and text of 120,
    // `left` is -21 and the end of the name stays visible.
    const int left =
        placement == StampPlacement::Right ? width - kRightMargin - text.width : kMargin;
    const RegionRect textRect(left, kMargin, left + text.width, kMargin + text.height);
    const RegionRect visible = textRect.intersection({0, 0, width, height});

    for (int y = visible.y0; y < visible.y1; ++y) {
        for (int x = visible.x0; x < visible.x1; ++x) {
            // The index counts from the unclipped rectangle, so the bitmap stays in register: in
            // that example column 0 reads text column 21.
            if (text.pixels[textRect.indexOf(x, y)] != 0)
                *pixels->element<Color>(std::int64_t{y} * width + x) = Color(1.0f);
        }
    }
}

} // namespace TUtils
