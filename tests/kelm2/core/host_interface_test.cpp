/*
 * Calls the core as a host does and checks what comes back: creation with too few threads,
 * exceptions thrown by observers, the render region, view and image coordinates, progress notices
 * and stored output settings. The factory tests use the free create and delete functions, while
 * the others run on a fixture that supplies a core, its members and a listener. Order matters
 * within a test, since a render, view size or zoom set earlier decides the later answers.
 */
#include "kelm2/core/api/core.h"

#include "foundation/threads/thread_pool.h"
#include "kelm2/core/progress_manager.h"
#include "kelm2/core/render/render_image_manager.h"
#include "kelm2/core/view/render_view.h"
#include "tests/support/core/test_core.h"
#include "tests/support/error_assertions.h"

#include <stdexcept>
#include <string>

namespace kelm::test {
namespace {

using HostInterface = CoreTest;

TEST(CoreFactory, RefusesNull)
{
    EXPECT_EQ(newKELM2Core(nullptr), nullptr);
    deleteKELM2Core(nullptr);
}

/// Lends the threads of a real pool, but only so many.
class MeanPool : public TUtils::ThreadManager {
public:
    explicit MeanPool(int threadsLeft) : threadsLeft(threadsLeft) {}

    int startThreadProcedure(TUtils::ThreadProcedure* procedure, std::int64_t argument) override
    {
        // The old value is compared, so MeanPool(2) lends two threads and throws at the third
        // request and at those after it.
        if (threadsLeft-- <= 0)
            throw std::runtime_error("No more threads");
        return pool->startThreadProcedure(procedure, argument);
    }
    int startThreadProcedureWithIndex(TUtils::ThreadProcedure* procedure, std::int64_t argument,
                                      int) override
    {
        // Goes through the counted method, so indexed starts draw on the same allowance; the index
        // itself is dropped.
        return startThreadProcedure(procedure, argument);
    }
    int runMultiThreaded(int count, TUtils::MultiThreaded* job, TUtils::ProgressCallback* callback,
                         bool report) override
    {
        return pool->runMultiThreaded(count, job, callback, report);
    }
    int getCurrentThreadIndex() override { return pool->getCurrentThreadIndex(); }
    void terminateAllThreads(bool) override {}
    void SetThreadPriority(platform::ThreadPriority) override {}
    void setStackSize(int) override {}

private:
    const std::unique_ptr<TUtils::ThreadManager> pool = TUtils::newWinThreadManager();
    int threadsLeft;
};

TEST(CoreFactory, UnwindsWhenAThreadCannotBeHad)
{
    // Each count lets creation get one thread further before it fails. Nothing is asserted: the
    // round passes if no exception escapes and the delete accepts whatever creation returned, null
    // included.
    for (int threads = 0; threads < 5; ++threads) {
        MeanPool pool(threads);
        deleteKELM2Core(newKELM2Core(&pool));
    }
}

TEST_F(HostInterface, ExceptionsBecomeErrorsAndLeaveNoLockBehind)
{
    struct Thrower : RenderImageManagerObserver {
        void onBeforeOpenOutput() override { throw std::runtime_error("Out of luck"); }
        // An int does not derive from std::exception, so a handler for that type alone would let
        // it through.
        void onBeforeSaveOutput() override { throw 1; }
        void onRectUpdated(const RegionRecord&) override { throw std::bad_alloc(); }
        void onSetupDone(bool, bool) override { throw std::bad_alloc(); }
    } thrower;
    thrower.attach(members.renderImage);

    beginRender(4, 4);
    EXPECT_STREQ(core.beginOutputFile().message(), "Out of luck");
    // The thrown int carries no text, so just the presence of an error is checked.
    EXPECT_TRUE(core.saveOutputFile());
    core.updateRect({{0, 0, 4, 4}});
    EXPECT_EQ(core.resizeImage(8, 8, &channels), 0);

    // Runs after four calls that were cut short by a throw; a lock still held by one of them could
    // block here.
    core.renderFinished();
    EXPECT_FALSE(members.renderView.isRendering());
}

TEST_F(HostInterface, RenderRegionComesInPixelsOfAnySize)
{
    Rect rect;
    const auto ask = [&] {
        // The nines show that the call writes its outputs even when it answers false, as the last
        // check expects an empty Rect.
        rect = {9, 9, 9, 9};
        return core.getRenderRegion(rect.x0, rect.y0, rect.x1, rect.y1, 50, 1000);
    };
    render(100, 100, TUtils::Color{1, 1, 1});

    members.renderView.enableRenderRegion->setValue(true);
    EXPECT_FALSE(ask()) << "it has no area yet";

    members.renderView.setRenderRegion({0.2, 0.1, 0.8, 0.55}, true);
    EXPECT_TRUE(ask());
    // Fractions scale by the size asked for, not by the 100 x 100 image: 0.2 * 50 = 10, 0.1 * 1000
    // = 100, 0.8 * 50 = 40, 0.55 * 1000 = 550.
    EXPECT_EQ(rect, (Rect{10, 100, 40, 550}));

    members.renderView.enableRenderRegion->setValue(false);
    EXPECT_FALSE(ask());
    EXPECT_EQ(rect, Rect());
}

TEST_F(HostInterface, ConvertsBetweenViewAndImage)
{
    Size size{-1, -1};
    EXPECT_FALSE(core.getViewSize(size.width, size.height));

    members.renderView.setViewSize(200, 100);
    render(200, 100, TUtils::Color{1, 1, 1});
    EXPECT_TRUE(core.getViewSize(size.width, size.height));
    // The size reported is 10 less than the view's in each direction.
    EXPECT_EQ(size, (Size{190, 90}));

    // The view now shows the image from (50, 25) to (150, 75).
    members.renderView.setZoom(2);
    Point point{21, 10};
    core.viewToImage(point.x, point.y, Rounding::Up);
    // 50 + 21 / 2 = 60.5 rounds up to 61, and 25 + 10 / 2 = 30 is exact.
    EXPECT_EQ(point, (Point{61, 30}));
    core.imageToView(point.x, point.y, Rounding::Down);
    // (61 - 50) * 2 = 22, so the earlier rounding keeps the round trip from returning to 21.
    EXPECT_EQ(point, (Point{22, 10}));

    members.renderView.setZoom(0.5);
    for (const bool roundUp : {false, true}) {
        point = {7, 10};
        core.imageToScreenPixels(point.x, point.y, roundUp);
        // 7 * 0.5 = 3.5 goes to 3 or 4, while 10 * 0.5 = 5 is exact either way. No view offset
        // enters.
        EXPECT_EQ(point, (Point{roundUp ? 4 : 3, 5}));
    }
}

TEST_F(HostInterface, ProgressReachesAnObserverThatOutlivesTheCore)
{
    struct Bar : ProgressManagerObserver {
        void onProgressEnabled(bool enabled) override { log += enabled ? "on " : "off "; }
        void onProgressValue(float value) override { log += formatString("%g ", value).view(); }
        void onProgressText(const CharString& text) override { log += text.view(); }
        void onProgressTextAndValue(const CharString& text, float value) override
        {
            log += formatString("%s=%g ", text.ptr(), value).view();
        }
        std::string log;
    } bar;

    // Enabled before the bar is attached, so the log below has no "on " and the state has to be
    // asked for.
    core.setProgressEnabled(true);
    bar.attach(members.progress);
    EXPECT_TRUE(members.progress.isEnabled());

    core.setProgressText("Lights ");
    core.setProgressValue(1.5f);
    core.setProgressTextAndValue("Buckets", 0.25f);
    core.setProgressEnabled(false);
    EXPECT_EQ(bar.log, "Lights 1.5 Buckets=0.25 off ");

    // The bar is still attached here, so the core has to detach it while going away.
    deleteCore();
    EXPECT_FALSE(bar.isAttached());
    EXPECT_EQ(listener.take(), HostCalls());
}

TEST_F(HostInterface, KeepsItsOwnCopyOfTheOutputSettings)
{
    EXPECT_EQ(core.getOutputSettings().region.mode, -1);

    OutputSettings settings;
    settings.extraAttributes = "shot=10";
    EXPECT_EQ(&core.setOutputSettings(settings), &core.getOutputSettings());
    settings.extraAttributes = "shot=20";
    EXPECT_OK(core.setSceneInfo({.renderTime = 900, .name = "kitchen.scene"}));

    // Passes the core its own stored settings, so the assignment must cope with source and target
    // being one object.
    core.setOutputSettings(core.getOutputSettings());
    EXPECT_EQ(core.getOutputSettings().extraAttributes, "shot=10");
    EXPECT_EQ(core.getOutputSettings().sceneInfo.name, "kitchen.scene");
}

} // namespace
} // namespace kelm::test
