/*
 * Decides which channels go into a file and under what names. `listOutputChannels` picks them from
 * the renderer's list, and `nameChannelsApart` renames those that would clash or be misread. For
 * each channel `splitPartName` then chooses the part, `layOut` the component names and pixel type,
 * and `insertInto` enters them in the header. The renaming tries names out on copies with the same
 * `splitPartName` and `layOut`, so its result holds only for the rules it was given.
 */
#include "imagefiles/exr/writing/exr_output_channel.h"

#include "imagefiles/file_channels.h"

#include <ImfChannelList.h>
#include <ImfHeader.h>
#include <ImfName.h>
#include <ImfStringAttribute.h>

#include <algorithm>
#include <set>
#include <utility>

using TUtils::DataType;

namespace {

using Suffixes = std::array<const char*, 4>;

constexpr Suffixes kColorSuffixes = {"R", "G", "B", "A"};
constexpr Suffixes kLongColorSuffixes = {"red", "green", "blue", "A"};
// The fourth entry is null; `layOut` reads only as many suffixes as the type has values.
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

    // DWA decides by the last part of a component's name whether to code it with loss, and does so
    // for R, G and B. The long names keep a lossless channel out of that.
    const bool longNames = rules.dwaCompression && (channel.flags & kChannelLossless) &&
                           (rules.longNamesForRgb || !channel.isRgb());
    return longNames ? kLongColorSuffixes : kColorSuffixes;
}

Imf::PixelType choosePixelType(const ExrOutputChannel& channel, const ExrChannelRules& rules)
{
    // Integers stay 32 bits wide whatever the rules say; a half float could not hold them exactly.
    if (channel.type == DataType::Int)
        return Imf::UINT;
    return channel.flags & kChannelFullFloat ? Imf::FLOAT : rules.pixelType;
}

/// The names that our writer gives the components of the main image, which a reader takes for
/// those wherever they stand alone.
constexpr std::string_view kMainComponentNames[] = {"R", "G", "B", "A", "red", "green", "blue"};

std::string toLower(std::string_view text)
{
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(), TUtils::toLowerASCII);
    return lower;
}

bool isMainChannel(const ExrOutputChannel& channel, const ExrChannelRules& rules)
{
    return channel.isRgb() || channel.isAlpha() || isSingleDepth(channel, rules);
}

/// The name under which a reader finds a main channel, whatever the channel's own name.
std::string_view mainChannelKey(const ExrOutputChannel& channel)
{
    if (channel.isRgb())
        return TUtils::kRgbChannelName;
    // Expects a main channel: whatever is neither colour nor alpha is taken for the single depth.
    return channel.isAlpha() ? TUtils::kAlphaChannelName : kExrDepthName;
}

constexpr const char* kMainPartFault = "that of a part of the main channels";

/// Why `name` would not do for `channel`; null when it would.
const char* findNameFault(const ExrOutputChannel& channel, const std::string& name,
                          const ExrChannelRules& rules, const std::set<std::string>& takenNames,
                          const std::set<std::string>& takenComponents)
{
    if (name.empty())
        return "empty";
    if (channel.type == DataType::Float && std::ranges::count(kMainComponentNames, name) > 0)
        return "that of a component of the main image";
    // Names that differ only in case count as the same, so "Diffuse" and "diffuse" cannot both
    // stay.
    if (takenNames.contains(toLower(name)))
        return "taken";
    // Without pixels there are no components, and a name of its own is enough.
    if (!hasPixelsInFile(channel.flags))
        return nullptr;

    // `splitPartName` reads the channel's own name, so the candidate is tried on a copy. A single
    // value without a dot is exempt from the test, since it goes to the shared part "other".
    ExrOutputChannel named = channel;
    named.name = name.c_str();
    if (rules.multiPart &&
        std::ranges::count(kExrPartsWithoutLayer, splitPartName(named, rules).part) > 0 &&
        (countValues(channel.type) > 1 || name.find('.') != std::string::npos))
        return kMainPartFault;

    // The full name is the prefix here even for several parts, which keeps components apart across
    // the whole file.
    ExrOutputChannel laidOut = channel;
    laidOut.layOut(name, rules);
    for (const std::string& component : laidOut.components) {
        // OpenEXR cuts longer names, and two could then become one.
        if (component.size() > std::size_t{Imf::Name::MAX_LENGTH})
            return "too long";
        // Different channel names can still meet here: a colour "diff" owns "diff.R", which a
        // float channel may have as its whole name.
        if (takenComponents.contains(component))
            return "taken";
    }
    return nullptr;
}

