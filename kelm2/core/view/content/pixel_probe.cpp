/*
 * Resolves a remembered view position to a slot, then to the image in that slot, then to a pixel
 * of it, and reports that pixel and its sample to the view's observers. The positions are copied
 * out under the lock, so neither the lookup nor the notifications run while it is held. The image
 * stays held by the lookup object until the report is done.
 */
#include "kelm2/core/view/content/pixel_probe.h"

#include "image/region_data.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/display/display_image_builder.h"
#include "kelm2/core/view/content/view_content.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/core/view/shown_image.h"
#include "kelm2/history/history.h"
#include "kelm2/layers/scoped_tree_corrector.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <optional>

namespace kelm {

using TUtils::Color;
using TUtils::DataType;

namespace {

constexpr Point kNoPixel{-1, -1};

/// The colour space that correctors are told for a single pixel.
constexpr int kProbeColorSpace = 1;

/// The slot that shows `position`: 0 unless images are compared.
std::optional<int> findSlot(const RenderView& view, NormPoint position)
{
    const int slotCount = getCompareSlotCount(view.getMembers().history.getCompareMode());
    if (slotCount == 0)
        return 0;

    // The slot rectangles are in view pixels, so the position is converted first. A position
    // outside all of them has no slot.
    const Point viewPixel = view.normToView(position, Rounding::Down);
    for (int slot = 1; slot <= slotCount; ++slot) {
        if (view.getCompareSlotRect(slot).contains(viewPixel))
            return slot;
    }
    return std::nullopt;
}

/// One sample of any type of channel.
struct SampleCopy {
    // Only for a copied sample of type Color. The bytes start uninitialised, and copying fills no
    // more than the size of one element.
    Color asColor() const
    {
        Color color;
        std::memcpy(&color, bytes.data(), sizeof(color));
        return color;
    }

    alignas(TUtils::ColorRgba) std::array<std::byte, sizeof(TUtils::ColorRgba)> bytes;
};

/// The pixel that the view shows at a position. It holds the image of that pixel.
class ShownPixel {
public:
    // Each early return leaves `pixel` at kNoPixel, which is what `exists` tests. An image may be
    // held even then, so its presence alone does not mean that a pixel was found.
    ShownPixel(const RenderView& view, NormPoint position)
    {
        const std::optional<int> slot = findSlot(view, position);
        if (!slot)
            return;

        const NormRect placement = view.getContent().getPlacements()[*slot];
        const ShownImage& image = shown.emplace(view, *slot);
        // An empty placement has to stop here, because canvasToImage divides by its width and
        // height.
        if (!image || placement.isEmpty())
            return;

        // With a placement from 0.25 to 0.75 and an image 200 pixels wide, the position 0.5
        // becomes 0.5 in the image and so column 100. Positions beside the image fall outside
        // these bounds and are dropped.
        const Rect bounds{0, 0, image->getWidth(), image->getHeight()};
        const Point found =
            normToPixels(canvasToImage(position, placement), bounds.x1, bounds.y1, Rounding::Down);
        if (bounds.contains(found)) {
            pixel = found;
            channelIndex = view.getContent().channels.getIndexInSlot(*slot);
        }
    }

    bool exists() const { return pixel != kNoPixel; }

    /// These are for a pixel that exists.
    Point getPixel() const { return pixel; }
    // The first dereference opens the optional and the second the ShownImage in it, so both must
    // be filled.
    TUtils::TNRegionData& getImage() const { return **shown; }
    const TUtils::Channel* getChannel() const { return getImage().getChannel(channelIndex); }

    /// Copies the sample of the shown channel; false without one. Buckets may be writing it
    /// meanwhile, and only the copying takes part in that race.
    bool copySample(SampleCopy& copy) const
    {
        // `exists` is asked first, since without a pixel there may be no image to dereference.
        const TUtils::ChunkedBuffer* buffer =
            exists() ? getImage().getChannelBuffer(channelIndex) : nullptr;
        // Reading writes a whole element, so one larger than the copy would run past its end.
        if (!buffer || buffer->getElementSize() > std::ssize(copy.bytes))
            return false;

        buffer->readRun(copy.bytes.data(), getIndex(), 1);
        return true;
    }

