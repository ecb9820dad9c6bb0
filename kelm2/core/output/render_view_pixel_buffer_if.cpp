/*
 * Answers a host's questions about the image that a render view shows at the moment: its size, its
 * channels and its pixels. The image is looked up for each call, so a width and a height asked for
 * one after the other can come from two images. Both pixel reads check the channel first, then
 * gather the colour correctors, and lend the core's thread manager to the image. The restricted
 * channel narrows the channel descriptions only, not the pixel reads.
 */
#include "kelm2/core/output/render_view_pixel_buffer_if.h"

#include "image/region_data.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/facade/host_boundary.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/core/view/shown_image.h"
#include "kelm2/layers/scoped_tree_corrector.h"

#include <utility>
#include <vector>

namespace kelm {

namespace {

using TUtils::PixelQuery;
using TUtils::PixelRequest;
using TUtils::TNRegionData;

constexpr char kGetChannelPixels[] = "kelm::RenderViewPixelBufferIf::getChannelPixels";

/// The correctors of one read: the layers' for the channel, then the reader's.
class ReadCorrectors {
public:
    // Leaving early takes both conditions: a query in `Uncorrected` mode that brings callbacks
    // still gets the layers' corrector ahead of them.
    ReadCorrectors(LayerManager& layers, const TNRegionData& image, const PixelQuery& query)
        : tree(layers, image)
    {
        if (query.mode == TUtils::MappingMode::Uncorrected && query.callbacks.empty())
            return;

        if (ColCor* corrector = tree.getChannelCorrector(image.getChannel(query.channel)))
            correctors.push_back(corrector);
        correctors.insert(correctors.end(), query.callbacks.begin(), query.callbacks.end());
    }

    // Both readers keep this object in a local until the image's read call has returned, so the
    // list and the tree behind it outlast that call.
    TUtils::ColCorList list() const { return correctors; }

private:
    // Declared first and so destroyed last: `correctors` may hold a pointer obtained from it.
    ScopedTreeCorrector tree;
    std::vector<ColCor*> correctors;
};

/// Lends a request a pool and correctors for a scope.
class RequestLoan {
public:
    // Each exchange installs the lent value and keeps the host's own for the destructor.
    RequestLoan(PixelRequest& request, TUtils::ThreadManager& pool, TUtils::ColCorList correctors)
        : request(request),
          ownPool(std::exchange(request.threadManager, &pool)),
          ownCorrectors(std::exchange(request.query.callbacks, correctors))
    {}

    // A copy would put the host's values back a second time, perhaps after the request had moved
    // on.
    RequestLoan(const RequestLoan&) = delete;
    RequestLoan& operator=(const RequestLoan&) = delete;

    ~RequestLoan()
    {
        request.threadManager = ownPool;
        request.query.callbacks = ownCorrectors;
    }

private:
    PixelRequest& request;
    TUtils::ThreadManager* const ownPool;
    const TUtils::ColCorList ownCorrectors;
};

// Null means that the channel can be read. The image is tested first because the channel lookup
// goes through it.
ErrorChain checkChannel(const TNRegionData* image, int channel)
{
    if (!image)
        return makeError(kGetChannelPixels, -1, "Missing region data");
    if (!image->getChannel(channel))
        return makeError(kGetChannelPixels, -1, "Specified channel missing (%d)", channel);
    return {};
}

} // namespace

PluginInterface* RenderViewPixelBufferIf::getInterface(InterfaceID id)
{
    return id == kPixelBufferInterfaceID ? this : PluginBase::getInterface(id);
}

int RenderViewPixelBufferIf::getWidth() const
{
    const ShownImage image(members.renderView);
    return image ? image->getWidth() : members.renderView.getImageSize().width;
}

int RenderViewPixelBufferIf::getHeight() const
{
    const ShownImage image(members.renderView);
    return image ? image->getHeight() : members.renderView.getImageSize().height;
}

// The host hears `done` on failure too. With a missing channel 7, for example, `checkChannel`
// fails before the handover, `done` is called here, and the error is returned.
ErrorChain RenderViewPixelBufferIf::getChannelPixelsAsync(PixelRequest& request) const
{
    // Once the image has the request, it calls `done` itself, whatever happens.
    bool handedOver = false;
    ErrorChain result = withoutThrowing([&] {
        const ShownImage image(members.renderView);
        if (auto error = checkChannel(image.get(), request.query.channel))
            return error;

        const ReadCorrectors correctors(members.layerManager, *image, request.query);
        // Declared after `correctors`, so the request gets its own list back before the lent one
        // goes away.
        const RequestLoan loan(request, members.threadManager, correctors.list());
        // Set before the call, not after it: should the call throw, `done` would otherwise be
        // called here as well.
        handedOver = true;
        return image->getChannelPixelsAsync(request);
    });

    if (!handedOver)
        withoutThrowing([&] { request.done(); });
    return result;
}

// The reason for a failure is dropped; the caller learns only that there was one. The query is
// const, so a copy takes the correctors instead of a loan.
bool RenderViewPixelBufferIf::getChannelPixelsToBuffer(const PixelQuery& query,
                                                       std::span<std::byte> buffer) const
{
    return withoutThrowing([&] {
        const ShownImage image(members.renderView);
        if (checkChannel(image.get(), query.channel))
            return false;

        const ReadCorrectors correctors(members.layerManager, *image, query);
        PixelQuery corrected = query;
        corrected.callbacks = correctors.list();
        return !image->getChannelPixels(corrected, buffer, &members.threadManager);
    });
}

// Ignores the restricted channel, so indices stay those of the image and `getChannelInfo` may give
// nothing for some of them.
int RenderViewPixelBufferIf::getChannelCount() const
{
    const ShownImage image(members.renderView);
    return image ? image->getChannelCount() : 0;
}

std::optional<TUtils::ChannelInfo> RenderViewPixelBufferIf::getChannelInfo(int index) const
{
    const ShownImage image(members.renderView);
    auto info = image ? image->getChannelInfo(index) : std::nullopt;

    // Read once, since another thread may set it between the two comparisons. With 2 set, index 2
    // is reported, and index 0 only if it is an alpha channel.
    const int only = restrictChannel;
    if (!info || only == kAllChannels || only == index)
        return info;

    const bool isAlpha =
        info->alias == TUtils::kAliasAlpha || info->alias == TUtils::kAliasAlphaLike;
    return isAlpha ? info : std::nullopt;
}

int RenderViewPixelBufferIf::findChannelByAlias(int alias) const
{
    const ShownImage image(members.renderView);
    return image ? image->findChannelByAlias(alias) : -1;
}

int RenderViewPixelBufferIf::getChannelFlags(int index) const
{
    const ShownImage image(members.renderView);
    return image ? image->getChannelFlags(index) : 0;
}

int RenderViewPixelBufferIf::findChannelByName(TUtils::TextRef name) const
{
    const ShownImage image(members.renderView);
    return image ? image->findChannelByName(name) : -1;
}

} // namespace kelm
