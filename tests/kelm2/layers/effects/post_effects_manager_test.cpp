/*
 * Drives the post effects manager through a host list with a fake denoiser and a fake lens, and
 * checks when it asks for runs, what image it gives them and what is shown afterwards. A test
 * renders once, changes a layer or calls `request()`, and then waits in `settle()`, which also
 * counts the runs asked for since the call before. That count restarts with each call, so an extra
 * `settle()` in a test changes what the next one returns. The fake denoiser halves its source, so
 * a halved colour in `shown()` means that the denoised channel is on display. `duringRun` lets a
 * test act in the middle of a run, and is set while the system is quiet.
 */
#include "kelm2/core/api/resume_settings.h"
#include "kelm2/core/display/display_image.h"
#include "kelm2/core/display/image_cache_update_proc.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/history/history.h"
#include "tests/kelm2/layers/effects/effects_fixture.h"
#include "tests/support/error_assertions.h"
#include "tests/support/temp_folder.h"

#include <thread>

namespace kelm::test {
namespace {

using namespace std::chrono_literals;
using TUtils::PostEffectsRun;

/// Keeps the red byte of the middle of the last display image.
class Screen : public RenderViewObserver {
public:
    explicit Screen(RenderView& view) : view(view)
    {
        attach(view);
        view.setViewSize(EffectsTest::kWidth, EffectsTest::kHeight);
    }

    // Detaches while `red` and the override still exist; the base class destructor would run after
    // both are gone.
    ~Screen() override { detach(); }

    int getRed()
    {
        // An image may still be in the making when the effects are done, and without the wait the
        // byte of the image before it could be returned.
        view.getUpdateProc().waitUntilIdle();
        return red;
    }

private:
    void onDisplayImageReady(const DisplayImage& shown, const ViewState&) override
    {
        if (shown.image.getPixelCount() > 0)
            red = shown.image.getPixels()[shown.image.getPixelCount() / 2].r;
    }

    RenderView& view;
    // -1 is no byte value, so a test can tell that no image with pixels has arrived.
    std::atomic<int> red = -1;
};

class PostEffectsManager : public EffectsTest {
public:
    void request() { effects.requestUpdate(hostLens); }

    // The ids in list order without a separator: "201" is the manager's own effect 2, followed by
    // the host's 0 and 1.
    std::string listedIds()
    {
        std::string ids;
        for (const auto& entry : list.getEntries())
            ids += std::to_string(entry.effect->id());
        return ids;
    }

    // The tree owns the new layer, so the reference is good for as long as the layer stays in it.
    FakeLayer& addToComposite(FakeLayer::Effect effect)
    {
        const auto tree = layers.lockTree();
        return static_cast<FakeLayer&>(composite().appendChild(
            std::make_unique<FakeLayer>(layers, "", LayerKind::ColorCorrection, effect)));
    }

