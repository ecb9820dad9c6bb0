// Passes the news of the view, the render and the image cache on to the layers.
#pragma once

#include "kelm2/core/cache/img_cache_manager.h"
#include "kelm2/core/render/render_image_observer.h"
#include "kelm2/core/view/render_view_observer.h"

namespace kelm {

class LayerManager;

/// A layer is destroyed under the layer manager's lock, and leaving a list waits for running hooks.
/// So a layer whose hooks need that lock, as any change of a property may, must not listen to those
/// managers itself: it attaches here, where the lock is held before the hook is entered.
///
/// Only the hooks that are overridden below are passed on.
class LayerHookRelay final : public Observed<RenderViewObserver>,
                             public Observed<RenderImageManagerObserver>,
                             public Observed<ImgCacheObserver>,
                             private RenderViewObserver,
                             private RenderImageManagerObserver,
                             private ImgCacheObserver {
public:
    explicit LayerHookRelay(LayerManager& manager) : manager(manager) {}
    ~LayerHookRelay() override { disconnect(); }

    /// The three managers must exist.
    void connect();
    void disconnect();

private:
    void onShownImageChanged() override;
    void onRenderingChanged(bool rendering, bool interactive) override;
    void onPostEffectsApplied(bool channelsChanged, bool resultsChanged) override;
    void onPostEffectsReset() override;

    void onSetupDone(bool sizeChanged, bool channelsChanged) override;
    void onBeforeResume() override;

    void onLoadFinished(const ImgCacheRef& entry) override;

    template <class Observer, class Hook, class... Arguments>
    void pass(Hook Observer::*hook, const Arguments&... arguments);

    LayerManager& manager;
};

} // namespace kelm