/// `name` cut to at most `length` bytes, never inside a UTF-8 sequence.
std::string cutName(const std::string& name, std::size_t length)
{
    if (name.size() <= length)
        return name;
    // Steps back while the first byte to be dropped continues a character. The bytes 6E C3 A9 cut
    // to 2 would split the last character, so only 6E stays.
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        --length;
    return name.substr(0, length);
}

void takeComponents(const ExrOutputChannel& channel, const std::string& name,
                    const ExrChannelRules& rules, std::set<std::string>& takenComponents)
{
    ExrOutputChannel laidOut = channel;
    laidOut.layOut(name, rules);
    for (const std::string& component : laidOut.components) {
        // Unused entries are empty; if one were taken, every channel with fewer than four
        // components would seem to clash.
        if (!component.empty())
            takenComponents.insert(component);
    }
}

} // namespace

std::vector<std::string> nameChannelsApart(std::vector<ExrOutputChannel>& channels,
                                           const ExrChannelRules& rules)
{
    std::set<std::string> takenNames;
    std::set<std::string> takenComponents;
    // The main channels claim their names first, wherever they stand in the list, because they are
    // never renamed.
    for (const ExrOutputChannel& channel : channels) {
        if (isMainChannel(channel, rules)) {
            takenNames.insert(toLower(mainChannelKey(channel)));
            takeComponents(channel, channel.name.ptr(), rules, takenComponents);
        }
    }

    std::vector<std::string> renamed;
    for (ExrOutputChannel& channel : channels) {
        if (isMainChannel(channel, rules))
            continue;

        const std::string original(channel.name.view());
        // The fault of the original name is kept for the message and for the way of renaming; the
        // loop tests each candidate anew.
        const char* fault = findNameFault(channel, original, rules, takenNames, takenComponents);
        std::string name = original;
        for (int attempt = 1; findNameFault(channel, name, rules, takenNames, takenComponents);
             ++attempt) {
            // Channel 7 called "diffuse" is tried as "diffuse_7", then "diffuse_7_2",
            // "diffuse_7_3" and so on.
            std::string suffix = "_" + std::to_string(channel.index);
            if (attempt > 1)
                suffix += "_" + std::to_string(attempt);

            // The longest suffix of a component is that of "green". A name that would fall into
            // a part of the main channels gets its part renamed.
            const std::size_t dot = original.find('.');
            // Here the suffix goes before the dot: "rgba.mask" of channel 4 becomes "rgba_4.mask",
            // which has a part of its own.
            if (fault == kMainPartFault && dot != std::string::npos) {
                name = cutName(original.substr(0, dot) + suffix + original.substr(dot),
                               Imf::Name::MAX_LENGTH - 6);
            } else {
                // The original gives way, not the suffix that tells the channels apart: with "_7"
                // and a limit of 255 it keeps at most 255 - 2 - 6 = 247 bytes.
                name = cutName(original, Imf::Name::MAX_LENGTH - suffix.size() - 6) + suffix;
            }
        }

        // Of two channels with the same name the first keeps it, and the later one finds it taken.
        takenNames.insert(toLower(name));
        takeComponents(channel, name, rules, takenComponents);
        if (fault) {
            renamed.push_back(TUtils::formatString("Channel %d is stored as \"%s\", since its "
                                                   "name \"%s\" is %s",
                                                   channel.index, name.c_str(), original.c_str(),
                                                   fault)
                                  .ptr());
            channel.name = name.c_str();
        }
    }
    return renamed;
}

