// Passes the news of the render view and the render image on to the layers, under the tree's lock.
#pragma once

#include "kelm2/core/render/render_image_observer.h"
#include "kelm2/core/view/render_view_observer.h"

namespace kelm {

class LayerManager;

/// A layer is destroyed under the layer manager's lock, and leaving a list waits for running hooks.
/// So a layer whose hooks need that lock, as any change of a property may, must not listen to the
/// two managers itself: it attaches here, where the lock is held before the hook is entered.
///
/// Only the hooks that are overridden below are passed on.
class LayerHookRelay final : public Observed<RenderViewObserver>,
                             public Observed<RenderImageManagerObserver>,
                             private RenderViewObserver,
                             private RenderImageManagerObserver {
public:
    explicit LayerHookRelay(LayerManager& manager) : manager(manager) {}
    ~LayerHookRelay() override { disconnect(); }

    /// The render view and the render image manager must exist.
    void connect();
    void disconnect();

private:
    void onShownImageChanged() override;
    void onRenderingChanged(bool rendering, bool interactive) override;
    void onPostEffectsApplied(bool channelsChanged, bool resultsChanged) override;
    void onPostEffectsReset() override;

    void onSetupDone(bool sizeChanged, bool channelsChanged) override;
    void onBeforeResume() override;

    template <class Observer, class... Arguments>
    void pass(void (Observer::*hook)(Arguments...), Arguments... arguments);

    LayerManager& manager;
};

} // namespace kelm
