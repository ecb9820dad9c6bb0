// A bucket goes into the image by index, so one of other channels is refused.
#include "tests/kelm2/core/output/output_fixture.h"

namespace kelm::test {
namespace {

// Channels are compared place by place, by name and by type, and the error names the place that
// differs. A shorter list is accepted as long as its places match.
TEST(BucketChannels, ThatDifferFromTheImagesAtTheirPlaceAreRefused)
{
    const struct {
        const char* fault;
        std::vector<ChannelSpec> channels;
        const char* named; ///< Empty for a bucket that is taken.
    } cases[] = {
        {"the image's own list, in order", {}, ""},
        {"fewer channels, the first ones", {rgbChannel(), alphaChannel()}, ""},
        {"another order", {alphaChannel(), rgbChannel()}, "channel 0 is \"Alpha\" (colour)"},
        {"another name at a place",
         {rgbChannel(), alphaChannel(), {"Height", TUtils::DataType::Float}},
         "channel 2 is \"Height\" (float), where the image has \"Depth\" (float)"},
        {"another type under the same name",
         {rgbChannel(), alphaChannel(), {"Depth", TUtils::DataType::Color}},
         "channel 2 is \"Depth\" (colour), where the image has \"Depth\" (float)"},
    };
    // Each case gets a new folder and host, so the pixel read below starts at zero.
    for (const auto& [fault, channels, named] : cases) {
        SCOPED_TRACE(fault);
        const TempFolder folder;
        const std::string path = folder.path("img.tnimg");
        OutputHost host(path);
        ASSERT_OK(host.begin());

        const TUtils::RegionRect rect = OutputHost::rectOf(0);
        // An empty list stands for the image's own channels.
        auto bucket = channels.empty() ? makeImage(rect, host.channels) : makeImage(rect, channels);
        // In the reordered case this fills Alpha, which a copy by index would put into the image's
        // colour channel.
        fillChannel(*bucket, 0, TUtils::Color(0.5f));
        const ErrorChain answer = host.core.putRegion(*bucket);

        const TUtils::Color first = host.readPixel(OutputHost::kRgbChannel, 3, 3);
        if (*named) {
            expectRefusal(answer, "putRegion", named);
            // A refusal must come before any pixel is copied, so the image still holds zero.
            EXPECT_EQ(first, TUtils::Color(0.0f));
        } else {
            EXPECT_OK(answer);
            EXPECT_EQ(first, TUtils::Color(0.5f));
        }
    }
}

TEST(BucketChannels, BeyondTheImagesAreLeftOutOfARawFile)
{
    const TempFolder folder;
    const std::string path = folder.path("img.tnimg");
    OutputHost host(path);
    ASSERT_OK(host.begin());

    // Height stands at place 3, past the image's last channel, Depth at place 2. It contradicts no
    // channel there, so the bucket is taken, whereas Height at place 2 is refused above.
    const auto bucket = makeImage(OutputHost::rectOf(0), {rgbChannel(),
                                                          alphaChannel(),
                                                          {"Depth", TUtils::DataType::Float},
                                                          {"Height", TUtils::DataType::Float}});
    ASSERT_OK(host.core.putRegion(*bucket));
    // The file must list three channels and hold blocks for indices 0, 1 and 2; a block of index 3
    // would belong to no listed channel.
    ASSERT_OK(host.core.saveOutputFile());

    // The channels that the file lists, and those of its blocks.
    EXPECT_EQ(runPython(kWalkRawFile + R"(
listed = [t[2][0] for t in tags if t[1] == 262]
blocks = sorted({t[2][7] for t in tags if t[1] in (258, 259, 260, 261, 270, 280)})
print(listed, blocks)
)",
                        {path}),
              "[3] [0, 1, 2]\n");
}

} // namespace
} // namespace kelm::test
