// The history images that the render view shows side by side.
#include "kelm2/core/view/render_view.h"

#include "image/region_data.h"
#include "kelm2/core/cache/img_cache_manager.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/display/image_cache_update_proc.h"
#include "kelm2/core/preferences/user_preferences.h"
#include "kelm2/core/view/content/view_content.h"
#include "kelm2/core/view/shown_image.h"
#include "kelm2/history/history.h"

#include <vector>

namespace kelm {

// Fills the compare slots with history images and arranges them on a common canvas. Slots count
// from 1, as slot 0 holds the entry of the plain view. While comparing, a change puts cache
// entries into the slots, lays out the images that are there, rebuilds the channel list and then
// asks for a redraw. An image that is still loading goes through the last three steps again once
// it arrives.
int RenderView::getShownSlotCount() const
{
    return getCompareSlotCount(members.history.getCompareMode());
}

void RenderView::onCompareModeChanged()
{
    const CompareState compare = members.history.getCompareState();
    if (compare.mode == CompareMode::Off) {
        // Runs over all slots, since the mode is already off and getShownSlotCount no longer tells
        // which were in use.
        for (int slot = 1; slot <= kCompareSlotCount; ++slot)
            content->exchangeEntry(slot, nullptr);

        // The window keeps the size that the user may have given it for the comparison.
        if (showsRenderImage())
            showLiveImage(false, false);
        else
            showCachedImage(false);
    } else {
        for (int slot = 1; slot <= getCompareSlotCount(compare.mode); ++slot)
            loadCompareSlot(slot, compare.getItemId(slot));
        layoutCompareSlots();
    }

    // This also refreshes the pixel information and has every slot drawn anew.
    rebuildChannelList();
    notify(&RenderViewObserver::onRedrawNeeded, true, Rect{});
}

void RenderView::onCompareSlotChanged(int slot, int itemId)
{
    if (slot < 1 || slot > getShownSlotCount())
        return;

    loadCompareSlot(slot, itemId);
    layoutCompareSlots();
    rebuildChannelList();
    notify(&RenderViewObserver::onRedrawNeeded, false, getCompareSlotRect(slot));
}

void RenderView::onCompareImageLoaded(const ImgCacheRef& entry)
{
    // The same entry can sit in several slots when one history item is chosen twice, so each of
    // them needs its redraw.
    std::vector<int> slots;
    for (int slot = 1; slot <= kCompareSlotCount; ++slot) {
        if (content->getSource(slot).entry == entry)
            slots.push_back(slot);
    }
    if (slots.empty())
        return;

    layoutCompareSlots();
    rebuildChannelList();
    for (const int slot : slots)
        notify(&RenderViewObserver::onRedrawNeeded, false, getCompareSlotRect(slot));
}

void RenderView::loadCompareSlot(int slot, int itemId)
{
    const auto item = members.history.findItem(itemId);
    // An item that the history does not find empties the slot.
    content->exchangeEntry(slot, item ? members.imgCache.requestLoad(item->fileName) : nullptr);
}

void RenderView::layoutCompareSlots()
{
    SlotSizes sizes;
    std::optional<Size> renderSize;
    const int slotCount = getShownSlotCount();
    for (int slot = 1; slot <= slotCount; ++slot) {
        const ShownImage image(*this, slot);
        if (image)
            sizes[slot] = {image->getWidth(), image->getHeight()};
        if (image.isRenderImage() && rendering)
            renderSize = sizes[slot];
    }

    const CompareFitMode fit{members.userPreferences.renderView.compareFitMode->getValue()};
    const std::optional<CompareLayout> layout = layoutCompareImages(sizes, fit, renderSize);
    // Without a layout the former placements and canvas size stay.
    if (!layout)
        return;

    const bool moved = content->setPlacements(layout->placements);
    setImageSize(layout->canvas.width, layout->canvas.height);
    // setImageSize asks for an update only when the canvas changes, so images that move on a
    // canvas of the same size need their own request.
    if (moved)
        updateProc->requestFullUpdate();
}

} // namespace kelm
