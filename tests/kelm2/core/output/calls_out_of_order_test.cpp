// A host's mistakes of order are refused and leave the image and its file alone.
#include "tests/kelm2/core/output/output_fixture.h"

namespace kelm::test {
namespace {

/// The whole image, with every pixel of its first channel `value`.
std::unique_ptr<TUtils::TNRegionData> makeFilledBucket(OutputHost& host, float value)
{
    auto bucket = makeImage({0, 0, OutputHost::kWidth, OutputHost::kHeight}, host.channels);
    // Only this one channel is filled. The tests read pixel (3, 3) of the same channel, so a
    // refused bucket shows there as an unchanged value.
    fillChannel(*bucket, OutputHost::kRgbChannel, TUtils::Color(value));
    return bucket;
}

TEST(CallsOutOfOrder, BeforeAnySetupAreRefused)
{
    const TempFolder folder;
    OutputHost host(folder.path("img.tnimg"));
    const auto bucket = makeFilledBucket(host, 0.5f);
    // A refusal must change nothing, so each of these four calls meets the same state and gives
    // the same reason, whatever came before it.
    expectRefusal(host.core.putRegion(*bucket), "putRegion", "before any setupImage");
    expectRefusal(host.core.beginOutputFile(), "beginOutputFile", "before any setupImage");
    expectRefusal(host.core.saveOutputFile(), "saveOutputFile", "before any setupImage");
    expectRefusal(host.core.resumeImageFile(host.resume), "resumeImageFile",
                  "before any setupImage");
    // The empty folder shows that neither the refused opening nor the refused save created a file,
    // under any name.
    EXPECT_EQ(folder.list(), Lines{});
}

TEST(CallsOutOfOrder, ABucketBetweenTheResumeAndTheOpenedFileIsRefused)
{
    const TempFolder folder;
    const std::string path = folder.path("img.tnimg");
    OutputHost host(path);
    ASSERT_OK(host.setUpAndResume());
    const auto early = makeFilledBucket(host, 0.5f);
    expectRefusal(host.core.putRegion(*early), "putRegion", "beginOutputFile first");
    // Zero is what the image holds before any bucket, so the 0.5 of the refused one did not reach
    // it.
    EXPECT_EQ(host.readPixel(OutputHost::kRgbChannel, 3, 3), TUtils::Color(0.0f));

    ASSERT_OK(host.core.beginOutputFile());
    // The refusal must not stick: the same host now opens its file, delivers and saves without an
    // error left over from the early bucket.
    host.deliverMissing();
    EXPECT_OK(host.core.saveOutputFile());
    EXPECT_EQ(findRawFileFault(path), "");

    // Without an output file the bucket goes into the image.
    host.setup.flags = ImageSetup::kKeepInMemory;
    // No beginOutputFile follows this resume. The bucket refused above is now taken, because these
    // flags ask for no file that would have to be opened first.
    ASSERT_OK(host.setUpAndResume());
    EXPECT_OK(host.core.putRegion(*early));
    EXPECT_EQ(host.readPixel(OutputHost::kRgbChannel, 3, 3), TUtils::Color(0.5f));
}

TEST(CallsOutOfOrder, ABucketAfterTheEndOfTheRenderIsRefused)
{
    const TempFolder folder;
    OutputHost host(folder.path("img.tnimg"));
    ASSERT_OK(host.renderAndSave());
    host.core.renderFinished();
    // Read before the late bucket comes, so that the comparison below needs no knowledge of the
    // colour the render left in this pixel.
    const TUtils::Color finished = host.readPixel(OutputHost::kRgbChannel, 3, 3);

    const auto late = makeFilledBucket(host, 0.75f);
    expectRefusal(host.core.putRegion(*late), "putRegion", "after renderFinished");
    EXPECT_EQ(host.readPixel(OutputHost::kRgbChannel, 3, 3), finished);

    // The next render takes buckets again.
    host.core.setupImage(host.setup);
    // After setupImage alone the bucket is taken although no file is open; the refusal in the test
    // above comes between a resume and beginOutputFile.
    EXPECT_OK(host.core.putRegion(*late));
    EXPECT_EQ(host.readPixel(OutputHost::kRgbChannel, 3, 3), TUtils::Color(0.75f));
}

TEST(CallsOutOfOrder, ASecondOpeningOfTheOutputFileIsRefusedAndTheFileKeepsItsBuckets)
{
    const TempFolder folder;
    const std::string path = folder.path("img.tnimg");
    OutputHost host(path);
    ASSERT_OK(host.begin());
    host.deliverMissing(OutputHost::kBuckets / 2);

    // Six of the 12 buckets are delivered by now. An opening that began the file afresh would lose
    // them.
    expectRefusal(host.core.beginOutputFile(), "beginOutputFile", "setupImage first");
    for (int bucket = OutputHost::kBuckets / 2; bucket < OutputHost::kBuckets; ++bucket)
        host.deliver(OutputHost::rectOf(bucket));
    EXPECT_OK(host.core.saveOutputFile());
    EXPECT_EQ(findRawFileFault(path), "");
}

TEST(CallsOutOfOrder, ASaveAfterTheEndOfTheRenderIsRefused)
{
    // Both write their file only when saved, so that the end of the render leaves none.
    const struct {
        const char* layout;
        const char* name;
        void (*choose)(OutputHost& host);
    } cases[] = {
        {"raw written whole", "img.tnimg",
         [](OutputHost& host) { host.resume.wholeImageOutput = 1; }},
        {"scan-line OpenEXR", "img.exr", [](OutputHost& host) { host.useExr(false); }},
    };
    for (const auto& [layout, name, choose] : cases) {
        SCOPED_TRACE(layout);
        const TempFolder folder;
        OutputHost host(folder.path(name));
        choose(host);
        ASSERT_OK(host.begin());
        host.deliverMissing();
        host.core.renderFinished();

        // All buckets have arrived, so the order of the two calls is the only reason left for a
        // refusal.
        expectRefusal(host.core.saveOutputFile(), "saveOutputFile", "after renderFinished");
        EXPECT_EQ(folder.list(), Lines{});
    }
}

} // namespace
} // namespace kelm::test
