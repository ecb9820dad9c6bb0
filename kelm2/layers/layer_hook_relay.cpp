#include "kelm2/layers/layer_hook_relay.h"

#include "kelm2/core/core_members.h"
#include "kelm2/core/render/render_image_manager.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/core/view/shown_image.h"
#include "kelm2/layers/layer_manager.h"

namespace kelm {

void LayerHookRelay::connect()
{
    RenderViewObserver::attach(manager.getMembers().renderView);
    RenderImageManagerObserver::attach(manager.getMembers().renderImage);
    ImgCacheObserver::attach(manager.getMembers().imgCache);
}

void LayerHookRelay::disconnect()
{
    RenderViewObserver::detach();
    RenderImageManagerObserver::detach();
    ImgCacheObserver::detach();
}

template <class Observer, class Hook, class... Arguments>
void LayerHookRelay::pass(Hook Observer::*hook, const Arguments&... arguments)
{
    // The layers look at the shown image, whose lock comes first.
    const ShownImage shown(manager.getMembers().renderView);
    const auto tree = manager.lockTree();
    Observed<Observer>::notify(hook, arguments...);
}

void LayerHookRelay::onShownImageChanged()
{
    pass(&RenderViewObserver::onShownImageChanged);
}

void LayerHookRelay::onRenderingChanged(bool rendering, bool interactive)
{
    pass(&RenderViewObserver::onRenderingChanged, rendering, interactive);
}

void LayerHookRelay::onPostEffectsApplied(bool channelsChanged, bool resultsChanged)
{
    pass(&RenderViewObserver::onPostEffectsApplied, channelsChanged, resultsChanged);
}

void LayerHookRelay::onPostEffectsReset()
{
    pass(&RenderViewObserver::onPostEffectsReset);
}

void LayerHookRelay::onSetupDone(bool sizeChanged, bool channelsChanged)
{
    pass(&RenderImageManagerObserver::onSetupDone, sizeChanged, channelsChanged);
}

void LayerHookRelay::onBeforeResume()
{
    pass(&RenderImageManagerObserver::onBeforeResume);
}

void LayerHookRelay::onLoadFinished(const ImgCacheRef& entry)
{
    pass(&ImgCacheObserver::onLoadFinished, entry);
}

} // namespace kelm
