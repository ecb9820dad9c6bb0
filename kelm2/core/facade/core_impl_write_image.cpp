// Writing the shown image through an image writer of the host.
#include "kelm2/core/facade/core_impl.h"

#include "image/region_data.h"
#include "imagefiles/file_channels.h"
#include "imagefiles/loading/image_file_data.h"
#include "kelm2/core/cache/img_cache_entry.h"
#include "kelm2/core/facade/core_member_set.h"
#include "kelm2/core/facade/host_boundary.h"
#include "kelm2/core/output/image_writer_settings.h"
#include "kelm2/core/view/shown_image.h"

#include <optional>

namespace kelm {

namespace {

using TUtils::RawImageSettings;
using TUtils::TNRegionData;

// The origin that errors from this operation carry.
constexpr char kWriteImage[] = "kelm::TovanKELM2CoreImpl::writeImage";

/// What a writer borrows for one write. It is taken back however the write ends.
class WriterLoan {
public:
    /// `image` may be null.
    WriterLoan(RawImageSettings& settings, RenderViewPixelBufferIf& pixels, LayerManager& layers,
               const TNRegionData* image)
        : settings(settings), pixels(pixels), image(image)
    {
        // Without an image there is nothing to correct or to list channels for, so the three
        // members stay empty and `handOver` passes no corrections.
        if (image) {
            tree = layers.createTreeCorrector(*image, CorrectorScope::WholeTree);
            corrector = tree.get();
            channels.emplace(*image);
        }
    }

    // A copy would take the loan back a second time, and its pointers would lead into the tree of
    // the first.
    WriterLoan(const WriterLoan&) = delete;
    WriterLoan& operator=(const WriterLoan&) = delete;

    ~WriterLoan()
    {
        // The settings must drop their pointers here, because `channels` and `tree` are destroyed
        // right after this body. The setters are wrapped since an exception from a destructor
        // would end the program.
        withoutThrowing([&] {
            settings.setChannels(nullptr);
            settings.setRegionData(nullptr);
            settings.setColorCorrections(0, nullptr);
        });
        // Outside the wrapper, so the shared pixel buffer shows every channel again even when a
        // setter above has thrown.
        pixels.setRestrictedChannel(RenderViewPixelBufferIf::kAllChannels);
    }

    // Kept apart from the constructor on purpose of cleanup: a destructor runs only for a fully
    // built object, so if a setter throws here, what was already handed over is still taken back.
    void handOver(int restrictedChannel)
    {
        // The settings get a count and the address of `corrector`, which serves as an array of
        // one. That address is inside this object, so the loan must stay in place until the write
        // is over.
        settings.setColorCorrections(corrector ? 1 : 0, corrector ? &corrector : nullptr);
        if (!image)
            return;

        settings.setChannels(channels->get());
        settings.setRegionData(image);
        pixels.setRestrictedChannel(restrictedChannel);
    }

private:
    RawImageSettings& settings;
    RenderViewPixelBufferIf& pixels;
    const TNRegionData* const image;

    std::unique_ptr<LayerTreeColCorr> tree;
    ColCor* corrector = nullptr; ///< `tree` as an array of one.
    std::optional<RegionChannelList> channels;
};

// Turns the two corners into a start and an extent: with `x0` = 100 and `x1` = 300, the region
// starts at 100 and is 200 wide.
RIRenderRegion findRenderRegion(TovanKELM2Core& core, Size size)
{
    Rect rect;
    const bool applies =
        core.getRenderRegion(rect.x0, rect.y0, rect.x1, rect.y1, size.width, size.height);
    return {applies ? RIRenderRegion::kRegion : RIRenderRegion::kWholeImage, rect.x0, rect.y0,
            rect.x1 - rect.x0, rect.y1 - rect.y0};
}

void describeSize(RawImageSettings& settings, Size size, float pixelAspect)
{
    settings.setWidth(size.width);
    settings.setHeight(size.height);
    // The full size equals the size, so the image is described as a whole and not as a part of a
    // larger one.
    settings.setFullWidth(size.width);
    settings.setFullHeight(size.height);
    settings.setPixelAspect(pixelAspect);
}

} // namespace

ErrorChain TovanKELM2CoreImpl::writeImage(const char* target, TUtils::ImageWriter& writer,
                                          int flags, int value, int bits) noexcept
{
    return withoutThrowing([&] {
        const RenderView& view = members.renderView;
        const ShownImage image(view);
        // With no image shown, the size comes from the view, and the write still goes on.
        const Size size = image ? Size{image->getWidth(), image->getHeight()} : view.getImageSize();

        // The writer is the host's, and gets a copy so that no lock is held while it runs.
        const RIRenderRegion region = findRenderRegion(*this, size);
        OutputSettings stored;
        // The region is stored in the shared record as well as in the copy. Both happen in one
        // edit, so no other edit can fall between them.
        outputSettings.edit([&](OutputSettings& record) {
            record.region = region;
            stored = record;
        });
        // An image from a file keeps the attributes it came with, its chromaticities among them.
        if (const ImageFileData* file =
                image && !image.isRenderImage() ? image.getCacheEntry()->getImage() : nullptr)
            stored.extraAttributes = file->outputSettings.extraAttributes;
        if (auto error = TUtils::fillCommonImageWriterSettings(writer, stored, bits != 0))
            return error;

        RawImageSettings* settings = nullptr;
        if (auto error = TUtils::findRawImageSettings(writer, kWriteImage, settings))
            return error;
        describeSize(*settings, size, pixelAspect);

        int onlyChannel = RenderViewPixelBufferIf::kAllChannels;
        // The flag has no effect without an image, as there is no channel to look for.
        if (image && (flags & kWriteShownChannelOnly)) {
            // In compare mode the chosen channel may belong to another image alone.
            onlyChannel = view.findShownChannel(*image);
            if (onlyChannel < 0)
                return makeError(kWriteImage, -1, "Specified channel missing (%d)",
                                 view.getShownChannel());
        }

        RenderViewPixelBufferIf& pixels = memberSet->getPixelBuffer();
        // Declared after `image`, so it is destroyed first: the settings and the buffer let go of
        // the image before `ShownImage` does. The result of `write` is formed before either goes.
        WriterLoan loan(*settings, pixels, members.layerManager, image.get());
        loan.handOver(onlyChannel);
        return writer.write(target, -1, pixels, flags, value);
    });
}

} // namespace kelm
