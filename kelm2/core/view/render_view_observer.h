// What the render view tells its listeners.
#pragma once

#include "foundation/observed.h"
#include "foundation/vocabulary.h"
#include "image/channels/channel_types.h"
#include "kelm2/core/api/geometry.h"

#include <vector>

namespace TUtils {
class TNRegionData;
}

namespace kelm {

struct DisplayImage;
struct ViewState;

/// A hook runs on the thread that caused it: the GUI thread, one of the host's, or an update
/// thread. Arguments are valid only during the call.
class RenderViewObserver : public BaseObserver<RenderViewObserver> {
public:
    /// Another image is shown, or its channels changed; the channel list is already rebuilt.
    virtual void onShownImageChanged() {}

    /// The whole view, or else only `area` in view pixels, is about to look different.
    virtual void onRedrawNeeded(bool /*whole*/, const Rect& /*area*/) {}

    /// Follows `onViewChanged`.
    virtual void onImageSizeChanged(int /*width*/, int /*height*/) {}

    /// Zoom, pan, view size or image size.
    virtual void onViewChanged() {}

    virtual void onRenderRegionEnabled(bool /*enabled*/) {}
    virtual void onRenderRegionChanged(const NormRect& /*oldRegion*/, const NormRect& /*newRegion*/)
    {}

    virtual void onShownChannelChanged(int /*oldChannel*/, int /*newChannel*/) {}
    virtual void onChannelsChanged() {}

    /// A render began or ended; `interactive` is what the host said when it set that render up.
    virtual void onRenderingChanged(bool /*rendering*/, bool /*interactive*/) {}

    /// The host has run its post effects; the two flags are the host's.
    virtual void onPostEffectsApplied(bool /*channelsChanged*/, bool /*resultsChanged*/) {}
    virtual void onPostEffectsReset() {}

    /// The file is about to be requested for the view.
    virtual void onLoadImageFile(const CharString& /*fileName*/) {}

    /// GUI thread: the file that the view asked for ended in the error. With `keptPixels` it gave
    /// the part that was read; otherwise no image, and the view shows again what it showed before.
    virtual void onImageFileNotLoaded(const CharString& /*fileName*/, const ErrorChain& /*error*/,
                                      bool /*keptPixels*/)
    {}

    /// GUI thread: the file that the view asked for was read whole, with what the reader changed
    /// to read it, a sentence each.
    virtual void onImageFileLoadedWithWarnings(const CharString& /*fileName*/,
                                               const std::vector<CharString>& /*warnings*/)
    {}

    /// The sample under the cursor, or under the locked point. Without one `value` is null and
    /// `pixel` is (-1, -1). The image is locked for reading meanwhile.
    virtual void onPixelInfo(Point /*pixel*/, TUtils::DataType /*type*/, const void* /*value*/) {}

    /// The cursor lies on `pixel` of `image`, which is locked for reading meanwhile.
    virtual void onPixelPicked(Point /*pixel*/, TUtils::TNRegionData& /*image*/) {}

    /// Display update thread. Copy `image`: the next pass draws into the same buffer.
    virtual void onDisplayImageReady(const DisplayImage& /*image*/, const ViewState& /*state*/) {}

    /// The first update thread began to work, and the last one has finished.
    virtual void onUpdateStarted() {}
    virtual void onUpdateEnded() {}
};

} // namespace kelm
