// "KELMC_PostEffectsUpdate_Thread", which has the host run its post effects on the shown image.
#pragma once

#include "kelm2/core/display/update_proc_base.h"

#include <algorithm>

namespace kelm {

struct CoreMembers;
class KELMPostEffectsManager;

/// Requests stay pending while no run can be made: during a render, in compare mode, and without
/// an image, a list of effects or a listener.
class PostEffectsUpdateProc final : public KELMCImageUpdateProcBase {
public:
    PostEffectsUpdateProc(KELMPostEffectsManager& manager, CoreMembers& members)
        : manager(manager), members(members)
    {}

    ~PostEffectsUpdateProc() override { stopThread(); }

    const char* getName() override { return "KELMC_PostEffectsUpdate_Thread"; }

    /// Leads to one more run, and aborts the present one as `setAbort` does.
    void requestRun();

    bool hasPendingRequests() const { return pendingRequests > 0; }
    void dropPendingRequests() { pendingRequests = 0; }

    /// The requests that the next run serves.
    WorkerBacklog getBacklog() const override
    {
        return {.queued = static_cast<std::size_t>(std::max(pendingRequests.load(), 0))};
    }

    /// Whether the thread neither owes a run nor is making one.
    bool isSettled() const { return !hasPendingRequests() && !inRun; }

    /// Here the abort window opens when a run ends: under a stream of requests the user sees one
    /// result, the runs of the next moments give way, and then one is left to finish.
    void setAbort(int abort) override;

private:
    bool runPass() override;

    /// False when no run could be made, or when it was aborted.
    bool runEffects();
    bool canRun() const;

    KELMPostEffectsManager& manager;
    CoreMembers& members;
    std::atomic<int> pendingRequests = 0;
    std::atomic<bool> inRun = false;
    std::atomic<std::chrono::steady_clock::time_point> abortDeadline{};
};

} // namespace kelm
