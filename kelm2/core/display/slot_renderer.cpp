/*
 * Turns the view settings and one slot's image into a prepared build request, then uses it to draw
 * view rectangles. The constructor does the lookups once, and an empty `request` afterwards means
 * that there is nothing to draw. Callers can ask which view pixels the slot covers, or which ones
 * an image change touches, and pass such an area to `render`.
 */
#include "kelm2/core/display/slot_renderer.h"

#include "image/region_data.h"
#include "image/rgb24_image.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/view/content/view_content.h"
#include "kelm2/core/view/render_view.h"

namespace kelm {

namespace {

TUtils::RGB24 getMask(const RenderViewSettings& settings)
{
    const auto byte = [](const PropertyBool* shown) -> std::uint8_t {
        return shown->getValue() ? 0xFF : 0;
    };
    // With green switched off the mask is FF 00 FF.
    return {byte(settings.viewRed), byte(settings.viewGreen), byte(settings.viewBlue)};
}

std::uint32_t getFlags(const RenderViewSettings& settings)
{
    std::uint32_t flags = settings.viewMono->getValue() ? DisplayImageRequest::kMono : 0;
    if (!settings.colorClampOn->getValue())
        return flags;

    // The mode counts only while clamping is on; a mode other than the two below adds no flag.
    const int mode = settings.colorClampMode->getValue();
    if (mode == RenderViewSettings::kForceClamping)
        flags |= DisplayImageRequest::kClamp;
    if (mode == RenderViewSettings::kShowClampedColors)
        flags |= DisplayImageRequest::kShowClamped;
    return flags;
}

} // namespace

SlotRenderer::SlotRenderer(const RenderView& view, int slot, const ViewState& state)
    : view(view),
      slot(slot),
      state(state),
      placement(view.getContent().getPlacements()[slot]),
      image(view, slot)
{
    const std::optional<int> channel = findChannel();
    if (!channel || placement.isEmpty())
        return;

    CoreMembers& members = view.getMembers();
    // Made from the image and declared after it, so it is destroyed first. The request takes its
    // channel corrector from here and must not outlive it.
    corrector.emplace(members.layerManager, *image);

    request.emplace();
    request->setSource(*image, *channel);
    request->mask = getMask(view);
    request->flags = getFlags(view);
    request->corrector = corrector->getChannelCorrector(image->getChannel(*channel));
    request->threadManager = &members.threadManager;
}

std::optional<int> SlotRenderer::findChannel() const
{
    if (!image || image->getChannelCount() == 0)
        return std::nullopt;

    const int index = view.getContent().channels.getIndexInSlot(slot);
    // The shown image falls back to its first channel when the chosen index finds none, whereas a
    // compare slot with a negative index stays empty.
    if (slot == 0)
        return image->getChannel(index) ? index : 0;
    return index >= 0 ? std::optional(index) : std::nullopt;
}

Rect SlotRenderer::getCoveredRect() const
{
    if (!image)
        return {};

    const Rect covered = state.getCoveredPixels(placement);
    return slot == 0 ? covered : intersect(covered, view.getCompareSlotRect(slot));
}

Rect SlotRenderer::imageRectToView(const Rect& imageRect) const
{
    if (!request || request->sourceSize.isEmpty())
        return {};

    const NormRect area = imageToCanvas(pixelRectToNorm(imageRect, request->sourceSize), placement);
    // Rounding outwards keeps pixels that are only partly touched: an area from 10.3 to 20.6
    // becomes 10 to 21.
    return state.normRectToViewRounded(area, Rounding::Down, Rounding::Up);
}

void SlotRenderer::render(RGB24Image& output, const Rect& area,
                          TUtils::ProgressCallback* progress) const
{
    // Clearing first leaves the output empty on each early return, instead of showing an older
    // picture.
    output.clear();
    if (!request || area.isEmpty() || !output.resize(area.width(), area.height()))
        return;

    // Output, source area and progress go into a copy, so the prepared request stays unchanged for
    // the next call.
    DisplayImageRequest build = *request;
    build.output = &output;
    build.sourceRect = canvasToImage(state.viewRectToNorm(area), placement);
    build.progress = progress;
    build.execute();
}

} // namespace kelm