void ExrOutputChannel::layOut(std::string_view prefix, const ExrChannelRules& rules)
{
    pixelType = choosePixelType(*this, rules);
    components = {};

    // Alpha and luminance come before the test on the type, since a colour that holds them is
    // stored as one component.
    if (isAlpha()) {
        components[0] = "A";
    } else if (isLuminance()) {
        components[0] = kExrLuminanceName;
    } else if (isSingleDepth(*this, rules)) {
        components[0] = kExrDepthName;
    } else if (countValues(type) == 1) {
        components[0] = prefix;
    } else {
        // The colour "diffuse" gives "diffuse.R", "diffuse.G" and "diffuse.B". With an empty
        // prefix, as when the part already bears the name, the suffixes stand alone.
        const std::string start = prefix.empty() || isRgb() ? "" : std::string(prefix) + '.';
        const Suffixes& suffixes = chooseSuffixes(*this, rules);
        for (int i = 0; i < countValues(type); ++i)
            components[i] = start + suffixes[i];
    }
}

void ExrOutputChannel::insertInto(Imf::Header& header)
{
    const int count = isAlpha() || isLuminance() ? 1 : countValues(type);
    // The first channel to claim a component keeps it. A later one has its name cleared, as a
    // second insert would replace the first one's pixel type.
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
    // "diffuse.left.x" gives the part "diffuse" and the prefix "left.x". A name that ends in its
    // first dot is not split, or a single value would be left with an empty component name.
    if (dot != std::string_view::npos && dot + 1 < name.size())
        return {name.substr(0, dot), name.substr(dot + 1)};
    if (countValues(channel.type) == 1)
        return {"other", name};
    return {name, {}};
}

std::vector<ExrOutputChannel> listOutputChannels(const TUtils::ChannelList& list)
{
    std::vector<ExrOutputChannel> channels;
    bool hasRgb = false;
    bool hasAlpha = false;
    for (int index = 0; index < list.count(); ++index) {
        // Skipped entries leave gaps: `index` remains the position in the renderer's list.
        const TUtils::RegionChannelCallback* callback = list[index];
        if (!callback || !isListedInFile(callback->flags()))
            continue;

        ExrOutputChannel& channel = channels.emplace_back(ExrOutputChannel{
            .index = index,
            .type = callback->dataType(),
            .alias = callback->alias(),
            .flags = callback->flags(),
            .name = callback->name(),
        });
        // `std::exchange` returns the old flag, so only the first colour channel with this alias
        // becomes the main one.
        if (channel.type == DataType::Color && channel.alias == TUtils::kAliasRgb)
            channel.isMain = !std::exchange(hasRgb, true);
        if (channel.type == DataType::Color && channel.alias == TUtils::kAliasAlpha)
            channel.isMain = !std::exchange(hasAlpha, true);
    }
    return channels;
}

void writeChannelInfo(Imf::Header& header, std::span<const ExrOutputChannel> channels,
                      const ExrChannelRules& rules)
{
    ChannelInfoMap map(rules.severalDepthChannels);
    int index = 0;
    for (const ExrOutputChannel& channel : channels) {
        // Counts the channels of the file without gaps, unlike `channel.index`: entries 0 and 2 of
        // the renderer's list become 0 and 1.
        const ExrChannelInfo info{channel.alias, index++, channel.flags, channel.type};
        if (channel.isRgb() || channel.isAlpha() || channel.alias == kAliasDepth)
            map.addChannel(channel.name, info);
        else
            map.insert(channel.name, info);
    }

    header.insert(kChannelInfoAttribute, Imf::StringAttribute(writeChannelInfoJSON(map)));
}
