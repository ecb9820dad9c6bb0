// How a post-effect layer follows the host: its switch, and the settings that it owes the host.
#pragma once

#include "kelm2/core/render/render_image_observer.h"
#include "kelm2/core/view/render_view_observer.h"
#include "kelm2/layers/effects/post_effect_layer_base.h"
#include "kelm2/layers/effects/post_effects_observer.h"

#include <atomic>

namespace TUtils {
class PostEffectsList;
}

namespace kelm {

/// "enable" goes off when the effect's result becomes stale, and on again when a valid one arrives
/// for a layer that was on or whose effect the user has switched on. A layer that the user has
/// switched off stays off until the user switches it or its effect on.
///
/// The hooks and the calls around a run all come under the layer manager's lock, and a change of a
/// property takes it.
class LayerPostEffectCommon : public LayerPostEffectBase,
                              protected RenderViewObserver,
                              protected RenderImageManagerObserver,
                              protected KELMPostEffectsManagerObserver {
public:
    bool isSingleInstance() const final { return true; }
    bool isRecomposeOnly(const Property* property) const override;
    void flushSettings(const TUtils::PostEffectsRun& run) override;

    /// Null while the host's channels are not fit to be shown.
    std::unique_ptr<LayerColorCorrector> makeCorrector(const TUtils::TNRegionData& image) override;

    /// The host has the settings and the results of the previewed tree.
    void onTreeRestored() final { requestUpdate(); }

    virtual int getEffectId() const = 0;

    /// Whether the host runs the effect, by the settings that were last read or written.
    bool isHostActive() const { return hostActive; }

    void onAfterPostEffects(const TUtils::PostEffectsRun& run);

    /// Sets "enable" as the layer's own doing, which asks for no run.
    void setEnabledQuietly(bool on);

    /// The user's switch: on also while the layer is off by its own doing, since it comes on
    /// again when a result arrives.
    bool isEnabledAsSaved() const final { return !userOff; }

protected:
    LayerPostEffectCommon(LayerManager& manager, const CharString& name);

    /// The last step of the most derived constructor, and the first of its destructor.
    void connectObservers();
    void disconnectObservers();

    /// Somebody other than the layer has changed `property`; null stands for all of them.
    virtual void onEdited(Property* property) = 0;

    virtual std::unique_ptr<LayerColorCorrector>
    makeResultCorrector(const TUtils::TNRegionData& image) const = 0;

    virtual void refreshFromHost() {}
    virtual void pushSettings() = 0;
    virtual void fetchResults(const TUtils::PostEffectsRun& /*run*/) {}

    /// Null until the host has lent one.
    TUtils::PostEffectsList* getHostList() const;

    /// Has the host's effect fill `settings`. False when the host lacks the effect.
    bool readHostSettings(TUtils::PostEffectParams& settings) const;

    /// Whether `property` is one of those that every blending layer has.
    bool isLayerProperty(const Property* property) const;

    /// The user has switched the effect itself on or off. On, the layer comes on with its first
    /// result, even one that the user had switched off; off, it waits for no result.
    void followEffectSwitch(bool on);

    /// Marks the settings as changed, and asks for a run if the host has the effect.
    void requestUpdate();

    void effectInputChanged(const TUtils::PostEffect& effect) override;

    std::atomic<bool> dirty = false; ///< The settings have changed since the last push.
    std::atomic<bool> hostActive = false;

private:
    void onPropertyChanged(Property* property) final;
    void onPostEffectsApplied(bool channelsChanged, bool resultsChanged) final;
    void onPostEffectsReset() final { setEnabledQuietly(false); }
    void onBeforeResume() final;

    std::atomic<bool> wasOn = false;      ///< The layer was on when its result went stale.
    std::atomic<bool> switchedOn = false; ///< The user waits for the effect's first result.
    std::atomic<bool> userOff = false;    ///< The user has switched "enable" off.
};

} // namespace kelm
