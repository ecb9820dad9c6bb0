// The frame buffer's side of the post effects that the host runs.
#pragma once

#include "kelm2/layers/effects/apply_data.h"
#include "kelm2/layers/effects/post_effects_observer.h"
#include "kelm2/layers/effects/post_effects_update_proc.h"
#include "kelm2/layers/effects/source_layer_effect.h"

#include <atomic>

namespace TUtils {
class PostEffectsList;
}

namespace kelm {

struct CoreMembers;

/// Puts the source effect at the front of the host's list, prepares the layers for each run of the
/// host's effects and hands them its results, and asks for a run when they need one. Every
/// operation may be called from any thread.
class KELMPostEffectsManager final : public Observed<KELMPostEffectsManagerObserver> {
public:
    /// Starts the update thread.
    explicit KELMPostEffectsManager(CoreMembers& members);
    ~KELMPostEffectsManager() override;

    /// Borrows the host's list, which may be null. The source effect leaves the previous one.
    void setPostEffectsList(TUtils::PostEffectsList* newList);
    TUtils::PostEffectsList* getPostEffectsList() const { return list; }

    /// The host brackets every run of its effects with these two.
    void beforePostEffects(TUtils::PostEffectsRun& run);
    void afterPostEffects(TUtils::PostEffectsRun& run);

    /// Asks for a run on the shown image because of `effect`. Requests that meet give one run.
    void requestUpdate(const TUtils::PostEffect& effect);
    bool hasPendingRequests() const { return updateProc.hasPendingRequests(); }

    /// Whether the effects' channels may be shown: always during a render, and otherwise when no
    /// run is wanted or under way.
    bool isResultStable() const;

    /// Has the host run its effects on `image` now, with `guard` set meanwhile. Returns the
    /// listener's answer, or 0 without a listener.
    int requestPostEffects(TUtils::TNRegionData& image, TUtils::ProgressCallback* progress,
                           int mode, std::atomic<bool>& guard);

    /// Starting and resuming take up the requests that were left.
    void startUpdateThread();
    void stopUpdateThread() { updateProc.stopThread(); }

    /// Aborts the update and returns once none runs; none starts until `resumeUpdates`.
    void pauseUpdates() { updateProc.pause(); }

    /// Answers whether updates were paused.
    bool resumeUpdates();

    PostEffectsUpdateProc& getUpdateProc() { return updateProc; }

private:
    template <class Visit>
    void forEachEffectLayer(Visit visit);

    CoreMembers& members;
    SourceLayerPostEffect sourceEffect;
    KELM2PostEffectsApplyData applyData; ///< For the runs that bring none.
    std::atomic<TUtils::PostEffectsList*> list = nullptr;
    std::atomic<int> runsInProgress = 0;
    PostEffectsUpdateProc updateProc;
};

/// False when the host has marked what the run wrote as stale.
bool isPostEffectResultValid(const TUtils::PostEffectsRun& run);

} // namespace kelm
