// The channel table of an image.
#include "image/region_data.h"

#include "platform/process.h"

#include <algorithm>
#include <new>
#include <utility>

namespace TUtils {

namespace {

/// The main image and its alpha, which every render has.
constexpr std::size_t kPermanentChannels = 2;

CharString nameOf(const RegionChannelCallback* callback)
{
    return callback ? callback->name() : nullptr;
}

void bind(Channel& channel, RegionChannelCallback& callback)
{
    channel.callback = &callback;
    channel.alias = callback.alias();
    channel.flags = callback.flags();
    channel.sampleSize = channel.hasFlag(kChannelNoSampleSlot) ? 0 : getDataTypeSize(channel.type);
}

/// Whether the pixels of `channel` can go on serving for `callback`.
bool isCompatible(const Channel& channel, const RegionChannelCallback& callback)
{
    constexpr int kDecisiveFlags = kChannelNotColorCorrected | kChannelNoBuffer;
    return channel.name == nameOf(&callback) && channel.type == callback.dataType() &&
           ((channel.flags ^ callback.flags()) & kDecisiveFlags) == 0;
}

bool followsList(std::span<const Channel> channels, const ChannelList& list)
{
    return std::ranges::equal(channels, list,
                              [](const Channel& channel, const RegionChannelCallback* callback) {
                                  return !callback || isCompatible(channel, *callback);
                              });
}

} // namespace

const Channel* TNRegionData::getChannel(int index) const
{
    return index >= 0 && index < getChannelCount() ? &channels[index] : nullptr;
}

Channel* TNRegionData::getChannel(int index)
{
    return index >= 0 && index < getChannelCount() ? &channels[index] : nullptr;
}

std::optional<ChannelInfo> TNRegionData::getChannelInfo(int index) const
{
    const Channel* channel = getChannel(index);
    if (!channel)
        return std::nullopt;

    return ChannelInfo{channel->type, channel->name, channel->alias};
}

int TNRegionData::getChannelFlags(int index) const
{
    const Channel* channel = getChannel(index);
    return channel && channel->type != DataType::None ? channel->flags : 0;
}

int TNRegionData::findChannelByAlias(int alias) const
{
    for (int index = getChannelCount() - 1; index >= 0; --index) {
        if (channels[index].alias == alias)
            return index;
    }
    return -1;
}

int TNRegionData::findChannelByName(TextRef name) const
{
    return findChannelByNameFrom(name, getChannelCount() - 1);
}

int TNRegionData::findChannelByNameFrom(TextRef name, int start) const
{
    if (name.isNull())
        return -1;

    for (int index = std::min(start, getChannelCount() - 1); index >= 0; --index) {
        const CharString& candidate = channels[index].name;
        if (!candidate.isNull() && equalsNoCase(candidate, name.view()))
            return index;
    }
    return -1;
}

void TNRegionData::enumVisibleChannels(const FillChannelListCallback& visit) const
{
    const bool showHidden =
        platform::environmentVariable("TOVAN_KELM_SHOW_HIDDEN_CHANNELS").has_value();
    const int skippedFlags = kChannelNoBuffer | (showHidden ? 0 : kChannelHidden);

    for (int index = 0; index < getChannelCount(); ++index) {
        if (!channels[index].hasFlag(skippedFlags))
            visit(channels[index], index);
    }
}

int TNRegionData::addChannel(RegionChannelCallback* callback)
{
    if (!callback)
        return -1;

    Channel channel;
    channel.type = callback->dataType();
    channel.name = callback->name();
    bind(channel, *callback);
    for (const Channel& earlier : channels)
        channel.sampleOffset += earlier.sampleSize;

    channels.push_back(std::move(channel));
    return getChannelCount() - 1;
}

void TNRegionData::resetChannels(const ChannelList& list)
{
    setNumChannels(0);
    for (RegionChannelCallback* callback : list)
        addChannel(callback);
}

bool TNRegionData::setChannels(const ChannelList& list)
{
    // The callbacks of the previous render may be gone. One that is back with another type would
    // write its default sample beyond the old slot.
    for (Channel& channel : channels) {
        if (channel.callback &&
            (!list.contains(channel.callback) || channel.callback->dataType() != channel.type))
            channel.callback = nullptr;
    }

    removeUnlistedChannels(list);
    addMissingChannels(list);
    if (channels.size() == list.size())
        reorderChannels(list);

    const bool differs = !followsList(channels, list);
    for (std::size_t index = 0; !differs && index < list.size(); ++index) {
        if (list[index])
            bind(channels[index], *list[index]);
    }

    buildAliasIndex();
    return differs;
}

void TNRegionData::removeUnlistedChannels(const ChannelList& list)
{
    // Each listed name keeps one channel.
    std::vector<CharString> unclaimed;
    for (std::size_t index = kPermanentChannels; index < list.size(); ++index)
        unclaimed.push_back(nameOf(list[index]));

    for (std::size_t index = kPermanentChannels; index < channels.size();) {
        const auto name = std::ranges::find(unclaimed, channels[index].name);
        if (name == unclaimed.end()) {
            channels.erase(channels.begin() + static_cast<std::ptrdiff_t>(index));
        } else {
            unclaimed.erase(name);
            ++index;
        }
    }
}

void TNRegionData::addMissingChannels(const ChannelList& list)
{
    for (int index = list.count() - 1; index >= 0; --index) {
        const CharString name = nameOf(list[index]);
        const bool missing =
            findChannelByName(name) < 0 || std::ranges::count(list, name, nameOf) >
                                               std::ranges::count(channels, name, &Channel::name);
        if (missing)
            allocateChannel(addChannel(list[index]));
    }
}

void TNRegionData::reorderChannels(const ChannelList& list)
{
    for (int index = list.count() - 1; index >= 0; --index) {
        const int found = findChannelByNameFrom(nameOf(list[index]), index);
        if (found >= 0 && found != index)
            std::swap(channels[found], channels[index]);
    }
}

void TNRegionData::setNumChannels(int count)
{
    freeBuffers();
    channels.clear();
    try {
        channels.resize(static_cast<std::size_t>(std::max(count, 0)));
    } catch (const std::bad_alloc&) {
        channels.clear();
    }
}

void TNRegionData::setChannel(int index, DataType type, int alias, const CharString& name,
                              int flags)
{
    Channel* channel = getChannel(index);
    if (!channel)
        return;

    const bool hadSlot = channel->sampleSize > 0;
    *channel = {.type = type, .name = name, .alias = alias, .buffer = nullptr, .flags = flags};
    if (hadSlot)
        buildAliasIndex();
}

void TNRegionData::swapChannels(int a, int b)
{
    if (!getChannel(a) || !getChannel(b))
        return;

    std::swap(channels[a], channels[b]);
    buildAliasIndex();
}

void TNRegionData::dropChannelCallbacks()
{
    for (Channel& channel : channels)
        channel.callback = nullptr;
}

} // namespace TUtils
