// The host's post effects, in the order in which they run.
#pragma once

#include "foundation/containers/table.h"
#include "image/channels/color_element_callback.h"
#include "kelm2/core/api/post_effects.h"

#include <atomic>
#include <span>

namespace TUtils {

/// The host owns the list and lends it to the core. Entries are inserted and removed only while no
/// other thread uses the list; the other operations may be called from any thread.
class PostEffectsList {
public:
    struct Entry {
        CountedHandle<PostEffect> effect;

        /// Describes the effect's output channel. Its name and alias are the host's to set.
        CountedHandle<HideableColorChannelCallback> channelCallback;

        /// Set when the effect took new settings. Reach it through the two operations below.
        std::int32_t runFlag = 0;

        void setRunFlag() { std::atomic_ref(runFlag).store(1); }
        bool takeRunFlag() { return std::atomic_ref(runFlag).exchange(0) != 0; }
    };

    std::span<Entry> getEntries() { return entries; }
    std::span<const Entry> getEntries() const { return entries; }

    /// The first effect with that id, or null.
    PostEffect* findEffect(int id) const
    {
        const int index = indexOfId(id);
        return index < 0 ? nullptr : entries[index].effect.get();
    }

    /// Has the record's effect fill it. False when the list lacks that effect.
    bool getParams(PostEffectParams& params) const
    {
        const PostEffect* effect = findEffect(params.getEffectId());
        if (effect)
            effect->getParams(params);
        return effect != nullptr;
    }

    void getResults(PostEffectResults& results) const
    {
        if (const PostEffect* effect = findEffect(results.getEffectId()))
            effect->getResults(results);
    }

    /// Hands the record to its effect, and sets the entry's run flag if that took a change.
    void setParams(const PostEffectParams& params)
    {
        const int index = indexOfId(params.getEffectId());
        if (index >= 0 && entries[index].effect->setParams(params))
            entries[index].setRunFlag();
    }

    /// Inserts before `index`, which may equal the count. The list shares the effect or, with a
    /// handle from `borrowHandle`, borrows it. A null effect is ignored.
    void insertEffect(int index, CountedHandle<PostEffect> effect)
    {
        if (!effect || index < 0 || index > entries.count())
            return;

        Entry entry;
        setEntry(entry, std::move(effect));
        entries.insert(index, std::move(entry));
    }

    /// Makes `entry` that of `effect`, with a new callback. The callback's hidden switch and the
    /// run flag follow the effect's present flags.
    static void setEntry(Entry& entry, CountedHandle<PostEffect> effect)
    {
        const int flags = effect->flags();
        if (entry.effect != effect)
            entry.effect = std::move(effect);

        entry.runFlag = flags & kPostEffectRuns;
        entry.channelCallback = std::make_shared<HideableColorChannelCallback>();
        entry.channelCallback->hidden = (flags & kPostEffectOutputHidden) != 0;
    }

    bool contains(const PostEffect& effect) const { return indexOf(effect) >= 0; }

    /// The other entries keep their order.
    void removeEffect(const PostEffect& effect)
    {
        if (const int index = indexOf(effect); index >= 0)
            entries.removeAt(index);
    }

private:
    int indexOfId(int id) const
    {
        return findIndex([id](const PostEffect& effect) { return effect.id() == id; });
    }

    int indexOf(const PostEffect& wanted) const
    {
        return findIndex([&wanted](const PostEffect& effect) { return &effect == &wanted; });
    }

    template <class Predicate>
    int findIndex(Predicate matches) const
    {
        for (int index = 0; index < entries.count(); ++index) {
            if (matches(*entries[index].effect))
                return index;
        }
        return -1;
    }

    Table<Entry> entries;
};

static_assert(sizeof(PostEffectsList::Entry) == 40);

} // namespace TUtils
