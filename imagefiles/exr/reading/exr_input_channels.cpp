/*
 * Gathers the flat channels of an OpenEXR file into render channels of up to four components. Each
 * stored channel first gets a name that includes its layer, then that name is split into a layer
 * and a slot, and channels of the same layer and part are joined. If the first header carries
 * channel information, it supplies aliases, flags and order, and adds channels without pixels;
 * otherwise the names decide and RGB moves to the front. Luminance is recognised after grouping
 * and before the channel information is applied, because that step looks it up under the RGB name.
 */
#include "imagefiles/exr/reading/exr_input_channels.h"

#include "imagefiles/file_channels.h"

#include <ImfChannelList.h>
#include <ImfHeader.h>
#include <ImfMultiPartInputFile.h>
#include <ImfPartType.h>
#include <ImfStringAttribute.h>

#include <algorithm>
#include <string>
#include <unordered_map>

using TUtils::CharString;
using TUtils::DataType;
using TUtils::equalsNoCase;

namespace {

using ComponentKind = ExrInputChannel::ComponentKind;

// Matched whole and without regard to case, and consulted when the channel information gives no
// alias.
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

// `slot` is an index into `ExrInputChannel::components`.
struct ComponentSuffix {
    std::string_view text;
    int slot;
    ComponentKind kind;
};

// Colours and vectors share slots: "a.R" and "a.X" both want slot 0 of layer "a", so
// `groupByLayer` makes the second one a channel of its own.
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
    // A view into the channel name or a constant; it must not outlive the string that was split.
    std::string_view layer;
    int slot = 0;
    ComponentKind kind = ComponentKind::Color;
};

/// The names that our writer gives the components of the main image and the alpha.
constexpr std::string_view kMainImageComponents[] = {"R", "G", "B", "A", "red", "green", "blue"};

/// Our own files list every channel. One that is listed under its whole name, such as "b" or
/// "mask.R", is a channel of its own and no component of another.
bool isListedAlone(const ChannelInfoMap* map, std::string_view name)
{
    // The main image's components are exempt, or a map that lists "R" would cut red out of the RGB
    // channel.
    return map && map->find(name) && std::ranges::count(kMainImageComponents, name) == 0;
}

// The order of the tests matters, as the early ones keep names away from the suffix table.
// "diffuse.G" gives layer "diffuse" and slot 1, a bare "G" gives the RGB layer and slot 1, and
// "foo.bar" stays whole in slot 0.
ComponentPlace splitExrChannelName(Imf::PixelType type, std::string_view name,
                                   const ChannelInfoMap* map)
{
    // Comes first, so that an integer channel keeps its whole name even when it ends like a
    // colour, as "id.R" does.
    if (type == Imf::UINT)
        return {.layer = name, .kind = ComponentKind::Integer};
    if (isListedAlone(map, name))
        return {.layer = name};
    // The suffix table would put a bare "A" into slot 3 of RGB. Taken out here, it becomes a
    // separate alpha channel, while "diffuse.A" stays with its layer.
    if (equalsNoCase(name, "A"))
        return {.layer = TUtils::kAlphaChannelName};
    // Kept from the suffix table, which could otherwise take the name for a component of the main
    // image.
    if (equalsNoCase(name, kExrDepthName))
        return {.layer = name};

    // The last dot counts, so "a.b.R" belongs to layer "a.b".
    const std::size_t dot = name.rfind('.');
    const bool hasDot = dot != std::string_view::npos;
    const std::string_view suffix = hasDot ? name.substr(dot + 1) : name;
    // A leading dot leaves no layer name, so ".R" is treated like "R".
    const std::string_view layer =
        hasDot && dot > 0 ? name.substr(0, dot) : TUtils::kRgbChannelName;

    for (const auto& [text, slot, kind] : kComponentSuffixes) {
        if (equalsNoCase(suffix, text))
            return {layer, slot, kind};
    }
    return {.layer = name};
}

std::string toLower(std::string_view name)
{
    std::string key(name);
    std::ranges::transform(key, key.begin(), TUtils::toLowerASCII);
    return key;
}

