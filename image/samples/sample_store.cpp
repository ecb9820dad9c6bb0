/*
 * Keeps fragments and their data records in two pools, and maps aliases to places within a record.
 * `layOut` comes first: it sets the offsets, sizes the record pool, and rebuilds the default
 * records and the alias index. After that each new fragment gets a record filled from the default
 * of kind 0. Before it, fragments have no data.
 */
#include "image/samples/sample_store.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace TUtils {

void SampleStore::layOut(std::span<Channel> channels)
{
    int sampleBytes = 0;
    for (Channel& channel : channels) {
        // Sample sizes of 12, 0 and 4 give offsets 0, 12 and 12; the empty slot shares its offset
        // with the next.
        channel.sampleOffset = sampleBytes;
        sampleBytes += channel.sampleSize;
    }

    // A free record must have room for its link.
    const std::size_t recordSize = std::max<std::size_t>(sampleBytes, sizeof(void*));
    // Replacing the record pool frees the blocks that the fragments' `data` points into, so the
    // fragments are taken back with it.
    if (recordSize != getRecordSize()) {
        fragments.rewind();
        records.emplace(recordSize, kRecordsPerBlock, 0);
    }

    writeDefaultRecords(channels);
    indexAliases(channels);
}

void SampleStore::writeDefaultRecords(std::span<const Channel> channels)
{
    for (int kind = 0; kind < RegionChannelCallback::kDefaultSampleKinds; ++kind) {
        std::vector<std::byte>& record = defaultRecords[kind];
        record.assign(getRecordSize(), std::byte{});

        for (auto channel = channels.rbegin(); channel != channels.rend(); ++channel) {
            if (channel->sampleSize > 0 && channel->callback)
                channel->callback->defaultSample(record.data() + channel->sampleOffset, kind);
        }
    }
}

void SampleStore::indexAliases(std::span<const Channel> channels)
{
    clearAliasIndex();
    for (auto channel = channels.rbegin(); channel != channels.rend(); ++channel) {
        // Going backwards, the first slot entered for an alias is that of the last channel, and
        // earlier duplicates are passed over. The lookup relies on the index having been cleared.
        if (channel->sampleSize == 0 || findSlot(channel->alias) >= 0)
            continue;

        if (channel->alias >= 0 && channel->alias < kDirectAliases)
            directSlots[channel->alias] = channel->sampleOffset;
        else
            otherSlots.push_back({channel->alias, channel->sampleOffset});
    }
}

void SampleStore::clearAliasIndex()
{
    directSlots.fill(-1);
    otherSlots.clear();
}

int SampleStore::findSlot(int alias) const
{
    if (alias >= 0 && alias < kDirectAliases)
        return directSlots[alias];

    const auto slot = std::ranges::find(otherSlots, alias, &Slot::alias);
    return slot == otherSlots.end() ? -1 : slot->offset;
}

Fragment* SampleStore::newFragment(FragmentManager& owner)
{
    std::byte* memory = fragments.take();
    if (!memory)
        return nullptr;

    Fragment* fragment = std::construct_at(reinterpret_cast<Fragment*>(memory));
    fragment->owner = &owner;
    if (!records)
        return fragment;

    fragment->data = records->take();
    if (!fragment->data) {
        // Without its record the fragment is of no use, so it returns to the pool instead of
        // leaking.
        fragments.giveBack(memory);
        return nullptr;
    }

    std::memcpy(fragment->data, defaultRecords[0].data(), records->getRecordSize());
    return fragment;
}

void SampleStore::freeFragment(Fragment& fragment)
{
    if (fragment.data)
        records->giveBack(fragment.data);

    fragment.data = nullptr;
    fragment.owner = nullptr;
    // Comes last, because the pool writes its link into the fragment's own `freeLink`.
    fragments.giveBack(reinterpret_cast<std::byte*>(&fragment));
}

void SampleStore::resetFragments()
{
    fragments.rewind();
    if (records)
        records->rewind();
}

} // namespace TUtils
