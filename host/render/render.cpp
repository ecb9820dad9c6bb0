/*
 * Takes a render through its life around the virtual `describeImage`, `openOutput` and `work`.
 * `begin` reads the region, sets up the core and the output, and starts one worker task, which
 * calls `work` on the pool. `end` stops that task and completes the file. `abortState` carries the
 * stop request to the workers, and `done` records that `work` finished without one.
 */
#include "host/render/render.h"

#include "foundation/text/string_builder.h"

namespace host {
namespace {

constexpr int kAborted = 1;

/// The `reason` of `closeOutputFile` for an image that is worth keeping.
constexpr int kRenderEnded = 0;

} // namespace

kelm::ErrorChain Render::begin()
{
    kelm::TovanKELM2Core& core = context.core;
    clock.start();

    // Comes first, since `describeOutput` and the subclasses use the region and area it sets.
    readRegion();
    const kelm::OutputSettings output = describeOutput();
    core.setOutputSettings(output);
    core.setupImage(describeImage());
    core.setRenderCompleted(false);
    if (auto error = openOutput())
        return error;

    core.setTovanInfo(output.rendererInfo);
    core.resetPostEffectUpdate();
    core.setProgressEnabled(true);
    startWorkers();
    return {};
}

kelm::ErrorChain Render::end()
{
    kelm::TovanKELM2Core& core = context.core;
    // Read before `stopWorkers` clears the pointer. It is null if `openOutput` failed, and then
    // there is no scene info to set and no image to save, but the file is still closed.
    const bool began = worker != nullptr;
    stopWorkers();
    // `stopWorkers` has just set the abort state even for a finished render, so it is put right
    // before the core completes the file.
    setAbort(done ? 0 : kAborted);

    RISceneInfo info;
    info.renderTime = static_cast<std::int32_t>(clock.elapsed());
    info.name = context.scenePath.toStdString();

    // Every step is taken; the first error is the one to report.
    const kelm::ErrorChain results[] = {
        began ? core.setSceneInfo(info) : kelm::ErrorChain(),
        began ? core.saveOutputFile() : kelm::ErrorChain(),
        core.closeOutputFile(!context.options.output.isEmpty(), kRenderEnded),
    };
    core.setRenderCompleted(done);
    core.renderFinished();
    core.setProgressEnabled(false);

    // The braced list ran its calls from top to bottom: scene info, save, close.
    for (const kelm::ErrorChain& error : results) {
        if (error)
            return error;
    }
    return {};
}

kelm::ImageSetup Render::describeImage() const
{
    kelm::ImageSetup setup;
    setup.width = scene.width;
    setup.height = scene.height;
    setup.channelList = &context.channels.list();
    return setup;
}

kelm::OutputSettings Render::describeOutput() const
{
    kelm::OutputSettings output;
    output.region = region;
    output.sceneInfo.name = context.scenePath.toStdString();
    output.extraAttributes = TUtils::formatString("take=%i", scene.take);
    return output;
}

void Render::readRegion()
{
    region = {};
    // Fills `area` with edges, while `region` takes a corner and a size: edges 100, 50, 300, 200
    // become 100, 50, 200, 150. Without a region, `area` is reset to the whole image.
    if (context.core.getRenderRegion(area.x0, area.y0, area.x1, area.y1, scene.width, scene.height))
        region = {RIRenderRegion::kRegion, area.x0, area.y0, area.width(), area.height()};
    else
        area = {0, 0, scene.width, scene.height};
}

void Render::startWorkers()
{
    // Clears the abort left by an earlier `stopWorkers`; otherwise the new worker would quit at
    // once.
    setAbort(0);
    worker = std::make_unique<Worker>(*this);
    context.pool.startThreadProcedure(worker.get(), 0);
}

void Render::stopWorkers()
{
    // Must come before `getResult`, since an interactive render's `work` ends on nothing else.
    setAbort(kAborted);
    if (worker)
        worker->getResult();
    worker.reset();
}

int Render::Worker::execute(std::int64_t)
{
    render.work();
    if (!render.isAborted()) {
        // Set before `onDone`, whose receiver checks `isDone` before it ends the render.
        render.done = true;
        render.context.onDone();
    }
    return 0;
}

void Render::logMessage(int /*source*/, int level, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    // Lower levels are more serious, and those above `kLogInfo` are dropped. Only one branch runs,
    // so the argument list is read just once.
    if (level <= TUtils::kLogError)
        context.log.addError(TUtils::StringBuilder().appendv(format, arguments).ptr());
    else if (level <= TUtils::kLogInfo)
        context.log.add(TUtils::StringBuilder().appendv(format, arguments).ptr());
    va_end(arguments);
}

} // namespace host
