/*
 * Checks the image that a render is written into: its setup and resizing, the pixels that arrive,
 * and when it may give way to another. The fixture attaches an observer that logs hooks as words,
 * so a test can compare the order of events as one string. Tests drive the core as a host would,
 * from setup through pixels and closing to the end of the render, then look at the image directly.
 * Others ask for sizes and channels that cannot be met and check that a normal render still works
 * afterwards.
 */
#include "kelm2/core/render/render_image_manager.h"

#include "image/region_data.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/history/history.h"
#include "platform/memory.h"
#include "tests/kelm2/core/output/output_fixture.h"
#include "tests/support/core/test_core.h"
#include "tests/support/error_assertions.h"
#include "tests/support/test_image.h"

#include <string>
#include <thread>
#include <utility>

namespace kelm::test {
namespace {

using TUtils::Color;
using TUtils::TNRegionData;

constexpr Color kOrange{1.0f, 0.5f, 0.0f};
constexpr Color kBlack{0, 0, 0};

/// Writes the hooks down as words.
class HookLog : public RenderImageManagerObserver {
public:
    // Also empties the log, so the next take shows only what came later.
    std::string take() { return std::exchange(log, {}); }

private:
    void onBeforeSetup() override { log += "setup "; }
    void onSetupDone(bool size, bool channels) override
    {
        log += formatString("done(%d,%d) ", size, channels).view();
    }
    void onPixelsUpdated() override { log += "pixels "; }
    void onRectUpdated(const RegionRecord&) override { log += "rect "; }
    void onBeforeResume() override { log += "resume "; }
    void onBeforeOpenOutput() override { log += "open "; }
    void onBeforeSaveOutput() override { log += "save "; }
    void onCloseOutput() override { log += "close "; }
    void onRenderFinished() override { log += "finished "; }

    std::string log;
};

class RenderImage : public CoreTest {
protected:
    RenderImage() { hooks.attach(members.renderImage); }

    /// The test is the only writer, so it may look without holding the lock.
    TNRegionData* image()
    {
        TNRegionData* const result = core.lockImage();
        core.unlockImage();
        return result;
    }

    std::unique_ptr<TNRegionData> makeBucket(const TUtils::RegionRect& rect, const Color& color)
    {
        auto bucket = makeImage(rect, channels);
        fillChannel(*bucket, kRgbChannel, color);
        return bucket;
    }

