// The open-addressing hash table under the foundation's maps.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace TUtils {

/// Every entry lies within a small neighbourhood after its home bucket. Entries move to make room,
/// and when none can, the neighbourhood widens or the table doubles. Nothing is ever removed
/// singly.
///
/// Iteration goes in slot order, which reaches written files: the placement rules must not change.
/// An insert invalidates pointers to entries. Not locked.
///
/// `Hash` maps a key, or anything that compares with one, to 32 bits.
template <class Key, class Value, class Hash>
class BoundedProbeTable {
public:
    struct Entry {
        Key key;
        Value value;
    };

private:
    struct Slot {
        std::optional<Entry> entry;
        std::uint32_t hash = 0;
    };

public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = const Entry*;
        using reference = const Entry&;

        Iterator() = default;
        Iterator(const Slot* first, const Slot* last) : slot(first), last(last) { skipEmpty(); }

        const Entry& operator*() const { return *slot->entry; }
        const Entry* operator->() const { return &*slot->entry; }
        bool operator==(const Iterator&) const = default;

        Iterator& operator++()
        {
            ++slot;
            skipEmpty();
            return *this;
        }

        Iterator operator++(int)
        {
            const Iterator before = *this;
            ++*this;
            return before;
        }

    private:
        void skipEmpty()
        {
            while (slot != last && !slot->entry)
                ++slot;
        }

        const Slot* slot = nullptr;
        const Slot* last = nullptr;
    };

    BoundedProbeTable() : BoundedProbeTable(10, 0.8f, 0.25f) {}

    /// Sized for `initialCount` entries; it doubles once its load exceeds `highLoad` (at most
    /// 0.85). `lowLoad` is only recorded, since the table never shrinks.
    BoundedProbeTable(std::uint32_t initialCount, float highLoad, float lowLoad)
        : maxLoad(std::min(highLoad, 0.85f)),
          minLoad(std::min(highLoad * 0.4f, lowLoad)),
          requestedSize(initialCount),
          buckets(bucketsFor(initialCount, highLoad))
    {}

    // Declared so that a move copies, which leaves its source a valid table.
    BoundedProbeTable(const BoundedProbeTable&) = default;
    BoundedProbeTable& operator=(const BoundedProbeTable&) = default;

    std::uint32_t count() const { return entries; }
    bool empty() const { return entries == 0; }
    std::uint32_t bucketCount() const { return buckets; }
    std::uint32_t neighbourhood() const { return reach; }
    float highLoad() const { return maxLoad; }
    float lowLoad() const { return minLoad; }

    Iterator begin() const { return {slots.data(), slots.data() + slots.size()}; }
    Iterator end() const { return {slots.data() + slots.size(), slots.data() + slots.size()}; }

    /// The key's value, or null.
    template <class Lookup>
    const Value* find(const Lookup& key) const
    {
        const auto index = locate(key, Hash()(key));
        return index ? &slots[*index].entry->value : nullptr;
    }

    /// Returns the value stored under the key: a key that is already present keeps its first value.
    Value& insert(Key key, Value value)
    {
        const std::uint32_t hash = Hash()(key);
        slots.resize(buckets);

        for (;;) {
            if (load() > maxLoad)
                rehash(buckets * 2);

            if (const auto present = locate(key, hash))
                return slots[*present].entry->value;

            if (const auto vacant = vacateSlotNear(hash, WhenCrowded::GiveUp)) {
                slots[*vacant] = {Entry{std::move(key), std::move(value)}, hash};
                ++entries;
                return slots[*vacant].entry->value;
            }
            rehash(buckets * 2);
        }
    }

    /// Places the entries anew in `newBucketCount` buckets, rounded up to a power of two that has
    /// room for them.
    void rehash(std::uint32_t newBucketCount)
    {
        buckets = bucketsFor(std::max(newBucketCount, entries + 1), 1);
        reach = kNeighbourhoodStep;
        if (slots.empty())
            return;

        std::vector<Slot> old = std::exchange(slots, std::vector<Slot>(buckets));
        for (Slot& slot : old) {
            if (slot.entry)
                slots[*vacateSlotNear(slot.hash, WhenCrowded::Widen)] = std::move(slot);
        }
    }

    /// Removes every entry and returns to the initial size.
    void clear()
    {
        slots = std::vector<Slot>();
        entries = 0;
        reach = kNeighbourhoodStep;
        buckets = bucketsFor(requestedSize, maxLoad);
    }

private:
    enum class WhenCrowded { GiveUp, Widen };

    static constexpr std::uint32_t kNeighbourhoodStep = 4;
    static constexpr std::uint32_t kCrowdedNeighbourhood = 32;
    static constexpr std::uint32_t kMaxInitialBuckets = 1u << 30;

    static std::uint32_t bucketsFor(std::uint32_t entryCount, float load)
    {
        std::uint32_t result = 8;
        while (static_cast<float>(result) * load < static_cast<float>(entryCount) &&
               result < kMaxInitialBuckets)
            result *= 2;
        return result;
    }

    float load() const { return static_cast<float>(entries) / static_cast<float>(buckets); }
    std::uint32_t wrap(std::uint32_t position) const { return position & (buckets - 1); }

    template <class Lookup>
    std::optional<std::uint32_t> locate(const Lookup& key, std::uint32_t hash) const
    {
        for (std::uint32_t distance = 0; distance < reach && !slots.empty(); ++distance) {
            const Slot& slot = slots[wrap(hash + distance)];
            if (!slot.entry)
                break;
            if (slot.hash == hash && slot.entry->key == key)
                return wrap(hash + distance);
        }
        return std::nullopt;
    }

    /// An empty slot within the neighbourhood of the hash's home. After giving up, the table has a
    /// gap that hides entries from `locate` and must be rehashed.
    std::optional<std::uint32_t> vacateSlotNear(std::uint32_t hash, WhenCrowded whenCrowded)
    {
        std::uint32_t vacant = wrap(hash);
        while (slots[vacant].entry)
            vacant = wrap(vacant + 1);

        while (wrap(vacant - hash) >= reach) {
            if (const auto moved = moveEntryInto(vacant))
                vacant = *moved;
            else if (whenCrowded == WhenCrowded::GiveUp && reach >= kCrowdedNeighbourhood &&
                     load() >= 0.5f)
                return std::nullopt;
            else
                reach += kNeighbourhoodStep;
        }
        return vacant;
    }

    /// Fills `vacant` with the farthest entry before it that may lie there; returns the slot freed.
    std::optional<std::uint32_t> moveEntryInto(std::uint32_t vacant)
    {
        for (std::uint32_t back = reach; back > 0; --back) {
            Slot& candidate = slots[wrap(vacant - back)];
            const std::uint32_t distance = wrap(vacant - candidate.hash);
            if (distance > 0 && distance < reach) {
                slots[vacant] = std::exchange(candidate, Slot());
                return wrap(vacant - back);
            }
        }
        return std::nullopt;
    }

    float maxLoad;
    float minLoad;
    std::uint32_t requestedSize;
    std::uint32_t buckets;
    std::uint32_t entries = 0;
    std::uint32_t reach = kNeighbourhoodStep;
    std::vector<Slot> slots; ///< Empty until the first insert, so that an unused table is free.
};

} // namespace TUtils
