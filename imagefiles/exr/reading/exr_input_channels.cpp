#include "imagefiles/exr/reading/exr_input_channels.h"

#include "imagefiles/file_channels.h"

#include <ImfChannelList.h>
#include <ImfHeader.h>
#include <ImfStringAttribute.h>

#include <algorithm>
#include <unordered_map>

using TUtils::CharString;
using TUtils::DataType;
using TUtils::equalsNoCase;

namespace {

using ComponentKind = ExrInputChannel::ComponentKind;

struct LayerAlias {
    std::string_view name;
    int alias;
};

/// The host's ids for the layer names that it is known to write.
constexpr LayerAlias exrLayerAliases[] = {
    {"RGB", TUtils::kAliasRgb},
    {"RGB Color", TUtils::kAliasRgb},
    {"Alpha", TUtils::kAliasAlpha},
    {"TovanAlpha", TUtils::kAliasAlpha},
    {"atmosphere", 100},
    {"TovanAtmosphere", 100},
    {"background", 124},
    {"TovanBackground", 124},
    {"diffuseFilter", 101},
    {"TovanDiffuseFilter", 101},
    {"globalIllumination", 108},
    {"TovanGlobalIllumination", 108},
    {"lighting", 107},
    {"TovanLighting", 107},
    {"noiseLevel", 142},
    {"TovanNoiseLevel", 142},
    {"defocusAmount", 146},
    {"reflection", 102},
    {"TovanReflection", 102},
    {"reflectionFilter", 118},
    {"TovanReflectionFilter", 118},
    {"refraction", 103},
    {"TovanRefraction", 103},
    {"refractionFilter", 120},
    {"TovanRefractionFilter", 120},
    {"specular", 106},
    {"TovanSpecular", 106},
    {"worldNormals", 145},
    {"worldPositions", 143},
    {"WPP", 143},
    {"TovanDenoiser", TUtils::kAliasDenoiserResult},
    {kExrDepthName, kAliasDepth},
};

struct ComponentSuffix {
    std::string_view text;
    int slot;
    ComponentKind kind;
};

constexpr ComponentSuffix kComponentSuffixes[] = {
    {"R", 0, ComponentKind::Color},  {"red", 0, ComponentKind::Color},
    {"G", 1, ComponentKind::Color},  {"green", 1, ComponentKind::Color},
    {"B", 2, ComponentKind::Color},  {"blue", 2, ComponentKind::Color},
    {"A", 3, ComponentKind::Color},  {"alpha", 3, ComponentKind::Color},
    {"X", 0, ComponentKind::Vector}, {"Y", 1, ComponentKind::Vector},
    {"Z", 2, ComponentKind::Vector},
};

/// Where an OpenEXR channel belongs.
struct ComponentPlace {
    std::string_view layer;
    int slot = 0;
    ComponentKind kind = ComponentKind::Color;
};

/// The names that our writer gives the components of the main image and the alpha.
constexpr std::string_view kMainImageComponents[] = {"R", "G", "B", "A", "red", "green", "blue"};

/// Our own files list every channel. One that is listed under its bare name, such as "b" or "x",
/// is a channel of its own and no component of the main image.
bool isListedAlone(const ChannelInfoMap* map, std::string_view name)
{
    return map && name.find('.') == std::string_view::npos && map->find(name) &&
           std::ranges::count(kMainImageComponents, name) == 0;
}

ComponentPlace splitExrChannelName(Imf::PixelType type, std::string_view name,
                                   const ChannelInfoMap* map)
{
    if (type == Imf::UINT)
        return {.layer = name, .kind = ComponentKind::Integer};
    if (isListedAlone(map, name))
        return {.layer = name};
    if (equalsNoCase(name, "A"))
        return {.layer = TUtils::kAlphaChannelName};
    if (equalsNoCase(name, kExrDepthName))
        return {.layer = name};

    const std::size_t dot = name.rfind('.');
    const bool hasDot = dot != std::string_view::npos;
    const std::string_view suffix = hasDot ? name.substr(dot + 1) : name;
    const std::string_view layer =
        hasDot && dot > 0 ? name.substr(0, dot) : TUtils::kRgbChannelName;

    for (const auto& [text, slot, kind] : kComponentSuffixes) {
        if (equalsNoCase(suffix, text))
            return {layer, slot, kind};
    }
    return {.layer = name};
}

class ExrInputChannelList {
public:
    /// The record with this name in any letter case; a new one goes to the end.
    ExrInputChannel& findOrAdd(std::string_view name)
    {
        std::string key(name);
        std::ranges::transform(key, key.begin(), TUtils::toLowerASCII);

        const auto [position, isNew] = positions.try_emplace(std::move(key), channels.size());
        if (isNew)
            channels.emplace_back().name = CharString(name);
        return channels[position->second];
    }

