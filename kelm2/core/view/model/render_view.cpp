// The render view's life, its links to the other managers, and its background work.
#include "kelm2/core/view/render_view.h"

#include "foundation/json/json.h"
#include "kelm2/core/analysis/image_analysis_manager.h"
#include "kelm2/core/cache/img_cache_manager.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/display/image_cache_update_proc.h"
#include "kelm2/core/display/slot_renderer.h"
#include "kelm2/core/preferences/user_preferences.h"
#include "kelm2/core/render/render_image_manager.h"
#include "kelm2/core/view/content/pixel_probe.h"
#include "kelm2/core/view/content/view_content.h"
#include "kelm2/core/view/regions_gen_manager.h"
#include "kelm2/history/history.h"
#include "kelm2/layers/effects/post_effect_layer_base.h"
#include "kelm2/layers/effects/post_effects_manager.h"
#include "kelm2/layers/layer_manager.h"

namespace kelm {

namespace {

// Decides whether a changed layer property calls for a redraw. Base properties do not; for a post
// effect only the recompose-only ones do, and for other layers all the rest. The kind is tested
// before the cast, which relies on every layer of kind PostEffect deriving from
// LayerPostEffectBase.
bool changesDisplay(const Layer& layer, const Property* property)
{
    if (layer.isBaseProperty(property))
        return false;
    return layer.getKind() != LayerKind::PostEffect ||
           static_cast<const LayerPostEffectBase&>(layer).isRecomposeOnly(property);
}

} // namespace

/// Passes on to the view what the other managers tell it, for as long as it lives.
class RenderView::Links final : private HistoryObserver,
                                private ImgCacheObserver,
                                private LayerObserver,
                                private RenderImageManagerObserver,
                                private RegionsGenManagerObserver {
public:
    explicit Links(RenderView& view)
        : view(view),
          preferenceLink(view, view.members.userPreferences),
          layerPropertyLink(view, view.members.layerManager)
    {
        HistoryObserver::attach(view.members.history);
        ImgCacheObserver::attach(view.members.imgCache);
        LayerObserver::attach(view.members.layerManager);
        RenderImageManagerObserver::attach(view.members.renderImage);
        RegionsGenManagerObserver::attach(view.members.regionsGen);
    }

    // Detaching here, and not in the base destructors, ends the calls while the overrides and
    // `view` still exist. The two property links detach after this body, when the members are
    // destroyed.
    ~Links() override
    {
        RegionsGenManagerObserver::detach();
        RenderImageManagerObserver::detach();
        LayerObserver::detach();
        ImgCacheObserver::detach();
        HistoryObserver::detach();
    }

private:
    // Two managers report property changes, and a class cannot have the same direct base twice, so
    // each gets a link object of its own.
    class PropertyLink final : private PropertyObserver {
    public:
        PropertyLink(RenderView& view, PropertyOwnerManager& manager) : view(view)
        {
            attach(manager);
        }

        ~PropertyLink() override { detach(); }

    private:
        void onPropertyChangedLate(PropertyOwner* owner, Property* property) override
        {
            view.onOtherPropertyChanged(owner, property);
        }

        RenderView& view;
    };

    void onCompareModeChanged(CompareMode, CompareMode) override { view.onCompareModeChanged(); }
    void onCompareSlotChanged(int slot, int, int newId) override
    {
        view.onCompareSlotChanged(slot, newId);
    }

    void onLoadFinished(const ImgCacheRef& entry) override { view.onCacheImageLoaded(entry); }

    void layerCreated(Layer*) override { view.redraw(); }
    void afterLayersDelete() override { view.redraw(); }
    void layerMoved(Layer*, Layer*, Layer*) override { view.redraw(); }
    void layerTreeReloaded() override { view.redraw(); }

    // The pause that begins here is ended by onBeforeOpenOutput or by an updated rectangle,
    // whichever comes first.
    void onBeforeSetup() override { view.pauseUpdates(); }
    void onSetupDone(bool, bool) override { view.onSetupDone(); }
    void onRectUpdated(const RegionRecord& record) override { view.onRectUpdated(record); }
    void onBeforeOpenOutput() override { view.resumeUpdates(); }

    // Unlike an updated rectangle, a finished region neither ends a pause nor refreshes the pixel
    // info.
    void onRegionFinished(const RegionRecord& record) override
    {
        view.updateProc->addDirtyRect(record.rect);
    }

    RenderView& view;
    PropertyLink preferenceLink;
    PropertyLink layerPropertyLink;
};

RenderView::RenderView(CoreMembers& members)
    : RenderViewSettings(members.sceneProperties),
      members(members),
      content(std::make_unique<ViewContent>()),
      pixelProbe(std::make_unique<PixelProbe>(*this)),
      updateProc(std::make_unique<ImageCacheUpdateProc>(members, *this))
{
    // Started in the body, when all members are built, because the update object has a reference
    // to this view. The other managers are not observed until connectObservers is called.
    updateProc->startThread(members.threadManager);
}

RenderView::~RenderView()
{
    // The links go first, so that no manager can call into the view while its update thread is
    // being stopped. The thread in turn must end before the members are destroyed.
    disconnectObservers();
    updateProc->stopThread();
}

void RenderView::connectObservers()
{
    links = std::make_unique<Links>(*this);
}

void RenderView::disconnectObservers()
{
    links.reset();
}

void RenderView::enableUpdateThreads(bool on)
{
    if (on) {
        // The full update is requested only if startThread answers true, while the other two are
        // started in either case.
        if (updateProc->startThread(members.threadManager))
            updateProc->requestFullUpdate();
        members.postEffects.startUpdateThread();
        members.imageAnalysis.start();
    } else {
        updateProc->stopThread();
        members.postEffects.stopUpdateThread();
        members.imageAnalysis.stop();
    }
}

void RenderView::pauseUpdates()
{
    updateProc->pause();
    members.postEffects.pauseUpdates();
    members.imageAnalysis.pause(true);
}

void RenderView::resumeUpdates()
{
    updateProc->resume();
    members.postEffects.resumeUpdates();
}

void RenderView::beginUpdate()
{
    // Pairs may be nested, and only the outermost one is announced: begin, begin, end, end sends
    // one start and one end. Each begin therefore needs its end, or the observers never hear that
    // the update is over.
    if (updateNesting++ == 0)
        notify(&RenderViewObserver::onUpdateStarted);
}

void RenderView::endUpdate()
{
    if (--updateNesting == 0)
        notify(&RenderViewObserver::onUpdateEnded);
}

void RenderView::redraw()
{
    // A redraw can follow a change of the correctors, which alters the reported colour only when
    // corrected colours are asked for.
    if (pixelInfoCorrectedColors->getValue())
        refreshPixelInfo();
    updateProc->requestFullUpdate();
    notify(&RenderViewObserver::onRedrawNeeded, true, Rect{});
}

void RenderView::setBackgroundColor(TUtils::RGB24 color)
{
    updateProc->setBackgroundColor(color);
}

void RenderView::afterPostEffects(bool channelsChanged, bool resultsChanged)
{
    // While the guard is set, the channel list is still rebuilt when channels changed, but
    // observers are not told about the post effects and refreshChannels is not run.
    if (postEffectsGuard) {
        if (channelsChanged)
            rebuildChannelList();
        return;
    }

    // The observers hear of the results before the channels are refreshed.
    notify(&RenderViewObserver::onPostEffectsApplied, channelsChanged, resultsChanged);
    if (channelsChanged)
        refreshChannels();
}

void RenderView::resetPostEffectUpdate()
{
    notify(&RenderViewObserver::onPostEffectsReset);
}

void RenderView::onRectUpdated(const RegionRecord& record)
{
    if (pixelProbe->watches(record.rect))
        refreshPixelInfo();
    // The first rectangle after a setup can end the pause, and it does so before the area is
    // queued. Since this runs for each rectangle, resuming must also work when nothing is paused.
    resumeUpdates();
    updateProc->addDirtyRect(record.rect);
}

void RenderView::onPropertyChanged(Property* property)
{
    // A null property names no particular setting and is treated as a change of the picture. The
    // branches below exclude each other, so switching the region or alpha goes to its own handler
    // and not through this redraw.
    const bool changesPicture = !property || property == viewRed || property == viewGreen ||
                                property == viewBlue || property == viewMono ||
                                property == colorClampMode || property == colorClampOn;
    if (changesPicture)
        redraw();
    else if (property == enableRenderRegion)
        onRenderRegionSwitched();
    else if (property == viewAlpha)
        onAlphaSwitched();
    else if (property == pixelInfoCorrectedColors)
        refreshPixelInfo();
}

void RenderView::onOtherPropertyChanged(PropertyOwner* owner, Property* property)
{
    const RenderViewProperties& preferences = members.userPreferences.renderView;
    // A null property from the preferences may include the fit mode, so it also leads to a new
    // layout.
    if (owner == &preferences && (!property || property == preferences.compareFitMode))
        layoutCompareSlots();

    // The cast gives null for an owner that is not a layer, which ends the matter for the
    // preferences.
    const auto* layer = dynamic_cast<const Layer*>(owner);
    if (layer && changesDisplay(*layer, property))
        redraw();
}

void RenderView::renderSlot(RGB24Image& output, Rect& area, const Rect& clip,
                            const ViewState* state, int slot, TUtils::ProgressCallback* progress)
{
    // Cleared before the checks, so a refused request leaves a cleared image and not an old
    // picture.
    output.clear();
    // Slot 0 is accepted even when nothing is compared; the count itself is the last valid slot.
    if (clip.isEmpty() || slot < 0 || slot > getShownSlotCount())
        return;

    const SlotRenderer renderer(*this, slot, state ? *state : getViewRect());
    // An empty `area` is filled in with the part of the clip that the slot covers, and so tells
    // the caller what was rendered. One that is not empty is used as given, without being cut to
    // the clip.
    if (area.isEmpty())
        area = intersect(clip, renderer.getCoveredRect());
    renderer.render(output, area, progress);
}

void RenderView::setPixelInfoPosition(NormPoint cursor)
{
    pixelProbe->setCursor(cursor);
    refreshPixelInfo();
}

void RenderView::setLockedPosition(NormPoint point)
{
    pixelProbe->setLockedPoint(point);
    // `refresh` reads the locked point only while it is locked, so moving it at other times
    // changes no report.
    if (isPixelInfoLocked())
        refreshPixelInfo();
}

void RenderView::refreshPixelInfo()
{
    pixelProbe->refresh();
}

} // namespace kelm
