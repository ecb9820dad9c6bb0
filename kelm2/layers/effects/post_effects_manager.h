// The frame buffer's side of the post effects that the host runs.
#pragma once

#include <atomic>

namespace TUtils {
class PostEffectsList;
struct PostEffectsRun;
} // namespace TUtils

namespace kelm {

struct CoreMembers;

/// No layer asks for a run of the host's effects, so there is nothing to prepare, take or update.
class KELMPostEffectsManager {
public:
    explicit KELMPostEffectsManager(CoreMembers& /*members*/) {}

    /// Borrows the host's list, which may be null.
    void setPostEffectsList(TUtils::PostEffectsList* newList) { list = newList; }
    TUtils::PostEffectsList* getPostEffectsList() const { return list; }

    /// The host brackets every run of its effects with these two.
    void beforePostEffects(TUtils::PostEffectsRun& /*run*/) {}
    void afterPostEffects(TUtils::PostEffectsRun& /*run*/) {}

    void startUpdateThread() {}
    void stopUpdateThread() {}

    /// Returns once no update runs; none starts until `resumeUpdates`.
    void pauseUpdates() { paused = true; }

    /// Answers whether updates were paused.
    bool resumeUpdates() { return paused.exchange(false); }

private:
    std::atomic<TUtils::PostEffectsList*> list = nullptr;
    std::atomic<bool> paused = false;
};

} // namespace kelm
