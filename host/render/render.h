// One render, from the setup of its image to its end.
#pragma once

#include "foundation/progress_callback.h"
#include "foundation/threads/async_task.h"
#include "host/log.h"
#include "host/options.h"
#include "host/render/channels.h"
#include "kelm2/core/api/core.h"

#include <QElapsedTimer>

#include <functional>
#include <memory>

namespace host {

class PostEffects;

/// What every render borrows from the application.
struct RenderContext {
    kelm::TovanKELM2Core& core;
    TUtils::ThreadManager& pool;
    const Options& options;
    const Channels& channels;
    PostEffects& effects;
    Log& log;

    QString scenePath;

    /// Called on a pool thread when a render has nothing left to do, and `end` is due.
    std::function<void()> onDone;
};

/// Driven from the main thread: `begin`, then `end`. It is the log and the abort state that the
/// frame buffer gets for the output file.
class Render : protected TUtils::ProgressCallback {
public:
    Render(const RenderContext& context, const Scene& scene) : context(context), scene(scene) {}

    /// Sets up the image and the output file, and starts the workers. Call `end` also after an
    /// error.
    kelm::ErrorChain begin();

    /// Stops workers that are still running, which counts as an abort, and completes the files.
    kelm::ErrorChain end();

    bool isDone() const { return done; }

protected:
    virtual kelm::ImageSetup describeImage() const;
    virtual kelm::ErrorChain openOutput() = 0;

    /// Makes the pixels, on a pool thread. Returns early once `isAborted`.
    virtual void work() = 0;

    /// Reads the render region into `area`.
    void readRegion();

    void startWorkers();
    void stopWorkers();

    int isAborted() override { return abortState; }
    void setAbort(int abort) override { abortState = abort; }
    void logMessage(int source, int level, const char* format, ...) override;

    const RenderContext& context;
    Scene scene;
    kelm::Rect area; ///< The render region, or the whole image.
    RIRenderRegion region;

private:
    struct Worker : TUtils::AsyncTask<int> {
        explicit Worker(Render& render) : render(render) {}
        int execute(std::int64_t) override;
        Render& render;
    };

    kelm::OutputSettings describeOutput() const;

    std::unique_ptr<Worker> worker;
    std::atomic<int> abortState = 0;
    std::atomic<bool> done = false;
    QElapsedTimer clock;
};

} // namespace host
