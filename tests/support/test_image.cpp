#include "tests/support/test_image.h"

#include <bit>
#include <cstring>

namespace TUtils {

void PrintTo(const Color& color, std::ostream* out)
{
    *out << '(' << color.r << ", " << color.g << ", " << color.b << ')';
}

void PrintTo(const RegionRect& rect, std::ostream* out)
{
    *out << '(' << rect.x0 << ", " << rect.y0 << ")-(" << rect.x1 << ", " << rect.y1 << ')';
}

} // namespace TUtils

namespace kelm::test {

using namespace TUtils;

namespace {

/// Row `y` of a channel of the pattern, one word to a component.
std::vector<std::uint32_t> patternRow(const TNRegionData& image, int channel, int y)
{
    const RegionRect rect = image.getRegion();
    const DataType type = image.getChannel(channel)->type;
    const std::uint32_t wordsPerPixel = getDataTypeSize(type) / sizeof(std::uint32_t);

    std::vector<std::uint32_t> row(std::size_t{wordsPerPixel} * rect.width);
    const std::uint32_t first = static_cast<std::uint32_t>(rect.x0) * wordsPerPixel;
    const std::uint32_t seed =
        static_cast<std::uint32_t>(y) * 40503u + static_cast<std::uint32_t>(channel) * 7919u;
    for (std::uint32_t i = 0; i < row.size(); ++i) {
        const std::uint32_t value = ((first + i + seed) * 2654435761u) >> 22;
        row[i] = type == DataType::Int
                     ? value
                     : std::bit_cast<std::uint32_t>(static_cast<float>(value) / 1024.0f);
    }
    return row;
}

} // namespace

ChannelSpec rgbChannel()
{
    return {kRgbChannelName, DataType::Color, kAliasRgb};
}

ChannelSpec alphaChannel()
{
    return {kAlphaChannelName, DataType::Color, kAliasAlpha};
}

std::vector<ChannelSpec> channelsOfEveryType()
{
    return {
        rgbChannel(),
        alphaChannel(),
        {"mask", DataType::Float, kAliasUser + 1},
        {"motion", DataType::Vector2, kAliasUser + 2},
        {"ids", DataType::Int, kAliasUser + 3},
        {"normals", DataType::Vector, kAliasUser + 4},
        {"overlay", DataType::Rgba, kAliasUser + 5},
    };
}

TestChannel::TestChannel(const ChannelSpec& spec) : type(spec.type), channelFlags(spec.flags)
{
    channelName = spec.name;
    channelAlias = spec.alias;
}

void TestChannel::defaultSample(void* value, int /*kind*/)
{
    clearRun(value, 1);
}

void TestChannel::store(int /*x*/, int /*y*/, void* destination, Fragment* /*best*/, Fragment* main,
                        float /*bestWeight*/, int channelIndex)
{
    if (destination && main)
        main->owner->copyChannelValue(*main, channelIndex, destination);
}

TestChannels::TestChannels(const std::vector<ChannelSpec>& specs)
{
    for (const ChannelSpec& spec : specs)
        list.append(&callbacks.emplace_back(spec));
}

void describeImage(TNRegionData& image, const RegionRect& rect,
                   const std::vector<ChannelSpec>& channels)
{
    image.setRegion(rect);
    image.setNumChannels(static_cast<int>(channels.size()));
    for (int index = 0; index < image.getChannelCount(); ++index) {
        const ChannelSpec& spec = channels[index];
        image.setChannel(index, spec.type, spec.alias, spec.name, spec.flags);
        image.allocateChannel(index);
    }
}

std::unique_ptr<TNRegionData> makeImage(const RegionRect& rect,
                                        const std::vector<ChannelSpec>& channels)
{
    auto image = std::make_unique<TNRegionData>();
    describeImage(*image, rect, channels);
    return image;
}

std::unique_ptr<TNRegionData> makeImage(const RegionRect& rect, const ChannelList& list)
{
    auto image = std::make_unique<TNRegionData>();
    image->setRegion(rect);
    image->resetChannels(list);
    image->allocateBuffers();
    return image;
}

void paintPattern(TNRegionData& image)
{
    const RegionRect rect = image.getRegion();
    for (int channel = 0; channel < image.getChannelCount(); ++channel) {
        ChunkedBuffer* pixels = image.getChannelBuffer(channel);
        for (int y = rect.y0; pixels && y < rect.y1; ++y)
            pixels->writeRun(patternRow(image, channel, y).data(), rect.indexOf(rect.x0, y),
                             rect.width);
    }
}

std::string findPatternMismatch(const TNRegionData& image)
{
    const RegionRect rect = image.getRegion();
    for (int channel = 0; channel < image.getChannelCount(); ++channel) {
        const std::string where = "channel " + std::to_string(channel);
        const ChunkedBuffer* pixels = image.getChannelBuffer(channel);
        if (!pixels && !image.getChannel(channel)->hasFlag(kChannelNoBuffer))
            return where + " has no pixels";

        for (int y = rect.y0; pixels && y < rect.y1 && rect.width > 0; ++y) {
            const std::vector<std::uint32_t> row = patternRow(image, channel, y);
            if (std::memcmp(pixels->element(rect.indexOf(rect.x0, y)), row.data(),
                            row.size() * sizeof row[0]) != 0)
                return where + " differs in row " + std::to_string(y);
        }
    }
    return {};
}

std::vector<std::byte> channelBytes(const TNRegionData& image, int channel)
{
    const ChunkedBuffer* pixels = image.getChannelBuffer(channel);
    if (!pixels)
        return {};

    const std::int64_t count = image.getRegion().pixelCount();
    std::vector<std::byte> bytes(count * pixels->getElementSize());
    pixels->copyAllTo(bytes.data(), count);
    return bytes;
}

} // namespace kelm::test
