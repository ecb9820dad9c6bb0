#include "imagefiles/exr/writing/exr_output_channel.h"

#include "imagefiles/file_channels.h"

#include <ImfChannelList.h>
#include <ImfHeader.h>
#include <ImfStringAttribute.h>

using TUtils::DataType;

namespace {

using Suffixes = std::array<const char*, 4>;

constexpr Suffixes kColorSuffixes = {"R", "G", "B", "A"};
constexpr Suffixes kLongColorSuffixes = {"red", "green", "blue", "A"};
constexpr Suffixes kVectorSuffixes = {"X", "Y", "Z"};

int countValues(DataType type)
{
    return TUtils::getDataTypeSize(type) / int{sizeof(float)};
}

bool isSingleDepth(const ExrOutputChannel& channel, const ExrChannelRules& rules)
{
    return channel.type == DataType::Float && channel.alias == kAliasDepth &&
           !rules.severalDepthChannels;
}

const Suffixes& chooseSuffixes(const ExrOutputChannel& channel, const ExrChannelRules& rules)
{
    if (channel.type == DataType::Vector2 || channel.type == DataType::Vector)
        return kVectorSuffixes;

    const bool longNames = rules.dwaCompression && (channel.flags & kChannelLossless) &&
                           (rules.longNamesForRgb || !channel.isRgb());
    return longNames ? kLongColorSuffixes : kColorSuffixes;
}

Imf::PixelType choosePixelType(const ExrOutputChannel& channel, const ExrChannelRules& rules)
{
    if (channel.type == DataType::Int)
        return Imf::UINT;
    return channel.flags & kChannelFullFloat ? Imf::FLOAT : rules.pixelType;
}

} // namespace

void ExrOutputChannel::layOut(std::string_view prefix, const ExrChannelRules& rules)
{
    pixelType = choosePixelType(*this, rules);
    components = {};

    if (isAlpha()) {
        components[0] = "A";
    } else if (isSingleDepth(*this, rules)) {
        components[0] = kExrDepthName;
    } else if (countValues(type) == 1) {
        components[0] = prefix;
    } else {
        const std::string start = prefix.empty() || isRgb() ? "" : std::string(prefix) + '.';
        const Suffixes& suffixes = chooseSuffixes(*this, rules);
        for (int i = 0; i < countValues(type); ++i)
            components[i] = start + suffixes[i];
    }
}

void ExrOutputChannel::insertInto(Imf::Header& header)
{
    const int count = isAlpha() ? 1 : countValues(type);
    for (std::string& component : std::span(components).first(count)) {
        if (header.channels().findChannel(component))
            component.clear();
        else
            header.channels().insert(component, Imf::Channel(pixelType));
    }
}

ExrPartName splitPartName(const ExrOutputChannel& channel, const ExrChannelRules& rules)
{
    if (channel.isRgb() || channel.isAlpha())
        return {"rgba", {}};
    if (isSingleDepth(channel, rules))
        return {"depth", {}};

    const std::string_view name = channel.name;
    const std::size_t dot = name.find('.');
    if (dot != std::string_view::npos && dot + 1 < name.size())
        return {name.substr(0, dot), name.substr(dot + 1)};
    if (countValues(channel.type) == 1)
        return {"other", name};
    return {name, {}};
}

std::vector<ExrOutputChannel> listOutputChannels(const TUtils::ChannelList& list)
{
    std::vector<ExrOutputChannel> channels;
    for (int index = 0; index < list.count(); ++index) {
        const TUtils::RegionChannelCallback* callback = list[index];
        if (callback && isListedInFile(callback->flags())) {
            channels.push_back({.index = index,
                                .type = callback->dataType(),
                                .alias = callback->alias(),
                                .flags = callback->flags(),
                                .name = callback->name()});
        }
    }
    return channels;
}

void writeChannelInfo(Imf::Header& header, std::span<const ExrOutputChannel> channels,
                      const ExrChannelRules& rules)
{
    ChannelInfoMap map(rules.severalDepthChannels);
    int index = 0;
    for (const ExrOutputChannel& channel : channels)
        map.addChannel(channel.name, {channel.alias, index++, channel.flags, channel.type});

    header.insert(kChannelInfoAttribute, Imf::StringAttribute(writeChannelInfoJSON(map)));
}