    std::vector<ExrInputChannel> take() && { return std::move(channels); }

private:
    std::vector<ExrInputChannel> channels;
    std::unordered_map<std::string, std::size_t> positions;
};

/// `map` is null without channel information.
std::vector<ExrInputChannel> groupByLayer(const Imf::ChannelList& stored, const ChannelInfoMap* map)
{
    ExrInputChannelList list;
    for (auto entry = stored.begin(); entry != stored.end(); ++entry) {
        const ComponentPlace place = splitExrChannelName(entry.channel().type, entry.name(), map);
        ExrInputChannel& channel = list.findOrAdd(place.layer);
        channel.components[place.slot] = entry.name();
        channel.componentKind = place.kind;
    }
    return std::move(list).take();
}

void applyChannelInfo(std::vector<ExrInputChannel>& channels, const ChannelInfoMap& map)
{
    // The type of a stored channel always follows from what is stored.
    for (ExrInputChannel& channel : channels) {
        if (const ExrChannelInfo* info = map.find(channel.name))
            channel.info = {.alias = info->alias, .index = info->index, .flags = info->flags};
    }

    for (const auto& [name, info] : map) {
        if (!hasPixelsInFile(info.flags))
            channels.push_back({.name = name, .info = info, .components = {}});
    }

    std::ranges::stable_sort(channels, {}, [](const auto& channel) { return channel.info.index; });
}

void moveRgbToFront(std::vector<ExrInputChannel>& channels)
{
    const auto rgb = std::ranges::find(channels, TUtils::kAliasRgb, &ExrInputChannel::getAlias);
    if (rgb != channels.end())
        std::iter_swap(channels.begin(), rgb);
}

} // namespace

int ExrInputChannel::getAlias() const
{
    if (info.alias != TUtils::kAliasNone)
        return info.alias;

    for (const LayerAlias& row : exrLayerAliases) {
        if (equalsNoCase(row.name, name))
            return row.alias;
    }
    return TUtils::kAliasUser;
}

DataType ExrInputChannel::getDataType() const
{
    if (info.type != DataType::None)
        return info.type;

    const auto count =
        std::ranges::count_if(components, [](const CharString& text) { return !text.empty(); });
    if (count == 2)
        return DataType::Vector2;
    if (count == 4)
        return DataType::Rgba;
    if (componentKind == ComponentKind::Integer)
        return DataType::Int;
    if (count == 3)
        return componentKind == ComponentKind::Vector ? DataType::Vector : DataType::Color;
    return DataType::Float;
}

DataType ExrInputChannel::getDeliveredType() const
{
    return getAlias() == TUtils::kAliasAlpha ? DataType::Color : getDataType();
}

std::vector<ExrInputChannel> readExrInputChannels(const Imf::Header& header)
{
    const auto* json = header.findTypedAttribute<Imf::StringAttribute>(kChannelInfoAttribute);
    if (!json) {
        std::vector<ExrInputChannel> channels = groupByLayer(header.channels(), nullptr);
        moveRgbToFront(channels);
        return channels;
    }

    ChannelInfoMap map;
    readChannelInfoJSON(map, json->value());
    std::vector<ExrInputChannel> channels = groupByLayer(header.channels(), &map);
    applyChannelInfo(channels, map);
    return channels;
}
