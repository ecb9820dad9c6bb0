/*
 * Merges the channels of one or more images into a list and keeps track of the shown channel and
 * the selected entry. Images are merged slot by slot, `replace` takes the result, and the channel
 * that it answers is meant for `show`. A channel number is a place in the list when comparing, and
 * otherwise an index in the image; channelAt and placeOf translate between the two. These private
 * helpers rely on the caller's lock, as the mutex is not recursive.
 */
#include "kelm2/core/view/content/view_channel_list.h"

#include "image/region_data.h"

#include <algorithm>
#include <utility>

namespace kelm {

namespace {

/// The name, and the letters of the slots that have the channel: "Alpha [AB]".
CharString compareText(const ChannelListEntry& entry)
{
    CharString text = entry.name + " [";
    for (int slot = 1; slot <= kCompareSlotCount; ++slot) {
        if (entry.indexInSlot[slot] >= 0)
            text += static_cast<char>('A' + slot - 1);
    }
    return text + "]";
}

} // namespace

void mergeChannels(ChannelListEntries& entries, const TUtils::TNRegionData& image, int slot)
{
    image.enumVisibleChannels([&](const TUtils::Channel& channel, int index) {
        const CharString name = channel.name.empty() ? "<unknown>" : channel.name;
        // An entry whose slot is already filled is passed over, so namesakes within one image stay
        // apart. If slots 1 and 2 both have two channels "Z", the result is two entries, each
        // filled for both slots.
        auto entry = std::ranges::find_if(entries, [&](const ChannelListEntry& candidate) {
            return candidate.name == name && candidate.indexInSlot[slot] < 0;
        });
        // The alias and type come from the first image that brings the entry; later ones add only
        // their index.
        if (entry == entries.end())
            entry = entries.insert(entry, {name, channel.alias, channel.type});
        entry->indexInSlot[slot] = index;
    });
}

// Outside compare mode `place` must be within the list, as it is not checked here.
int ViewChannelList::channelAt(int place) const
{
    return comparing ? place : entries[place].indexInSlot[0];
}

// If the entries have the image indices 0, 2 and 3, channel 2 is at place 1 outside compare mode.
int ViewChannelList::placeOf(int channel) const
{
    for (int place = 0; place < getEntryCount(); ++place) {
        if (channelAt(place) == channel)
            return place;
    }
    return -1;
}

int ViewChannelList::findChannelById(int id) const
{
    const auto entry = std::ranges::find(entries, id, &ChannelListEntry::id);
    return entry == entries.end() ? -1 : channelAt(static_cast<int>(entry - entries.begin()));
}

int ViewChannelList::replace(ChannelListEntries newEntries, bool forCompare)
{
    const std::scoped_lock guard(lock);
    // The name must be taken before the old entries are overwritten. The range check is needed
    // because `show` can store an unchecked place.
    const bool hasSelection = selectedEntry >= 0 && selectedEntry < getEntryCount();
    const CharString selectedName = hasSelection ? entries[selectedEntry].name : CharString();

    entries = std::move(newEntries);
    comparing = forCompare;
    // Both lookups go through channelAt, so the new entries and mode must be set by now.
    rgbChannel = findChannelById(TUtils::kAliasRgb);
    alphaChannel = findChannelById(TUtils::kAliasAlpha);

    // Of several namesakes a merged list selects the first, and an image's own the last.
    selectedEntry = 0;
    for (int place = 0; place < getEntryCount(); ++place) {
        if (entries[place].name != selectedName)
            continue;
        // With Z, RGB, Z and "Z" selected, a merged list ends at place 0 and an image's own at
        // place 2.
        selectedEntry = place;
        if (comparing)
            break;
    }
    return entries.empty() ? 0 : channelAt(selectedEntry);
}

int ViewChannelList::show(int channel)
{
    const std::scoped_lock guard(lock);
    const int previous = std::exchange(shownChannel, channel);
    const bool showedAlpha = std::exchange(showsAlpha, channel == alphaChannel);
    // Set only on the switch to alpha, so showing alpha again does not make it the channel to go
    // back to. With RGB at 0 and alpha at 1, showing 0, 1 and 1 leaves 0 here.
    if (showsAlpha && !showedAlpha && previous != alphaChannel)
        channelBeforeAlpha = previous;

    // Outside compare mode a channel that is not listed becomes the shown one but leaves the
    // selection alone.
    if (const int place = placeOf(channel); place >= 0 || comparing)
        selectedEntry = comparing ? channel : place;
    return previous;
}

int ViewChannelList::getShownChannel() const
{
    const std::scoped_lock guard(lock);
    return shownChannel;
}

int ViewChannelList::getChannelBeforeAlpha() const
{
    const std::scoped_lock guard(lock);
    return channelBeforeAlpha;
}

int ViewChannelList::getRGBChannel() const
{
    const std::scoped_lock guard(lock);
    return rgbChannel;
}

int ViewChannelList::getAlphaChannel() const
{
    const std::scoped_lock guard(lock);
    return alphaChannel;
}

TUtils::DataType ViewChannelList::getType(int channel) const
{
    const std::scoped_lock guard(lock);
    const int place = placeOf(channel);
    return place < 0 ? RenderView::kNoChannelType : entries[place].type;
}

int ViewChannelList::getItems(Table<ChannelListItem>& items) const
{
    const std::scoped_lock guard(lock);
    items = {};
    for (int place = 0; place < getEntryCount(); ++place) {
        const ChannelListEntry& entry = entries[place];
        // Items carry channel numbers while the answer is a place, and the two can differ outside
        // compare mode.
        items.append({comparing ? compareText(entry) : entry.name, channelAt(place)});
    }
    return selectedEntry;
}

int ViewChannelList::getIndexInSlot(int slot) const
{
    const std::scoped_lock guard(lock);
    if (slot == 0)
        return shownChannel;

    const int place = placeOf(shownChannel);
    return place < 0 ? -1 : entries[place].indexInSlot[slot];
}

int ViewChannelList::findInImage(const TUtils::TNRegionData& image) const
{
    const std::scoped_lock guard(lock);
    if (!comparing)
        return image.getChannel(shownChannel) ? shownChannel : -1;

    const int place = placeOf(shownChannel);
    return place < 0 ? -1 : image.findChannelByName(entries[place].name);
}

} // namespace kelm
