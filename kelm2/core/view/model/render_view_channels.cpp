// The render view's channel list and shown channel.
#include "kelm2/core/view/render_view.h"

#include "foundation/localization/localization_manager.h"
#include "image/region_data.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/display/image_cache_update_proc.h"
#include "kelm2/core/view/content/view_content.h"
#include "kelm2/core/view/shown_image.h"
#include "kelm2/layers/scoped_tree_corrector.h"
#include "kelm2/properties/reentry_guard.h"

#include <new>

namespace kelm {

// Collects the channels of the images on screen into one list and keeps track of which one is
// shown. A new image or compare layout runs through rebuildChannelList, which replaces the list in
// the view content and hands the resulting channel to setShownChannel. Switching alpha ends in
// that same method, so pixel readout, redraw, observers and the alpha switch stay in step.
// copyShownChannel stands apart and reads the shown channel's pixels into a packed image.
void RenderView::refreshChannels()
{
    rebuildChannelList();
    notify(&RenderViewObserver::onShownImageChanged);
}

void RenderView::rebuildChannelList()
{
    const int slotCount = getShownSlotCount();
    const bool comparing = slotCount > 0;

    ChannelListEntries entries;
    // With no compare slots only slot 0 is read; with two, slots 1 and 2 are read and slot 0 is
    // left out.
    for (int slot = comparing ? 1 : 0; slot <= slotCount; ++slot) {
        if (const ShownImage image(*this, slot); image)
            mergeChannels(entries, *image, slot);
    }

    const int channel = content->channels.replace(std::move(entries), comparing);
    // Observers hear of the new list before the channel changes, so the channel number they
    // receive next belongs to a list they have been told about.
    notify(&RenderViewObserver::onChannelsChanged);
    setShownChannel(channel);
}

int RenderView::getChannelList(Table<ChannelListItem>& items) const
{
    const int shown = content->channels.getItems(items);

    // The display has no picture of a two-component vector; its values show in the readout.
    for (ChannelListItem& item : items) {
        if (getChannelType(item.value) == TUtils::DataType::Vector2)
            item.text += members.localization.translate(" (cannot be shown)");
    }
    return shown;
}

int RenderView::getShownChannel() const
{
    return content->channels.getShownChannel();
}

void RenderView::setShownChannel(int channel)
{
    const int previous = content->channels.show(channel);
    refreshPixelInfo();
    updateProc->requestFullUpdate();
    notify(&RenderViewObserver::onShownChannelChanged, previous, channel);

    // The guard makes onAlphaSwitched return early if setting the switch calls it. Otherwise
    // choosing another channel while alpha is shown would clear the switch, and the handler would
    // jump to the channel shown before alpha.
    const ReentryGuard following(this);
    viewAlpha->setValue(getShownChannel() == getAlphaChannel());
}

void RenderView::onAlphaSwitched()
{
    if (ReentryGuard::isSet(this))
        return;

    const ViewChannelList& channels = content->channels;
    setShownChannel(viewAlpha->getValue() ? channels.getAlphaChannel()
                                          : channels.getChannelBeforeAlpha());
}

int RenderView::getRGBChannel() const
{
    return content->channels.getRGBChannel();
}

int RenderView::getAlphaChannel() const
{
    return content->channels.getAlphaChannel();
}

TUtils::DataType RenderView::getChannelType(int channel) const
{
    return content->channels.getType(channel);
}

int RenderView::findShownChannel(const TUtils::TNRegionData& image) const
{
    return content->channels.findInImage(image);
}

PackedImage RenderView::copyShownChannel(TUtils::ComponentOrder order, TUtils::MappingMode mode)
{
    const ShownImage image(*this);
    const int channel = image ? findShownChannel(*image) : -1;
    if (channel < 0)
        return {};

    PackedImage copy{image->getWidth(), image->getHeight(), {}};
    try {
        constexpr std::uint32_t kOpaqueBlack = 0xFF000000;
        // Pixels that the query leaves unwritten stay opaque black.
        copy.pixels.assign(image->getRegion().pixelCount(), kOpaqueBlack);
    } catch (const std::bad_alloc&) {
        return {};
    }

    // Has to outlive the query, which uses the corrector taken from it.
    ScopedTreeCorrector tree(members.layerManager, *image);
    ColCor* const corrector = mode == TUtils::MappingMode::Uncorrected
                                  ? nullptr
                                  : tree.getChannelCorrector(image->getChannel(channel));
    const TUtils::PixelQuery query{.channel = channel,
                                   .alphaChannel = image->findChannelByAlias(TUtils::kAliasAlpha),
                                   .rect = {0, 0, copy.width, copy.height},
                                   .format = TUtils::PixelFormat::Rgba8,
                                   .order = order,
                                   .callbacks = {&corrector, corrector ? 1u : 0u},
                                   .mode = mode};
    // A true result is a failure; the partly filled copy is then dropped for an empty image.
    if (image->getChannelPixels(query, std::as_writable_bytes(std::span(copy.pixels)),
                                &members.threadManager))
        return {};
    return copy;
}

} // namespace kelm
