#include "kelm2/layers/effects/post_effects_update_proc.h"

#include "kelm2/core/core_members.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/core/view/shown_image.h"
#include "kelm2/history/history.h"
#include "kelm2/layers/effects/post_effects_manager.h"

namespace kelm {

void PostEffectsUpdateProc::requestRun()
{
    ++pendingRequests;

    // In this order, so that a wake follows whichever run the abort hits.
    setAbort(1);
    wake();
}

void PostEffectsUpdateProc::setAbort(int abort)
{
    if (abort == 0)
        KELMCImageUpdateProcBase::setAbort(0);
    else if (now() <= abortDeadline.load())
        forceAbort();
}

bool PostEffectsUpdateProc::runPass()
{
    // The display leaves the effects out until the run is over, so it is asked only afterwards.
    if (hasPendingRequests() && runEffects() && !hasPendingRequests())
        members.renderView.redraw();
    return false;
}

bool PostEffectsUpdateProc::runEffects()
{
    const ShownImage image(members.renderView);
    if (!image || !canRun())
        return false;

    const UpdateBracket bracket(members.renderView);
    inRun = true;
    setAbort(0);
    pendingRequests = 0;

    manager.requestPostEffects(*image, this, 0, members.renderView.postEffectsGuard);

    // An aborted run has left half-written channels, and is still owed.
    const bool completed = isAborted() == 0;
    if (completed)
        abortDeadline = now() + kAbortWindow;
    else
        ++pendingRequests;
    inRun = false;
    return completed;
}

bool PostEffectsUpdateProc::canRun() const
{
    return !members.renderView.isRendering() &&
           members.history.getCompareMode() == CompareMode::Off && members.hostListener &&
           manager.getPostEffectsList();
}

} // namespace kelm
