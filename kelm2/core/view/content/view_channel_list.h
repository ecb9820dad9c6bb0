// The channels that the user can choose from, and which of them is shown.
#pragma once

#include "kelm2/core/view/render_view.h"
#include "kelm2/history/compare_state.h"

#include <array>
#include <mutex>
#include <vector>

namespace kelm {

struct ChannelListEntry {
    CharString name;
    int id = TUtils::kAliasNone;
    TUtils::DataType type = RenderView::kNoChannelType;

    /// The channel's index in the shown image (slot 0) or in each compare image; -1 for none.
    std::array<int, kCompareSlotCount + 1> indexInSlot{-1, -1, -1, -1, -1};
};

using ChannelListEntries = std::vector<ChannelListEntry>;

/// Adds the visible channels of the image in `slot`. One that an earlier slot has brought under the
/// same name shares that entry.
void mergeChannels(ChannelListEntries& entries, const TUtils::TNRegionData& image, int slot);

/// Any thread. Channels are numbered as `RenderView` describes.
class ViewChannelList {
public:
    /// Takes a new list, and answers the channel to show: the namesake of the selected one, or else
    /// the first.
    int replace(ChannelListEntries newEntries, bool forCompare);

    /// Makes `channel` the shown one and answers the previous.
    int show(int channel);

    int getShownChannel() const;
    int getChannelBeforeAlpha() const;
    int getRGBChannel() const;
    int getAlphaChannel() const;
    TUtils::DataType getType(int channel) const;

    /// Answers the place of the selected item.
    int getItems(Table<ChannelListItem>& items) const;

    /// The index of the shown channel in the image of `slot`, unchecked for slot 0; -1 for none.
    int getIndexInSlot(int slot) const;

    /// The same for any image, which in compare mode is searched by name; -1 for none.
    int findInImage(const TUtils::TNRegionData& image) const;

private:
    int getEntryCount() const { return static_cast<int>(entries.size()); }
    int channelAt(int place) const;
    int placeOf(int channel) const;
    int findChannelById(int id) const;

    mutable std::mutex lock; ///< A leaf.
    ChannelListEntries entries;
    bool comparing = false;
    int selectedEntry = 0;
    int shownChannel = 0;
    int rgbChannel = 0;
    int alphaChannel = 1;
    int channelBeforeAlpha = 0;
    bool showsAlpha = false; ///< Outlasts a new list, in which alpha may have another number.
};

} // namespace kelm
