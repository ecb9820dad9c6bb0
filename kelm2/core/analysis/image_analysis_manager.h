// Shows listeners the pixels of the shown image as they enter each layer.
#pragma once

#include "foundation/observed.h"
#include "kelm2/core/display/update_proc_base.h"
#include "kelm2/core/view/render_view_observer.h"

#include <mutex>
#include <vector>

namespace TUtils {
struct Color;
}

namespace kelm {

struct CoreMembers;
class Layer;

/// A listener gets a whole analysis or none of it: one that joins meanwhile waits for the next.
class ImageAnalysisObserver : public BaseObserver<ImageAnalysisObserver> {
public:
    /// On the analysis thread.
    virtual void onAnalysisBegin(int width, int height) = 0;

    /// `count` pixels of row `y`, from column `x`, are about to enter `layer`. Comes on as many as
    /// `getWorkerCount` pool threads at once. Only compare `layer`: it may have been deleted.
    virtual void onAnalysisLayer(const Layer* layer, const TUtils::Color* pixels,
                                 const TUtils::Color* alpha, int count, int x, int y,
                                 int context) = 0;

    /// On the analysis thread. `complete` is false when the analysis was cancelled.
    virtual void onAnalysisEnd(bool complete) = 0;
};

/// Runs the layer tree over the whole RGB channel whenever the shown image or the tree changes, as
/// long as somebody listens and no render runs. Every operation may be called from any thread.
class ImageAnalysisManager final : public Observed<ImageAnalysisObserver>,
                                   private KELMCImageUpdateProcBase,
                                   private RenderViewObserver {
public:
    enum class State { NotStarted, Idle, Analysing, Cancelled };

    explicit ImageAnalysisManager(CoreMembers& members);
    ~ImageAnalysisManager() override;

    /// Begins and ends listening to the render view.
    void attach();
    void detach();

    /// Joining requests an analysis, and leaving cancels the running one.
    void addObserver(ImageAnalysisObserver* observer) override;
    void removeObserver(ImageAnalysisObserver* observer) override;

    /// Cancels the running analysis in favour of a new one. Nothing without a listener.
    void requestAnalysis();

    void start();
    void stop();

    /// Cancels the running analysis. With `wait` it also waits for its end, and lets no other begin
    /// until a render has ended.
    void pause(bool wait);

    using KELMCImageUpdateProcBase::isIdle;
    using KELMCImageUpdateProcBase::waitUntilIdle;

    State getState();

    /// The number of threads that run an analysis; it leaves one processor to the display.
    int getWorkerCount() const { return workerCount; }

private:
    class LayersTreeWithBeforeApplyMT;

    const char* getName() override { return "ImageAnalysisThread"; }
    bool runPass() override;

    void onShownImageChanged() override;
    void onRedrawNeeded(bool whole, const Rect& area) override;
    void onRenderingChanged(bool rendering, bool interactive) override;

    void announceBegin(int width, int height);
    void announceEnd(bool complete);
    bool takesPart(const ImageAnalysisObserver& observer) const;

    CoreMembers& members;
    const int workerCount;

    mutable std::mutex participantLock;                     ///< A leaf.
    std::vector<const ImageAnalysisObserver*> participants; ///< Who got this analysis's begin.
};

} // namespace kelm
