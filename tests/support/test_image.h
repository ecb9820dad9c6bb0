// Makes images in memory for tests, and reaches their pixels.
#pragma once

#include "image/channels/color_element_callback.h"
#include "image/region_data.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace TUtils {

// Lets a failed expectation print pixels as numbers.
void PrintTo(const Color& color, std::ostream* out);
void PrintTo(const RegionRect& rect, std::ostream* out);

} // namespace TUtils

namespace kelm::test {

struct ChannelSpec {
    std::string name;
    TUtils::DataType type = TUtils::DataType::Color;
    int alias = TUtils::kAliasUser;
    int flags = 0;
};

ChannelSpec rgbChannel();
ChannelSpec alphaChannel();

/// "RGB color", "Alpha" and one channel of each other data type.
std::vector<ChannelSpec> channelsOfEveryType();

/// A host's channel of any data type. It clears to zero and stores the main sample's value.
class TestChannel : public TUtils::ColorElementChannelCallback {
public:
    explicit TestChannel(const ChannelSpec& spec);

    void defaultSample(void* value, int kind) override;
    void store(int x, int y, void* destination, TUtils::Fragment* best, TUtils::Fragment* main,
               float bestWeight, int channelIndex) override;

    TUtils::DataType dataType() const override { return type; }
    int flags() const override { return channelFlags; }

    TUtils::DataType type;
    int channelFlags;
};

/// A host's channel list together with its callbacks. It must outlive their use by an image.
class TestChannels {
public:
    explicit TestChannels(const std::vector<ChannelSpec>& specs);
    TestChannels(const TestChannels&) = delete;
    TestChannels& operator=(const TestChannels&) = delete;

    TestChannel& operator[](std::size_t index) { return callbacks[index]; }

    TUtils::ChannelList list;

private:
    std::deque<TestChannel> callbacks;
};

/// Gives `image` a rectangle and black channels without callbacks, as a file reader does.
void describeImage(TUtils::TNRegionData& image, const TUtils::RegionRect& rect,
                   const std::vector<ChannelSpec>& channels);

/// A black image or bucket without callbacks.
std::unique_ptr<TUtils::TNRegionData> makeImage(const TUtils::RegionRect& rect,
                                                const std::vector<ChannelSpec>& channels = {
                                                    rgbChannel(), alphaChannel()});

/// A black image or bucket with callbacks and sample slots, as a renderer has it.
std::unique_ptr<TUtils::TNRegionData> makeImage(const TUtils::RegionRect& rect,
                                                const TUtils::ChannelList& list);

/// Pixel (x, y), in image coordinates, of a channel that has pixels.
template <typename Pixel = TUtils::Color>
Pixel& pixelAt(TUtils::TNRegionData& image, int channel, int x, int y)
{
    return *image.getChannelBuffer(channel)->element<Pixel>(image.getRegion().indexOf(x, y));
}

template <typename Pixel = TUtils::Color>
const Pixel& pixelAt(const TUtils::TNRegionData& image, int channel, int x, int y)
{
    return *image.getChannelBuffer(channel)->element<Pixel>(image.getRegion().indexOf(x, y));
}

/// Sets every pixel of a channel to `paint(x, y)`, whose type must be that of the channel.
template <typename Paint>
void paintChannel(TUtils::TNRegionData& image, int channel, Paint paint)
{
    const TUtils::RegionRect rect = image.getRegion();
    for (int y = rect.y0; y < rect.y1 && rect.width > 0; ++y) {
        auto* row = &pixelAt<decltype(paint(0, 0))>(image, channel, rect.x0, y);
        for (int x = rect.x0; x < rect.x1; ++x)
            row[x - rect.x0] = paint(x, y);
    }
}

template <typename Pixel>
void fillChannel(TUtils::TNRegionData& image, int channel, const Pixel& value)
{
    paintChannel(image, channel, [&](int, int) { return value; });
}

/// Fills every channel with values that depend on the channel's index and on the position in the
/// image, so that a bucket agrees with the whole. Floats lie in [0, 1) and are exact as halves.
void paintPattern(TUtils::TNRegionData& image);

/// Where a channel first departs from `paintPattern`, in words; empty when none does.
std::string findPatternMismatch(const TUtils::TNRegionData& image);

/// A channel's pixels row after row; empty when it has none.
std::vector<std::byte> channelBytes(const TUtils::TNRegionData& image, int channel);

} // namespace kelm::test
