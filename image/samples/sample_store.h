// The fragments of an image, and the layout of their data records.
#pragma once

#include "image/channels/channel.h"
#include "image/channels/channel_callback.h"
#include "image/samples/fragment.h"
#include "image/samples/record_pool.h"

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace TUtils {

class SampleStore {
public:
    SampleStore() { clearAliasIndex(); }

    /// Places the slots one after another, writing each channel's offset, and has the callbacks
    /// fill the default records. When the record size changes, every fragment is taken back.
    void layOut(std::span<Channel> channels);

    void clearAliasIndex();

    /// Bytes of a data record; 0 before the first `layOut`.
    std::size_t getRecordSize() const { return records ? records->getRecordSize() : 0; }

    /// The offset of the last slot with this alias, or -1.
    int findSlot(int alias) const;

    /// Null when memory has run out.
    Fragment* newFragment(FragmentManager& owner);

    void freeFragment(Fragment& fragment);
    void resetFragments();

private:
    static constexpr int kFragmentsPerBlock = 16000;
    static constexpr int kRecordsPerBlock = 1000;

    /// The renderer's own channels have the aliases below this, and are looked up in one step.
    static constexpr int kDirectAliases = 193;

    struct Slot {
        int alias;
        int offset;
    };

    void writeDefaultRecords(std::span<const Channel> channels);
    void indexAliases(std::span<const Channel> channels);

    RecordPool fragments{sizeof(Fragment), kFragmentsPerBlock, offsetof(Fragment, freeLink)};
    std::optional<RecordPool> records;
    std::array<std::vector<std::byte>, RegionChannelCallback::kDefaultSampleKinds> defaultRecords;
    std::array<int, kDirectAliases> directSlots;
    std::vector<Slot> otherSlots;
};

} // namespace TUtils
