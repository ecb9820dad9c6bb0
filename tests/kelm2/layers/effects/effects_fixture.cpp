/*
 * Plays the host for the effects tests: it owns the fake denoiser and lens effects, runs them on
 * request and computes the colour the view would show. A run always passes through runEffects(),
 * whether the layers ask for it through the RunPostEffects command or a test starts it with
 * runOwnEffects(). Just the first kind is counted, and settle() hands out that count.
 */
#include "tests/kelm2/layers/effects/effects_fixture.h"

#include "kelm2/core/view/shown_image.h"
#include "tests/support/error_assertions.h"

namespace kelm::test {

EffectsTest::EffectsTest()
{
    TUtils::DenoiserPostEffectParams settings;
    settings.active = 1;
    hostDenoiser.set(settings);

    list.insertEffect(0, TUtils::borrowHandle<TUtils::PostEffect>(hostDenoiser));
    list.insertEffect(1, TUtils::borrowHandle<TUtils::PostEffect>(hostLens));
    core.setPostEffectsList(&list);

    listener.handle(HostCommand::RunPostEffects, [this](const HostCall& call) {
        // Counted before the effects run, and executed within the command, so the run is finished
        // when the host call returns.
        ++requestedRuns;
        runEffects(*reinterpret_cast<TUtils::PostEffectsRun*>(call.a), true);
        return 1;
    });
    layers.setDisplayProfile(DisplayProfile::None);
}

void EffectsTest::renderWithEffects()
{
    // The channels are painted before the effects run because these read their input from them.
    beginRender(kWidth, kHeight);
    paint(kAlphaChannel, Color(1));
    paint(kRgbChannel, kRenderColor);
    paint(keyChannel, kKeyColor);
    paint(fillChannel, kFillColor);
    runOwnEffects();
    core.renderFinished();
    settle();
}

void EffectsTest::runOwnEffects(int mode)
{
    TUtils::PostEffectsRun run{.image = core.lockImage(), .threadManager = &pool, .mode = mode};
    runEffects(run, true);
    core.unlockImage();
}

void EffectsTest::runEffects(TUtils::PostEffectsRun& run, bool resultsChanged)
{
    // Comes first because the layers may change the host's records here; the flags tested below
    // are read afterwards.
    core.beforePostEffects(run);
    if (duringRun)
        duringRun(run);

    const auto apply = [&run](TUtils::PostEffect& effect, int source, int destination) {
        EXPECT_OK(effect.apply(*run.image, run.threadManager, run.progress, source, destination,
                               run.applyData));
    };

    // Both effects read the same input: the RGB channel, or the source effect's output if its
    // lowest flag bit is set. The glare is thus not made from the denoised channel.
    int input = kRgbChannel;
    if (sourceEffect().flags() & 1) {
        input = run.image->findChannelByAlias(sourceEffect().channelId());
        apply(sourceEffect(), kRgbChannel, input);
    }
    if (hostDenoiser.get().active)
        apply(hostDenoiser, input, denoisedChannel);
    if (hostLens.get().glareOn)
        apply(hostLens, input, glareChannel);

    core.afterPostEffects(run, false, resultsChanged);
}

int EffectsTest::settle()
{
    effects.getUpdateProc().waitUntilIdle();
    // Reads and clears in one step, so a run counted at the same moment is not lost.
    return requestedRuns.exchange(0);
}

TUtils::Color EffectsTest::shown()
{
    const ShownImage image(members.renderView);
    const int x = image->getWidth() - 1;
    const int y = image->getHeight() - 1;

    // The corrector works on a copy of the last pixel, so the channel keeps the raw render.
    Color pixel = pixelAt(*image, kRgbChannel, x, y);
    const auto corrector = layers.createTreeCorrector(*image, CorrectorScope::WholeTree);
    corrector->begin(0, false, image->getSetupValue());
    corrector->apply(&pixel, nullptr, 1, x, y, 0);
    corrector->end(0);
    return pixel;
}

} // namespace kelm::test
