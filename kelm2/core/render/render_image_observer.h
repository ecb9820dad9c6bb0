// What the render image manager tells its listeners.
#pragma once

#include "foundation/observed.h"
#include "kelm2/core/api/geometry.h"

namespace kelm {

/// The hooks come on the host's threads. None may take the render image's write lock.
class RenderImageManagerObserver : public BaseObserver<RenderImageManagerObserver> {
public:
    /// A render is about to be set up; the old image is still there.
    virtual void onBeforeSetup() {}

    /// A setup or resize replaced or dropped the image. One that keeps it tells nobody.
    virtual void onSetupDone(bool /*sizeChanged*/, bool /*channelsChanged*/) {}

    /// Render threads: a bucket's pixels were stored.
    virtual void onPixelsUpdated() {}

    /// Render threads: the host wants a rectangle redrawn.
    virtual void onRectUpdated(const RegionRecord& /*region*/) {}

    /// The image is about to be filled from the file of an interrupted render.
    virtual void onBeforeResume() {}

    /// Under the write lock, so it must not wait for the layer manager's lock.
    virtual void onBeforeOpenOutput() {}

    /// Under a read lock.
    virtual void onBeforeSaveOutput() {}

    virtual void onCloseOutput() {}

    /// After the history's auto-save, before the output files close.
    virtual void onRenderFinished() {}
};

} // namespace kelm