// Keeps the records in order of arrival and finds them by lower-case name. The map holds indexes
// because the vector may move its elements as it grows; for the same reason a returned reference
// is good only until the next addition.
class ExrInputChannelList {
public:
    /// The record with this name in any letter case; a new one goes to the end.
    ExrInputChannel& findOrAdd(std::string_view name, int part)
    {
        // The size before the addition is the index that `add` will fill. `part` counts for a new
        // record alone, so the caller has to check the part of an existing one.
        const auto [position, isNew] = positions.try_emplace(toLower(name), channels.size());
        if (isNew)
            add(name, part);
        return channels[position->second];
    }

    /// A new record, under `name` or, where a record has it in any letter case, `name` and a
    /// number.
    ExrInputChannel& addApart(std::string_view name, int part)
    {
        std::string unique(name);
        // With "mask" and "Mask_2" taken, "mask" becomes "mask_3".
        for (int number = 2; positions.contains(toLower(unique)); ++number)
            unique = std::string(name) + '_' + std::to_string(number);
        // Must run before `add`, while the size still equals the new record's index.
        positions.emplace(toLower(unique), channels.size());
        ExrInputChannel& channel = add(unique, part);
        // Kept so that the renaming can be reported to the user.
        if (unique != name)
            channel.storedName = CharString(name);
        return channel;
    }

    // Callable on an expiring list alone, since `positions` no longer matches once the records are
    // gone.
    std::vector<ExrInputChannel> take() && { return std::move(channels); }

private:
    ExrInputChannel& add(std::string_view name, int part)
    {
        ExrInputChannel& channel = channels.emplace_back();
        channel.name = CharString(name);
        channel.part = part;
        return channel;
    }

    std::vector<ExrInputChannel> channels;
    std::unordered_map<std::string, std::size_t> positions;
};

/// An OpenEXR channel, under the name that places it among the render channels.
struct StoredChannel {
    // Used for grouping, while `nameInPart` is the name under which the part itself knows the
    // channel.
    std::string name;
    std::string nameInPart;
    Imf::PixelType type;
    int part;
};

/// The main part of another program's file is its first, and its channels may name their layer
/// already.
std::string placeInLayer(const Imf::Header& header, int part, std::string_view name, bool ownFile)
{
    // `name()` throws if the header has no name, as may happen in a file with a single part.
    const std::string partName = header.hasName() ? header.name() : std::string();
    // In our own file, "R" in a part "diffuse" becomes "diffuse.R". In another program's file the
    // same happens from the second part on, unless the channel is already called "diffuse.R";
    // prefixing that would give "diffuse.diffuse.R".
    const bool named = !partName.empty() &&
                       std::ranges::count(kExrPartsWithoutLayer, partName) == 0 &&
                       (ownFile || (part > 0 && !name.starts_with(partName + '.')));
    return named ? partName + '.' + std::string(name) : std::string(name);
}

std::vector<StoredChannel> listStoredChannels(const Imf::MultiPartInputFile& file, bool ownFile)
{
    std::vector<StoredChannel> list;
    for (int part = 0; part < file.parts(); ++part) {
        // Deep pixels have no place in an image.
        const Imf::Header& header = file.header(part);
        // The type is optional in a file with a single part, and `type()` throws without it.
        if (header.hasType() && Imf::isDeepData(header.type()))
            continue;
        for (auto entry = header.channels().begin(); entry != header.channels().end(); ++entry) {
            list.push_back({.name = placeInLayer(header, part, entry.name(), ownFile),
                            .nameInPart = entry.name(),
                            .type = entry.channel().type,
                            .part = part});
        }
    }
    return list;
}

/// A file of luminance alone keeps it in a channel "Y", which is then the main image.
void takeLuminanceForColor(std::vector<ExrInputChannel>& channels)
{
    for (ExrInputChannel& channel : channels) {
        const auto& [red, luminance, blue, alpha] = channel.components;
        // An X or Z beside the Y means a real vector, so the other three slots have to be empty.
        if (channel.name == TUtils::kRgbChannelName &&
            channel.componentKind == ComponentKind::Vector && red.empty() && blue.empty() &&
            alpha.empty() && equalsNoCase(luminance, kExrLuminanceName)) {
            channel.name = luminance;
            // The braces build a new array with a copy of `luminance` before the assignment
            // overwrites the slot that it refers to. The name moves from slot 1 to slot 0.
            channel.components = {luminance, {}, {}, {}};
            channel.componentKind = ComponentKind::Luminance;
        }
    }
}

