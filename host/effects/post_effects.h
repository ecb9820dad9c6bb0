// The host's list of post effects, and the running of it.
#pragma once

#include "host/log.h"
#include "kelm2/core/api/core.h"
#include "kelm2/core/api/post_effects_list.h"

#include <mutex>

namespace host {

/// Must outlive the core that it is lent to.
class PostEffects {
public:
    PostEffects(TUtils::ThreadManager& pool, Log& log);

    void lendTo(kelm::TovanKELM2Core& borrower);

    /// Serves the frame buffer's request, on the calling thread.
    void run(TUtils::PostEffectsRun& request) { run(request, false); }

    /// The host's own run, for new pixels.
    void runOnRenderImage(TUtils::ProgressCallback& progress);

private:
    void run(TUtils::PostEffectsRun& request, bool newPixels);

    TUtils::ThreadManager& pool;
    Log& log;
    kelm::TovanKELM2Core* core = nullptr;
    TUtils::PostEffectsList list;
    std::mutex oneRunAtATime;
};

} // namespace host
