// Which images the render view holds, where they lie, and which of their channels it shows.
#pragma once

#include "kelm2/core/api/geometry.h"
#include "kelm2/core/cache/img_cache_entry.h"
#include "kelm2/core/view/content/compare_layout.h"
#include "kelm2/core/view/content/view_channel_list.h"

#include <array>
#include <mutex>

namespace kelm {

/// Changed by the GUI thread and the host's while the update threads read it, so every reader gets
/// a copy or a reference of its own. Slot 0 is the shown image; 1 to 4 are the compare slots.
class ViewContent {
public:
    /// Where the pixels of a slot are to be found.
    struct Source {
        bool prefersRender = false; ///< The live render, if there is one; `entry` otherwise.
        ImgCacheRef entry;
    };

    Source getSource(int slot) const;

    /// The held history or file image for slot 0. An empty compare slot gives null.
    ImgCacheRef getEntry(int slot) const;

    /// Answers the entry that it replaces.
    ImgCacheRef exchangeEntry(int slot, ImgCacheRef entry);

    /// Whether the held image is shown in place of the live render.
    bool showsOther() const;
    void setShowsOther(bool other);

    SlotPlacements getPlacements() const;

    /// Answers whether any of them changed.
    bool setPlacements(const SlotPlacements& newPlacements);

    ViewChannelList channels;

private:
    mutable std::mutex lock; ///< A leaf.
    std::array<ImgCacheRef, kCompareSlotCount + 1> entries;
    SlotPlacements placements;
    bool otherShown = false;
};

} // namespace kelm