/// `map` is null without channel information. A channel whose place is taken already, such as "r"
/// beside "R", or whose layer lies in another part, is a channel of its own.
std::vector<ExrInputChannel> groupByLayer(const std::vector<StoredChannel>& stored,
                                          const ChannelInfoMap* map)
{
    ExrInputChannelList list;
    for (const StoredChannel& entry : stored) {
        ComponentPlace place = splitExrChannelName(entry.type, entry.name, map);
        ExrInputChannel* channel = &list.findOrAdd(place.layer, entry.part);
        // A record that was just added is empty and of this part, so it passes, and no empty
        // record stays behind when the channel is moved elsewhere.
        if (!channel->components[place.slot].empty() || channel->part != entry.part) {
            place = {.layer = entry.name,
                     .kind =
                         entry.type == Imf::UINT ? ComponentKind::Integer : ComponentKind::Color};
            // The pointer has to be set anew, as the addition may have moved the records. `place`
            // was reset above so that the lone component goes to slot 0.
            channel = &list.addApart(entry.name, entry.part);
        }
        channel->components[place.slot] = entry.nameInPart;
        channel->componentKind = place.kind;
    }

    std::vector<ExrInputChannel> channels = std::move(list).take();
    takeLuminanceForColor(channels);
    return channels;
}

void applyChannelInfo(std::vector<ExrInputChannel>& channels, const ChannelInfoMap& map)
{
    // The type of a stored channel always follows from what is stored.
    for (ExrInputChannel& channel : channels) {
        // `takeLuminanceForColor` has renamed this channel, but the channel information lists it
        // as RGB.
        const bool luminance = channel.componentKind == ComponentKind::Luminance;
        if (const ExrChannelInfo* info =
                map.find(luminance ? TUtils::kRgbChannelName : channel.name.view()))
            channel.info = {.alias = info->alias, .index = info->index, .flags = info->flags};
    }

    // Entries without pixels have no components to derive a type from, so their information is
    // taken whole, type included.
    for (const auto& [name, info] : map) {
        if (!hasPixelsInFile(info.flags))
            channels.push_back({.name = name, .info = info, .components = {}});
    }

    // Stable, so that channels with equal indexes keep their order, stored ones before those
    // without pixels.
    std::ranges::stable_sort(channels, {}, [](const auto& channel) { return channel.info.index; });
}

// OpenEXR lists channels by name, so A, B, G, R and "diffuse.R" give alpha, RGB, diffuse. The swap
// makes that RGB, alpha, diffuse; the channel that was first takes the place of RGB. An empty list
// finds nothing and is left alone.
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
    // The channel bears its stored name by now, which the alias table does not know as RGB.
    if (componentKind == ComponentKind::Luminance)
        return TUtils::kAliasRgb;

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
    if (componentKind == ComponentKind::Luminance)
        return DataType::Color;

    // Counts filled slots, wherever they are: X and Y give `Vector2`, X, Y and Z `Vector`, R, G
    // and B `Color`, and all four `Rgba`. A single component is `Float` unless it is an integer.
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
    // Stored alpha usually has one component, which `getDataType` would call `Float`.
    return getAlias() == TUtils::kAliasAlpha ? DataType::Color : getDataType();
}

std::vector<ExrInputChannel> readExrInputChannels(const Imf::MultiPartInputFile& file)
{
    // The attribute also marks a file as our own, which changes how part names are used. If it is
    // missing or not a string, the file counts as another program's.
    const auto* json =
        file.header(0).findTypedAttribute<Imf::StringAttribute>(kChannelInfoAttribute);
    if (!json) {
        std::vector<ExrInputChannel> channels =
            groupByLayer(listStoredChannels(file, false), nullptr);
        moveRgbToFront(channels);
        return channels;
    }

    ChannelInfoMap map;
    // Has to be filled before grouping, because `splitExrChannelName` asks it which names stand
    // alone.
    readChannelInfoJSON(map, json->value());
    std::vector<ExrInputChannel> channels = groupByLayer(listStoredChannels(file, true), &map);
    applyChannelInfo(channels, map);
    return channels;
}