    HookLog hooks;
};

TEST_F(RenderImage, TellsObserversEachStepOfARender)
{
    const float white[] = {1, 1, 1};

    beginRender(8, 4);
    EXPECT_OK(core.resumeImageFile({}));
    EXPECT_OK(core.beginOutputFile());
    // Covers x from 4 and y from 0 up to, but not including, 8 and 2, so pixel (4, 1) turns orange
    // and (1, 1) does not.
    EXPECT_OK(core.putRegion(*makeBucket({4, 0, 8, 2}, kOrange)));
    core.putPixels(white, white, 2, 0, 2, 4, kRgbChannel, kAlphaChannel); // No area.
    // Without colors only the alpha is written: pixel (1, 1) stays black and its alpha becomes 1.
    core.putPixels(nullptr, white, 0, 0, 2, 4, kRgbChannel, kAlphaChannel);
    core.updateRect({{0, 0, 8, 4}});
    EXPECT_OK(core.saveOutputFile());
    EXPECT_OK(core.closeOutputFile(true, 0));
    core.renderFinished();

    // "pixels" appears twice, for the region and for the alpha; the call without area tells
    // nobody.
    EXPECT_EQ(hooks.take(), "setup done(1,1) resume open pixels pixels rect save close finished ");
    EXPECT_EQ(readPixel(kRgbChannel, 4, 1), kOrange);
    EXPECT_EQ(readPixel(kRgbChannel, 1, 1), kBlack);
    EXPECT_EQ(readPixel(kAlphaChannel, 1, 1), (Color{1, 1, 1}));
    EXPECT_EQ(image()->getChannel(kRgbChannel)->callback, nullptr) << "the host may now free it";
}

TEST_F(RenderImage, KeepsThePixelsOfAnImageThatStillFits)
{
    render(8, 4, kOrange);
    hooks.take();

    ImageSetup setup = makeSetup(8, 4);
    setup.colorSpaceIndex = 2;
    setup.pixelAspect = 1.5f;
    core.setupImage(setup);
    // No "done" follows, because neither size nor channels changed; the new color space and pixel
    // aspect are taken over with the pixels left alone.
    EXPECT_EQ(hooks.take(), "setup ");
    EXPECT_EQ(readPixel(kRgbChannel, 7, 3), kOrange);
    EXPECT_EQ(image()->getSetupValue(), 2);
    EXPECT_EQ(core.getPixelAspect(), 1.5f);

    // The host may have freed the earlier list.
    const TUtils::ChannelList sameChannels = channels;
    EXPECT_EQ(core.resizeImage(8, 4, &sameChannels), 0);
    EXPECT_EQ(hooks.take(), "");
    EXPECT_EQ(core.getChannelList(), &sameChannels);

    // A new size starts from black, while the setup value carries over.
    EXPECT_EQ(core.resizeImage(6, 4, &channels), TovanKELM2Core::kSizeChanged);
    EXPECT_EQ(hooks.take(), "done(1,0) ");
    EXPECT_EQ(readPixel(kRgbChannel, 0, 0), kBlack);
    EXPECT_EQ(image()->getSetupValue(), 2);
    EXPECT_EQ(core.getImageWidth(), 6);

    // A size that cannot be is refused, and changes nothing.
    EXPECT_EQ(core.resizeImage(-5, -7, &channels), 0);
    EXPECT_EQ(hooks.take(), "");
    EXPECT_EQ(core.getImageWidth(), 6);
    EXPECT_NE(image(), nullptr);

    // No list means an image without channels, not the absence of an image.
    EXPECT_EQ(core.resizeImage(6, 4, nullptr), TovanKELM2Core::kChannelsChanged);
    EXPECT_EQ(image()->getChannelCount(), 0);
}

TEST_F(RenderImage, TellsTheLogOfTheRenderOfTheHostsMistakes)
{
    RecordingLog log;
    ResumeSettings resume;
    // The log reaches the core with the resume settings, so it is in place before the mistakes
    // below.
    resume.log = &log;
    beginRender(8, 4);
    EXPECT_OK(core.resumeImageFile(resume));

    // On a thread of its own, since the lock would hold the test's thread to it.
    std::thread([&] {
        core.unlockImage();
        EXPECT_EQ(core.resizeImage(-5, -7, &channels), 0);

        // While this thread holds the image, a setup, the end of the render and a resize are
        // refused, since each could replace or release what the thread is using. The width
        // therefore stays 8.
        ASSERT_NE(core.lockImage(), nullptr);
        beginRender(4, 4);
        core.renderFinished();
        EXPECT_EQ(core.resizeImage(4, 4, &channels), 0);
        core.unlockImage();
    }).join();
    EXPECT_EQ(core.getImageWidth(), 8);

    const std::string refused = " -1: Called while the calling thread holds the image from "
                                "lockImage; refused. Call unlockImage first";
    // One line for each mistake, in the order of the calls above.
    const Lines expected = {
        "error: [unlockImage] -1: The calling thread holds no lock of lockImage; the unlock is "
        "ignored",
        "error: [resizeImage] -1: Refused an image of -5 x -7 pixels",
        "error: [setupImage]" + refused,
        "error: [renderFinished]" + refused,
        "error: [resizeImage]" + refused,
    };
    EXPECT_EQ(log.lines, expected);

    // The log is the host's only until the render has finished.
    core.renderFinished();
    // Again an unlock without a lock, but the log is no longer written to.
    core.unlockImage();
    EXPECT_EQ(log.lines.size(), expected.size());
}

TEST_F(RenderImage, IgnoresPixelsWhenNotKeptInMemory)
{
    render(8, 4, kOrange);
    hooks.take();

    ImageSetup setup = makeSetup(8, 4);
    // Without flags no image is kept, so the one of the earlier render goes away.
    setup.flags = 0;
    core.setupImage(setup);
    EXPECT_OK(core.putRegion(*makeBucket({0, 0, 4, 4}, kOrange)));
    paint(kRgbChannel, kOrange);

    // "done" reports no change of size or channels, and no "pixels" is heard because there is
    // nothing to write into.
    EXPECT_EQ(hooks.take(), "setup done(0,0) rect ");
    EXPECT_EQ(image(), nullptr);

    EXPECT_OK(core.closeOutputFile(false, 0));
    // A render that was not kept leaves nothing to save, even when it is closed like this.
    EXPECT_FALSE(members.renderImage.hasUnsavedRender());
}

TEST_F(RenderImage, SurvivesASetupThatCannotBeMet)
{
    // Fails while the image is being cleared, so the setup breaks off after it has begun.
    struct ThrowingChannel : TestChannel {
        using TestChannel::TestChannel;
        void clearRun(void*, int) override { throw std::bad_alloc(); }
    } throwing(ChannelSpec{"Depth", TUtils::DataType::Float});

    // Besides empty and negative sizes, two sides of 2,000,000,000 make 4e18 pixels, far beyond
    // what 32 bits can count.
    for (const Size size : {Size{0, 0}, Size{-5, -7}, Size{100, -1}, Size{-1, 100},
                            Size{2'000'000'000, 2'000'000'000}}) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        beginRender(size.width, size.height);
        // Two negative sides multiply to a positive area, as -5 x -7 gives 35, so each side has to
        // be checked by itself.
        if (size.width < 0 || size.height < 0) {
            EXPECT_EQ(image(), nullptr);
            EXPECT_EQ(core.getImageWidth(), 0);
            EXPECT_EQ(core.getImageHeight(), 0);
            core.resizeImage(size.width, size.height, &channels);
            EXPECT_EQ(image(), nullptr);
        }
        // The host may go on sending pixels after a failed setup, and that must do no harm.
        paint(kRgbChannel, kOrange);
        core.renderFinished();
    }

