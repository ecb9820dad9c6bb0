// The way of a renderer's samples into the pixels of an image.
#include "image/region_data.h"

#include "image/samples/sample_store.h"

#include <cstring>

namespace TUtils {

namespace {

constexpr int kFirstFixedAlias = 1;
constexpr int kLastFixedAlias = 11;
// Offset 0 is that of `next`, which has no alias, so it is free to mark an alias without a field.
constexpr std::size_t kNoField = 0;

/// Where a fragment keeps the value of each fixed alias.
constexpr std::size_t kFixedFields[kLastFixedAlias - kFirstFixedAlias + 1] = {
    offsetof(Fragment, value1), offsetof(Fragment, value2),  offsetof(Fragment, value3),
    offsetof(Fragment, value4), offsetof(Fragment, depth),   offsetof(Fragment, renderId),
    offsetof(Fragment, normal), offsetof(Fragment, value8),  kNoField,
    offsetof(Fragment, weight), offsetof(Fragment, value11),
};

/// What the channels need to know of a pixel's samples.
struct SampleSummary {
    Fragment* best = nullptr;
    Fragment* main = nullptr;
    int count = 0;
};

// Gathers everything in one walk. A main sample never competes for `best`, which stays null when
// no other sample qualifies; of equal weights the earlier sample wins.
SampleSummary summarise(const FragmentList& fragments)
{
    // The first sample stands in as main until one of the main kind turns up.
    SampleSummary summary{.main = fragments.first};
    float heaviest = -1e28f;
    for (Fragment* fragment = fragments.first; fragment; fragment = fragment->next) {
        ++summary.count;
        if (fragment->kind == Fragment::kKindMain) {
            summary.main = fragment;
        } else if (fragment->kind != Fragment::kKindNeverBest && fragment->weight > heaviest) {
            heaviest = fragment->weight;
            summary.best = fragment;
        }
    }
    return summary;
}

/// Null when the buffer does not reach that far. Unlike a row, one pixel needs no more checking.
void* pixelAddress(Channel& channel, std::int64_t index)
{
    // The element size must match the channel's type, or the address would point into the wrong
    // pixel. A negative index is not caught here; `storePixel` rules it out with `contains`.
    ChunkedBuffer* buffer = channel.buffer.get();
    const bool present = buffer && index < buffer->size() &&
                         buffer->getElementSize() == getDataTypeSize(channel.type);
    return present ? buffer->element(index) : nullptr;
}

void ensureMainFragment(FragmentList& fragments)
{
    // `end` points at a link rather than at a fragment, so appending works the same way for an
    // empty list as after the last sample.
    Fragment** end = &fragments.first;
    for (; *end; end = &(*end)->next) {
        if ((*end)->kind == Fragment::kKindMain)
            return;
    }

    *end = fragments.manager ? fragments.manager->newFragment() : nullptr;
    if (*end)
        (*end)->kind = Fragment::kKindMain;
}

} // namespace

void TNRegionData::buildAliasIndex()
{
    samples->layOut(channels);
}

Fragment* TNRegionData::newFragment()
{
    return samples->newFragment(*this);
}

void TNRegionData::freeFragment(Fragment* fragment)
{
    // Freeing clears the owner, so a second call does nothing as long as the fragment has not been
    // handed out again. Fragments of another manager are left alone too.
    if (fragment && fragment->owner == this)
        samples->freeFragment(*fragment);
}

void TNRegionData::resetFragments()
{
    samples->resetFragments();
}

void* TNRegionData::getChannelValuePtr(Fragment& fragment, int alias) const
{
    // Fixed aliases are settled before the slots are searched, so a channel whose alias is 1 to 11
    // cannot be reached by it here. Alias 9 has no field and gives null.
    if (alias >= kFirstFixedAlias && alias <= kLastFixedAlias) {
        const std::size_t field = kFixedFields[alias - kFirstFixedAlias];
        return field == kNoField ? nullptr : reinterpret_cast<std::byte*>(&fragment) + field;
    }

    const int offset = samples->findSlot(alias);
    if (offset < 0 || !fragment.data)
        return nullptr;

    // The caller can write through the address, so the record may no longer hold its default
    // values.
    fragment.flags &= ~(Fragment::kFlagDefaultData | Fragment::kFlagHostDataState);
    return fragment.data + offset;
}

void TNRegionData::copyChannelValue(const Fragment& fragment, int channelIndex, void* out) const
{
    const Channel* channel = getChannel(channelIndex);
    if (!channel)
        return;

    // A channel added since the records were laid out has its slot beyond them.
    const std::size_t size = getDataTypeSize(channel->type);
    if (fragment.data && channel->sampleSize > 0 &&
        channel->sampleOffset + size <= samples->getRecordSize())
        std::memcpy(out, fragment.data + channel->sampleOffset, size);
    else
        std::memset(out, 0, size);
}

void TNRegionData::storePixel(int x, int y, const FragmentList& fragments)
{
    // A valid region has at most `kMaxPixelCount` pixels, which is what lets the pixel index be
    // cast to int below.
    if (!fragments.first || !region.contains(x, y) || !region.isValid())
        return;

    const auto [best, main, count] = summarise(fragments);
    const float bestWeight = best ? best->weight : 0.0f;
    const std::int64_t pixel = region.indexOf(x, y);

    for (int index = getChannelCount() - 1; index >= 0; --index) {
        Channel& channel = channels[index];
        if (!channel.callback)
            continue;

        void* destination = pixelAddress(channel, pixel);
        // A channel with custom storage whose callback lacks the interface stores nothing; it does
        // not fall back to `store`.
        if (destination && channel.hasFlag(kChannelCustomStorage)) {
            if (auto* storage = static_cast<ChannelStorageInterface*>(
                    channel.callback->getInterface(kChannelStorageInterfaceID)))
                storage->storePixel(x, y, destination, fragments, count, channels,
                                    static_cast<int>(pixel));
        } else if (destination || channel.hasFlag(kChannelNoBuffer)) {
            // The destination is null for a channel flagged as having no buffer, and `best` may be
            // null, with a weight of 0. A channel that lacks its buffer without that flag is
            // skipped.
            channel.callback->store(x, y, destination, best, main, bestWeight, index);
        }
    }
}

bool TNRegionData::fragmentsDiffer(FragmentList& a, FragmentList& b, float /*weight*/)
{
    // Both lists gain a main sample if they had none, provided that they have a manager and memory
    // suffices. The result is false whatever the samples hold.
    ensureMainFragment(a);
    ensureMainFragment(b);
    return false;
}

} // namespace TUtils
