/*
 * Refines the locked image in place, one ray per pixel and pass, and idles once all passes are
 * done. `work` returns only on an abort, so this render does not report itself as done. `restart`
 * stops the worker, swaps the scene and starts again from pass 0.
 */
#include "host/render/interactive_render.h"

#include "host/effects/post_effects.h"
#include "host/parallel_for.h"

#include <bit>

namespace host {
namespace {

constexpr unsigned kPasses = 128;
constexpr std::chrono::milliseconds kIdlePeriod(20);

} // namespace

void InteractiveRender::restart(const Scene& newScene)
{
    // The worker reads `scene` and `area`, so it has to be gone before they change.
    stopWorkers();
    scene = newScene;
    paused = false;
    context.core.resizeImage(scene.width, scene.height, &context.channels.list());
    readRegion();
    startWorkers();
}

kelm::ImageSetup InteractiveRender::describeImage() const
{
    kelm::ImageSetup setup = Render::describeImage();
    setup.interactive = 1;
    return setup;
}

void InteractiveRender::work()
{
    unsigned passes = 0;
    while (!isAborted()) {
        if (paused || passes == kPasses) {
            platform::sleepFor(kIdlePeriod);
            continue;
        }

        renderPass(static_cast<int>(passes++));
        // Runs the effects after passes 1, 2, 4 and so on up to 128, which includes the last.
        if (std::has_single_bit(passes))
            context.effects.runOnRenderImage(*this);
        context.core.updateRect({area});
        context.core.setProgressTextAndValue(TUtils::formatString("Pass %u", passes),
                                             static_cast<float>(passes) / kPasses);
    }
}

void InteractiveRender::renderPass(int pass)
{
    // Keeps a running mean: values 3, 6 and 9 with weights 1, 1/2 and 1/3 give 3, 4.5 and 6.
    const float weight = 1 / static_cast<float>(pass + 1);
    parallelFor(context.pool, area.height(), [&](int row) {
        if (TUtils::TNRegionData* image = context.core.lockImage(); image && !isAborted()) {
            const int y = area.y0 + row;
            for (int x = area.x0; x < area.x1; ++x)
                Channels::store(*image, x, y, scene.trace(x, y, pass, 1), weight);
        }
        context.core.unlockImage();
    });
}

} // namespace host