    channels.append(&throwing);
    render(8, 4, kOrange);
    EXPECT_EQ(image(), nullptr);

    // Drops the failing channel and leaves the first two, with which the next setup succeeds.
    channels.resize(2);
    render(8, 4, kOrange);
    EXPECT_EQ(readPixel(kRgbChannel, 0, 0), kOrange);
}

TEST_F(RenderImage, RefusesChannelsThatOnlyTogetherExceedMemory)
{
    // Leaves its pages untouched, so that a failure of this test does not exhaust the machine.
    struct IdleChannel : TestChannel {
        using TestChannel::TestChannel;
        void clearRun(void*, int) override {}
    } idle(ChannelSpec{"Light"});

    constexpr int kSide = 8192;
    TUtils::ChannelList many;
    // Adds the same channel until the sum passes the machine's memory. One channel takes
    // sizeof(Color) times 67,108,864 bytes; starting with sizeof keeps the product in size_t, as
    // an int would overflow.
    while (sizeof(TUtils::Color) * kSide * kSide * many.size() <= platform::physicalMemorySize())
        many.append(&idle);

    ImageSetup setup = makeSetup(kSide, kSide);
    setup.channelList = &many;
    core.setupImage(setup);
    EXPECT_EQ(image(), nullptr);
    core.renderFinished();

    render(8, 4, kOrange);
    EXPECT_EQ(readPixel(kRgbChannel, 0, 0), kOrange);
}

TEST_F(RenderImage, GivesWayToAFileOnlyOnceItIsSaved)
{
    beginRender(8, 4);
    members.renderView.loadImageFile("other.tnimg");
    EXPECT_NE(image(), nullptr) << "the render is running";

    // Neither a discarded output nor one closed with true leaves a render to protect.
    EXPECT_OK(core.closeOutputFile(false, TovanKELM2Core::kCloseReasonDiscard));
    EXPECT_OK(core.closeOutputFile(true, 3));
    EXPECT_FALSE(members.renderImage.hasUnsavedRender());

    // Closed with false for a reason other than discarding, the render now counts as unsaved.
    EXPECT_OK(core.closeOutputFile(false, 3));
    core.renderFinished();
    members.renderView.loadImageFile("other.tnimg");
    EXPECT_NE(image(), nullptr) << "the history is off";

    const TNRegionData another;
    // Saving some other image does not count, even though the notice is the same; the image itself
    // has to be the one reported.
    members.history.notify(&HistoryObserver::onImageSaved, &another, CharString("another"));
    EXPECT_TRUE(members.renderImage.hasUnsavedRender());

    members.history.notify(&HistoryObserver::onImageSaved, image(), CharString("saved"));
    members.renderView.loadImageFile("other.tnimg");
    // Once its own image is saved, the render lets the file take its place.
    EXPECT_EQ(image(), nullptr);
}

TEST_F(RenderImage, NewRenderEndsCompareMode)
{
    // The mode is set before the render begins, so the setup is what has to switch it off.
    members.history.setCompareMode(CompareMode::Quadrants);
    beginRender(8, 4);
    EXPECT_EQ(members.history.getCompareMode(), CompareMode::Off);
}

} // namespace
} // namespace kelm::test
