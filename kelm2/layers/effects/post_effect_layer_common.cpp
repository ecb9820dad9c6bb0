/*
 * Keeps the layer's switch in step with the host's results and remembers what the host has yet to
 * be told. An edit sets dirty and asks for a run, flushSettings pushes before it, and
 * onAfterPostEffects then turns the layer on or off by whether the result is valid. userOff holds
 * the user's wish, while wasOn and switchedOn are reasons to come on without the user.
 */
#include "kelm2/layers/effects/post_effect_layer_common.h"

#include "kelm2/core/api/post_effects_list.h"
#include "kelm2/core/core_members.h"
#include "kelm2/layers/effects/post_effects_manager.h"
#include "kelm2/layers/layer_manager.h"
#include "kelm2/properties/reentry_guard.h"

namespace kelm {

LayerPostEffectCommon::LayerPostEffectCommon(LayerManager& manager, const CharString& name)
    : LayerPostEffectBase(manager, name)
{
    getNameProperty()->setFlag(PROPERTY_DISABLED);
    getBlendModeProperty()->setFlag(PROPERTY_NOT_IN_PANEL);
}

void LayerPostEffectCommon::connectObservers()
{
    // From here on hooks may arrive and reach virtual methods such as refreshFromHost, so the
    // derived object has to be complete.
    RenderViewObserver::attach(getLayerManager().getHookRelay());
    RenderImageManagerObserver::attach(getLayerManager().getHookRelay());
    KELMPostEffectsManagerObserver::attach(getMembers().postEffects);
}

void LayerPostEffectCommon::disconnectObservers()
{
    KELMPostEffectsManagerObserver::detach();
    RenderImageManagerObserver::detach();
    RenderViewObserver::detach();
}

bool LayerPostEffectCommon::isRecomposeOnly(const Property* property) const
{
    // A change of the whole layer may have changed either of the two.
    return !property || property == getEnableProperty() || property == getOpacityProperty();
}

void LayerPostEffectCommon::flushSettings(const TUtils::PostEffectsRun&)
{
    // Cleared before the push, so a change that comes during it is kept for the next run.
    if (dirty.exchange(false))
        pushSettings();
}

std::unique_ptr<LayerColorCorrector>
LayerPostEffectCommon::makeCorrector(const TUtils::TNRegionData& image)
{
    return getMembers().postEffects.isResultStable() ? makeResultCorrector(image) : nullptr;
}

void LayerPostEffectCommon::onAfterPostEffects(const TUtils::PostEffectsRun& run)
{
    // A pending request means that another run will decide, so this result is passed over.
    if (!isHostActive() || getMembers().postEffects.hasPendingRequests())
        return;

    if (isPostEffectResultValid(run)) {
        // Taken in a statement of its own: inside the condition below, a true switchedOn would
        // skip this exchange and leave wasOn set for a later result.
        const bool comesBack = wasOn.exchange(false);
        if ((switchedOn.exchange(false) || comesBack) && !userOff)
            setEnabledQuietly(true);
    } else {
        dirty = true;
        // Set even for a layer that is off; userOff still keeps one that the user has switched off
        // from coming back.
        wasOn = true;
        setEnabledQuietly(false);
    }
    fetchResults(run);
}

void LayerPostEffectCommon::setEnabledQuietly(bool on)
{
    // The guard makes onPropertyChanged return early, so userOff keeps the user's choice.
    const ReentryGuard guard(this);
    setEnabled(on);
}

TUtils::PostEffectsList* LayerPostEffectCommon::getHostList() const
{
    return getMembers().postEffects.getPostEffectsList();
}

bool LayerPostEffectCommon::readHostSettings(TUtils::PostEffectParams& settings) const
{
    const TUtils::PostEffectsList* const list = getHostList();
    return list && list->getParams(settings);
}

bool LayerPostEffectCommon::isLayerProperty(const Property* property) const
{
    return isBaseProperty(property) || property == getEnableProperty() ||
           property == getOpacityProperty() || property == getBlendModeProperty();
}

void LayerPostEffectCommon::followEffectSwitch(bool on)
{
    switchedOn = on;
    if (on) {
        userOff = false;
    } else {
        // Otherwise the next valid result would bring the layer back.
        wasOn = false;
        setEnabledQuietly(false);
    }
}

void LayerPostEffectCommon::requestUpdate()
{
    // Set before the host is looked up, so the settings stay owed even when it has no list or
    // effect yet.
    dirty = true;

    const TUtils::PostEffectsList* const list = getHostList();
    if (const TUtils::PostEffect* effect = list ? list->findEffect(getEffectId()) : nullptr)
        getMembers().postEffects.requestUpdate(*effect);
}

void LayerPostEffectCommon::effectInputChanged(const TUtils::PostEffect& effect)
{
    if (effect.id() == TUtils::kPostEffectSourceLayer && isEnabled()) {
        wasOn = true;
        setEnabledQuietly(false);
    }
}

void LayerPostEffectCommon::onPropertyChanged(Property* property)
{
    if (ReentryGuard::isSet(this))
        return;

    const auto tree = getLayerManager().lockTree();
    // A whole-owner change is a load or a reset, whose "enable" is the user's as well.
    if (!property || property == getEnableProperty()) {
        // Settled before onEdited, which may switch the layer off again by itself. If the lens
        // layer is enabled while its glare is off, "enable" goes back to off but userOff stays
        // false.
        userOff = !isEnabled();
        if (userOff)
            wasOn = false;
    }
    onEdited(property);
}

void LayerPostEffectCommon::onPostEffectsApplied(bool, bool resultsChanged)
{
    if (resultsChanged && isHostActive() && !userOff)
        setEnabledQuietly(true);
}

void LayerPostEffectCommon::onBeforeResume()
{
    refreshFromHost();
    setEnabledQuietly(false);
}

} // namespace kelm