    /// Between the source folder and the post effects.
    FakeLayer& addAboveSourceFolder(FakeLayer::Effect effect)
    {
        // One lock covers both the search for the folder's index and the insertion, so the
        // position cannot shift in between.
        const auto tree = layers.lockTree();
        Layer& parent = *sourceFolder().getParent();
        return static_cast<FakeLayer&>(parent.insertChildAt(
            std::make_unique<FakeLayer>(layers, "", LayerKind::ColorCorrection, effect),
            parent.indexOfChild(&sourceFolder()) + 1));
    }
};

TEST_F(PostEffectsManager, LendsItsEffectToTheHostsListOnce)
{
    core.setPostEffectsList(&list);
    EXPECT_EQ(listedIds(), "201");

    auto& entry = list.getEntries()[0];
    EXPECT_STREQ(entry.effect->name(), "KELM2Composite");
    // A count of 0 means that the list's pointer shares no ownership. The effect therefore has to
    // leave the list before the core dies, which the end of the test checks.
    EXPECT_EQ(entry.effect.use_count(), 0) << "borrowed";
    EXPECT_EQ(entry.channelCallback->flags(), 0x4005);
    EXPECT_FALSE(entry.takeRunFlag());

    renderWithEffects();
    sourceFolder().setSourceType(SourceType::Composite);
    settle();
    EXPECT_TRUE(entry.takeRunFlag());

    // The fixture's destructor calls this again. `entry` must not be used from here on, as its
    // element leaves the list.
    deleteCore();
    EXPECT_EQ(listedIds(), "01");
}

TEST_F(PostEffectsManager, CollapsesRequestsIntoOneRun)
{
    renderWithEffects();

    // While updates are paused the ten requests start nothing, but they do mark the result as out
    // of date, so the plain render is shown instead of the halved one.
    effects.pauseUpdates();
    for (int i = 0; i < 10; ++i)
        request();
    EXPECT_FALSE(effects.isResultStable());
    EXPECT_TRUE(isNear(shown(), kRenderColor)) << "the denoised channel is out of date";
    EXPECT_TRUE(effects.resumeUpdates());
    EXPECT_EQ(settle(), 1);

    // Three requests from within the first run add up to one more run, which makes two. `first`
    // stops the second run from asking again, or the runs would never end.
    duringRun = [this, first = true](PostEffectsRun&) mutable {
        for (int i = 0; first && i < 3; ++i)
            request();
        first = false;
    };
    request();
    EXPECT_EQ(settle(), 2);
    EXPECT_TRUE(effects.isResultStable());
}

TEST_F(PostEffectsManager, ARequestAbortsOnlyARunSoonAfterThePreviousOne)
{
    // The update proc keeps the clock function after the test body has ended, so the time is held
    // by a shared pointer. It is atomic because other threads may read it.
    const auto time = std::make_shared<std::atomic<std::chrono::milliseconds>>(1h);
    effects.getUpdateProc().setClock(
        [time] { return std::chrono::steady_clock::time_point(time->load()); });
    renderWithEffects();
    request();
    settle();

    // The limit is inclusive: a run that starts 200 ms after the previous one is aborted by a new
    // request, and one that starts after 201 ms is left to finish. Both cases end with two runs,
    // as the request made inside the first is still served.
    for (const auto& [pause, aborts] : {std::pair{200ms, true}, {201ms, false}}) {
        std::optional<bool> aborted;
        // `aborted` is filled by the first run of the round alone; the second finds it set and
        // makes no request of its own.
        duringRun = [&](PostEffectsRun& run) {
            if (!aborted) {
                request();
                aborted = run.progress->isAborted() != 0;
            }
        };
        *time = time->load() + pause;
        request();
        EXPECT_EQ(settle(), 2);
        EXPECT_EQ(aborted, aborts) << pause.count();
    }
}

TEST_F(PostEffectsManager, AsksForNoRunWhileNoneCanBeMade)
{
    renderWithEffects();

    core.setListener(nullptr);
    request();
    EXPECT_EQ(settle(), 0);

    core.setListener(&listener);
    // The pause holds runs back while the compare mode changes. The count below covers both the
    // resume and the request after it.
    effects.pauseUpdates();
    members.history.setCompareMode(CompareMode::Horizontal);
    effects.resumeUpdates();
    request();
    EXPECT_EQ(settle(), 0);

    beginRender(kWidth, kHeight);
    paint(kRgbChannel, Color(1));
    request();
    EXPECT_EQ(settle(), 0);
    // A request that waits for the end of a render does not make the result count as unstable.
    EXPECT_TRUE(effects.isResultStable());

    core.renderFinished();
    EXPECT_EQ(settle(), 1) << "the request was only put off";
}

TEST_F(PostEffectsManager, GoesQuietWithTheResultOnScreen)
{
    Screen screen(members.renderView);
    renderWithEffects();
    // 0.3 × 255 is 76.5, cut to 76. Below, Key at 2 gives 0.5 × 2 + 0.1 = 1.1 and, halved, 140;
    // Key at 3 gives 1.6 and 204.
    EXPECT_EQ(screen.getRed(), 76) << "0.6 / 2";

    sourceFolder().setSourceType(SourceType::Sorvel);
    set(sorvel(), "svElem_mult_Key", 2.0f);
    settle();
    EXPECT_EQ(screen.getRed(), 140) << "1.1 / 2";

    // A change made while the threads are off must not get lost: turning them on again leads to
    // one run.
    core.enableUpdateThreads(false);
    set(sorvel(), "svElem_mult_Key", 3.0f);
    core.enableUpdateThreads(true);
    EXPECT_EQ(settle(), 1);
    EXPECT_EQ(screen.getRed(), 204) << "1.6 / 2";
    // Putting the result on screen must not itself ask for another run, or the system would never
    // come to rest.
    EXPECT_EQ(settle(), 0);
}

TEST_F(PostEffectsManager, HandsTheHostTheSourceImage)
{
    renderWithEffects();
    std::string seen;
    duringRun = [&](PostEffectsRun&) {
        seen = std::to_string(sourceEffect().flags()) + " " +
               std::to_string(sourceEffect().channelId());
    };

    sourceFolder().setSourceType(SourceType::Sorvel);
    set(sorvel(), "svElem_on_Key", false);
    settle();
    EXPECT_EQ(seen, "15 178");
    // The last pixel shows that the mix was written to the end of the image. With Key off, Fill
    // alone is left.
    EXPECT_EQ(readPixel(sorvelChannel, kWidth - 1, kHeight - 1), kFillColor);
    EXPECT_TRUE(isNear(shown(), kFillColor * 0.5f));

    sourceFolder().setSourceType(SourceType::Rgb);
    settle();
    EXPECT_EQ(seen, "0 1000");
    EXPECT_TRUE(isNear(shown(), kRenderColor * 0.5f));

    FakeLayer& brighter = addToComposite([](Color color) { return color + Color(1); });
    sourceFolder().setSourceType(SourceType::Composite);
    settle();
    EXPECT_EQ(seen, "15 1000");
    // Looks at the end of every row, because a row that one of the threads left out would not show
    // in a single pixel.
    for (int y = 0; y < kHeight; ++y)
        ASSERT_TRUE(isNear(readPixel(workChannel, kWidth - 1, y), {1.6f, 1.7f, 1.8f})) << y;

    brighter.setOpacity(0.5f);
    settle();
    // Half of the added 1 gives 0.6 + 0.5 = 1.1, which the denoiser halves to 0.55.
    EXPECT_TRUE(isNear(shown(), {0.55f, 0.6f, 0.65f}));

    denoiser().setEnabled(false);
    paint(workChannel, Color(9));
    EXPECT_EQ(shown(), Color(9)) << "the folder reads the channel back";
}

TEST_F(PostEffectsManager, TheLayersBetweenTheSourceAndTheEffectsReachTheirInputOnce)
{
    renderWithEffects();
    FakeLayer* const brighter = &addAboveSourceFolder([](Color color) { return color * 2; });
    brighter->setOpacity(0.5f);
    EXPECT_EQ(settle(), 1);
    // Twice the colour at half opacity is 0.5 + 0.5 × 2 = 1.5 times the colour. A layer that was
    // applied twice would give 2.25.
    EXPECT_TRUE(isNear(readPixel(workChannel, kWidth - 1, kHeight - 1), kRenderColor * 1.5f));
    EXPECT_TRUE(isNear(shown(), kRenderColor * 0.75f)) << "denoised";

    denoiser().setEnabled(false);
    EXPECT_TRUE(isNear(shown(), kRenderColor * 1.5f));

    brighter->setEnabled(false);
    EXPECT_EQ(settle(), 1);
    EXPECT_TRUE(isNear(shown(), kRenderColor));
}

TEST_F(PostEffectsManager, TheLayersBetweenTheSourceAndTheEffectsWorkOnTheSourcesPicture)
{
    renderWithEffects();
    addToComposite([](Color color) { return color + Color(0.1f); });
    addAboveSourceFolder([](Color color) { return color * 2; });
    sourceFolder().setSourceType(SourceType::Composite); // Asks for a run with both in place.
    settle();

    // The order shows in the numbers: (0.6 + 0.1) × 2 is 1.4, while doubling first would give 1.3.
    const Color graded = (kRenderColor + Color(0.1f)) * 2;
    EXPECT_TRUE(isNear(shown(), graded * 0.5f)) << "denoised";
    denoiser().setEnabled(false);
    EXPECT_TRUE(isNear(shown(), graded));
}

TEST_F(PostEffectsManager, AnAbortedSourceImageIsNotShownAndIsMadeAgain)
{
    renderWithEffects();
    sourceFolder().setSourceType(SourceType::Sorvel);
    settle();
    // If the aborted run's channel were shown, this 9 would give it away.
    paint(sorvelChannel, Color(9));

    duringRun = [this](PostEffectsRun&) { effects.pauseUpdates(); };
    request();
    EXPECT_EQ(settle(), 1);
    // The fallback is the live mix of the lights, Key + Fill, which equals the render colour.
    EXPECT_TRUE(isNear(shown(), kRenderColor));

    duringRun = nullptr;
    effects.resumeUpdates();
    // The aborted run is owed: resuming asks for it without a new request.
    EXPECT_EQ(settle(), 1);
    EXPECT_TRUE(isNear(shown(), kRenderColor * 0.5f));
}

TEST_F(PostEffectsManager, TheSourceEffectRefusesWhatItCannotWrite)
{
    const int depthChannel = addChannel("Depth", TUtils::DataType::Float, 1002);
    renderWithEffects();
    sourceFolder().setSourceType(SourceType::Composite);
    settle();

    // The calls are made inside a run because `run.applyData` comes with one.
    duringRun = [&](PostEffectsRun& run) {
        const auto refusal = [&](int destination, TUtils::PostEffectsApplyData* data) {
            return errorText(
                sourceEffect().apply(*run.image, nullptr, nullptr, 0, destination, data));
        };
        EXPECT_TRUE(refusal(workChannel, nullptr).ends_with("No apply data"));
        EXPECT_TRUE(refusal(-1, run.applyData).ends_with("No destination buffer"));
        EXPECT_TRUE(refusal(depthChannel, run.applyData).ends_with("No destination buffer"));
    };
    runOwnEffects();
}

TEST_F(PostEffectsManager, TreesLoadWhileTheHostRenders)
{
    renderWithEffects();
    members.renderView.pixelInfoCorrectedColors->setValue(true);
    members.renderView.setPixelInfoPosition({0.5, 0.5});
    sourceFolder().setSourceType(SourceType::Sorvel);

    const TempFolder folder;
    ASSERT_OK(layers.saveLayersFile(folder.path("tree.kelml")));

    // Declared after `folder`, so the thread is stopped and joined before the file it reads is
    // deleted.
    std::jthread user([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            EXPECT_OK(layers.loadLayersFile(folder.path("tree.kelml"), false));
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 10; ++i) {
        // A new width in each round, 8 to 17, replaces the image while the other thread swaps the
        // tree.
        beginRender(8 + i, 8);
        core.resumeImageFile({}).ignore();
        runOwnEffects();
        core.renderFinished();
    }
}

} // namespace
} // namespace kelm::test