    // Stays at 1 when the image has no alpha buffer, so the correctors then see an opaque pixel.
    Color getAlpha() const
    {
        Color alpha(1.0f);
        if (const TUtils::ChunkedBuffer* buffer = findAlphaBuffer(getImage()))
            buffer->readColorRun(&alpha, getIndex(), 1);
        return alpha;
    }

private:
    std::int64_t getIndex() const
    {
        // Rows lie one after another: pixel (5, 2) of an image 100 wide has index 205. Widening
        // comes before the multiplication, which could overflow an int in a large image.
        return std::int64_t{pixel.y} * getImage().getWidth() + pixel.x;
    }

    std::optional<ShownImage> shown;
    Point pixel = kNoPixel;
    int channelIndex = -1;
};

Color correctSample(LayerManager& layers, const ShownPixel& found, Color color)
{
    const Color alpha = found.getAlpha();

    // The tree and the series are named locals so that both last until after applyCorrectors. The
    // colour was passed by value, so the caller's sample stays uncorrected.
    ScopedTreeCorrector tree(layers, found.getImage());
    ColCor* const correctors[] = {tree.getChannelCorrector(found.getChannel())};
    const TUtils::ColCorSeries series(correctors, ColCor::kApplyForDisplay, false,
                                      kProbeColorSpace);
    applyCorrectors(correctors, &color, &alpha, 1, found.getPixel().x, found.getPixel().y,
                    ColCor::kApplyForDisplay);
    return color;
}

/// The observers are given a copy of the sample.
void reportSample(const RenderView& view, const ShownPixel& found)
{
    // `value` points into the locals here, so it is valid only until this function returns.
    // Without a sample the observers still get a call, with kNoPixel, type Color and a null value.
    SampleCopy sample;
    const void* value = found.copySample(sample) ? sample.bytes.data() : nullptr;
    const DataType type = value ? found.getChannel()->type : DataType::Color;

    Color corrected;
    if (value && type == DataType::Color && view.pixelInfoCorrectedColors->getValue()) {
        corrected = correctSample(view.getMembers().layerManager, found, sample.asColor());
        value = &corrected;
    }
    view.notify(&RenderViewObserver::onPixelInfo, value ? found.getPixel() : kNoPixel, type, value);
}

} // namespace

void PixelProbe::setCursor(NormPoint position)
{
    const std::scoped_lock guard(lock);
    positions.cursor = position;
}

void PixelProbe::setLockedPoint(NormPoint position)
{
    const std::scoped_lock guard(lock);
    positions.locked = position;
}

PixelProbe::Positions PixelProbe::getPositions() const
{
    const std::scoped_lock guard(lock);
    return positions;
}

bool PixelProbe::watches(const Rect& imageRect) const
{
    const Positions now = getPositions();
    const Size size = view.getImageSize();
    // The rectangle may come with its corners swapped, hence the sorting.
    const auto covers = [&](NormPoint position) {
        return sortRect(imageRect).contains(
            normToPixels(position, size.width, size.height, Rounding::Down));
    };
    // The cursor counts even while the point is locked, because `refresh` still sends its picked
    // pixel.
    return covers(now.cursor) || (covers(now.locked) && view.isPixelInfoLocked());
}

void PixelProbe::refresh() const
{
    const Positions now = getPositions();

    const ShownPixel underCursor(view, now.cursor);
    if (underCursor.exists()) {
        view.notify(&RenderViewObserver::onPixelPicked, underCursor.getPixel(),
                    underCursor.getImage());
    }

    // The locked point is looked up only when it is in use; otherwise the cursor's lookup serves
    // both reports.
    if (view.isPixelInfoLocked())
        reportSample(view, ShownPixel(view, now.locked));
    else
        reportSample(view, underCursor);
}

} // namespace kelm
