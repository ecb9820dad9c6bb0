/*
 * Owns the one current render and replaces it on request. Each start first ends the previous
 * render, then prepares the shared scene, which the new render copies. All endings pass through
 * `finish`, which reports to `onEnded`. Changes to an interactive render go through `refresh`,
 * which gathers them into one delayed restart.
 */
#include "host/render/render_control.h"

#include "host/render/bucket_render.h"

#include <QTimer>

namespace host {
namespace {

constexpr std::chrono::milliseconds kRefreshDelay(50);

} // namespace

RenderControl::RenderControl(RenderContext renderContext, Scene& scene,
                             std::function<void(const kelm::ErrorChain&)> onEnded)
    : context(std::move(renderContext)),
      scene(scene),
      onEnded(std::move(onEnded)),
      pickedObject(scene.selectedObject)
{
    // By the time that this arrives, another render may have replaced the one that was done.
    context.onDone = [this] {
        // `onDone` runs inside the worker's own task. Ending the render there would make the task
        // wait for itself, so the call is queued to this object's thread.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (render && render->isDone())
                    stop();
            },
            Qt::QueuedConnection);
    };
}

void RenderControl::startBuckets()
{
    // The old render has to release the core before `prepareScene` and `begin` set it up again.
    stop();
    scene.take = takes++;
    start(std::make_unique<BucketRender>(context, prepareScene(context.options.size, false)));
}

void RenderControl::startInteractive()
{
    stop();
    interactiveSize = context.options.size;
    start(std::make_unique<InteractiveRender>(context, prepareScene(interactiveSize, true)));
}

void RenderControl::start(std::unique_ptr<Render> next)
{
    render = std::move(next);
    // `finish` calls `end`, which is due even when `begin` has failed.
    if (const auto error = render->begin())
        finish(error);
}

void RenderControl::stop()
{
    if (render)
        finish({});
}

void RenderControl::finish(const kelm::ErrorChain& earlierError)
{
    // Moved out first, so `render` is already null while `onEnded` runs and a `stop` from there
    // does nothing.
    const auto ended = std::move(render);
    const kelm::ErrorChain error = ended->end();
    onEnded(earlierError ? earlierError : error);
}

void RenderControl::refresh()
{
    // Requests made while one is queued are absorbed, and the delay counts from the first. Calls
    // at 0, 20 and 40 ms lead to one restart at about 50 ms, with the settings of that moment.
    if (std::exchange(refreshQueued, true))
        return;

    QTimer::singleShot(kRefreshDelay, this, [this] {
        refreshQueued = false;
        // Asked again here, because the interactive render may have ended during the delay.
        if (InteractiveRender* interactive = getInteractive())
            interactive->restart(prepareScene(interactiveSize, true));
    });
}

void RenderControl::fitToView()
{
    if (getInteractive() &&
        context.core.getViewSize(interactiveSize.rwidth(), interactiveSize.rheight()))
        refresh();
}

void RenderControl::togglePause()
{
    if (InteractiveRender* interactive = getInteractive())
        interactive->togglePause();
}

void RenderControl::selectObjectAt(int x, int y)
{
    // Traces a copy with beauty shading, so that the scene itself keeps its debug shading.
    Scene whole = scene;
    whole.shading = Shading::Beauty;
    pickedObject = whole.trace(x, y, 0, 1).objectId;
    context.log.add(QStringLiteral("Selected object %1").arg(pickedObject));
    refresh();
}

InteractiveRender* RenderControl::getInteractive() const
{
    // Gives null for a bucket render and also when there is no render.
    return dynamic_cast<InteractiveRender*>(render.get());
}

const Scene& RenderControl::prepareScene(QSize size, bool interactive)
{
    context.core.applyTestResolution(size.width(), size.height(), scene.width, scene.height);
    // Keeps a scaled-down side from reaching 0, which would leave an image without pixels.
    scene.width = std::max(scene.width, 1);
    scene.height = std::max(scene.height, 1);

    int mode = 0;
    bool debugShading = false;
    bool selectionLocked = false;
    context.core.getDebugShading(mode, debugShading, selectionLocked);
    // Debug shading applies to interactive renders only.
    scene.shading = interactive && debugShading ? static_cast<Shading>(mode) : Shading::Beauty;
    // While the selection is locked the scene keeps its object. A pick made meanwhile stays in
    // `pickedObject` and takes effect at the first preparation after unlocking.
    if (!selectionLocked)
        scene.selectedObject = pickedObject;
    return scene;
}

} // namespace host
