/*
 * Writes images and metadata with RIFile or RIFileMT, reads them back and compares. Files start
 * with beginFile, take regions and other tags, and get their index from Close; load or parse then
 * reads them from the same path. Pixels are compared as bytes, and judge checks the layout where
 * the index matters. The last two tests go on with an existing file, where openForUpdate and
 * ReadInfoTags have to come before anything is appended.
 */
#include "tests/imagefiles/raw/raw_fixture.h"

#include <gmock/gmock.h>

#include <cstring>
#include <random>
#include <thread>

namespace kelm::test {
namespace {

using TUtils::DataType;

using RawRoundTrip = RawFileTest;

/// Random bits, so NaNs, infinities and denormals among them.
void fillWithNoise(TUtils::TNRegionData& image)
{
    // The fixed seed gives the same noise in every run, so a failure can be repeated.
    std::mt19937 random(5);
    for (int channel = 0; channel < image.getChannelCount(); ++channel) {
        TUtils::ChunkedBuffer& buffer = *image.getChannelBuffer(channel);
        // A channel may lie in several chunks, so it is filled piece by piece and not through one
        // pointer.
        buffer.forEachPiece(0, image.getRegion().pixelCount(), [&](std::byte* piece, int count) {
            std::generate_n(piece, count * buffer.getElementSize(),
                            [&] { return static_cast<std::byte>(random()); });
        });
    }
}

// Cuts from 0, 0 in steps of 16. An image of 37 x 23 gives three columns and two rows, six
// buckets, of which the last is only 5 x 7. The image must have the channels of
// channelsOfEveryType, because the buckets are made with them.
std::vector<std::unique_ptr<TUtils::TNRegionData>> cutIntoBuckets(const TUtils::TNRegionData& image)
{
    constexpr int kSide = 16;
    std::vector<std::unique_ptr<TUtils::TNRegionData>> buckets;
    for (int y = 0; y < image.getHeight(); y += kSide) {
        for (int x = 0; x < image.getWidth(); x += kSide) {
            const auto rect = image.getRegion().intersection({x, y, x + kSide, y + kSide});
            buckets.push_back(makeImage(rect, channelsOfEveryType()));
            buckets.back()->copyRegionFrom(image);
        }
    }
    return buckets;
}

void expectSameImage(const TUtils::TNRegionData& actual, const TUtils::TNRegionData& expected)
{
    // The loop indexes both images by the same channel number, so it may run only when the counts
    // agree. A failed ASSERT leaves this function, not the calling test.
    ASSERT_EQ(actual.getRegion(), expected.getRegion());
    ASSERT_EQ(actual.getChannelCount(), expected.getChannelCount());
    for (int i = 0; i < expected.getChannelCount(); ++i) {
        EXPECT_EQ(actual.getChannel(i)->name, expected.getChannel(i)->name);
        EXPECT_EQ(actual.getChannel(i)->type, expected.getChannel(i)->type);
        EXPECT_EQ(actual.getChannel(i)->alias, expected.getChannel(i)->alias);
        // Bytes are compared because a NaN is not equal to itself as a float. EXPECT_TRUE keeps a
        // mismatch from printing both buffers.
        EXPECT_TRUE(channelBytes(actual, i) == channelBytes(expected, i)) << "channel " << i;
    }
}

std::string textOf(const PBufStream& stream)
{
    // Built from the whole range, so a zero byte does not end the text.
    return {stream.bytes().begin(), stream.bytes().end()};
}

TEST_F(RawRoundTrip, BucketsOfEveryTypeComeBackBitForBit)
{
    auto image = makeImage({0, 0, 37, 23}, channelsOfEveryType());
    fillWithNoise(*image);

    // Each way of writing is read in each way, so a fault that one side makes up for on the other
    // still shows.
    for (const int writers : {1, 8}) {
        RIFileMT file(nullptr, writers);
        beginFile(file, *image);
        for (const auto& bucket : cutIntoBuckets(*image))
            ASSERT_OK(file.WTRegionMT(bucket.get(), -1, 0, 0, nullptr));
        ASSERT_OK(file.Close());

        for (const int readers : {1, 8}) {
            ASSERT_OK(load(readers));
            expectSameImage(loaded, *image);
        }
    }
}

TEST_F(RawRoundTrip, RenderThreadsEncodeOutsideTheirLock)
{
    auto image = makeImage({0, 0, 37, 23}, channelsOfEveryType());
    fillWithNoise(*image);
    const auto buckets = cutIntoBuckets(*image);

    RIFile file;
    beginFile(file, *image);
    {
        // Declared before the threads and so destroyed after them: the jthreads join at the end of
        // this block while the mutex still exists, and Close runs only when all have finished.
        std::mutex fileLock;
        std::vector<std::jthread> threads;
        for (std::size_t first = 0; first < 3; ++first) {
            // `first` is copied because the loop goes on changing it. Each thread takes every
            // third of the six buckets: 0 and 3, 1 and 4, 2 and 5.
            threads.emplace_back([&, first] {
                RIEncodedRegion encoded;
                for (std::size_t i = first; i < buckets.size(); i += 3) {
                    // Encoding happens before the lock is taken, so the threads can do it side by
                    // side. Only the append, which changes the file, needs the lock.
                    EXPECT_OK(file.encodeRegion(*buckets[i], 0, 0, encoded));
                    const std::scoped_lock guard(fileLock);
                    EXPECT_OK(file.appendRegion(encoded));
                }
            });
        }
    }
    ASSERT_OK(file.Close());

    // Three tags come from beginFile, and each of the six buckets adds one for each channel. The
    // order of the buckets is left to chance, so only the number is checked.
    EXPECT_EQ(std::ranges::count(judge(), '+'), 3 + 6 * image->getChannelCount());
    ASSERT_OK(load());
    expectSameImage(loaded, *image);
}

TEST_F(RawRoundTrip, ChannelSpansChunks)
{
    auto image = makeImage({0, 0, 1500, 1400}, {{"big", DataType::Rgba}});
    // Makes sure that the image is large enough for the test to mean anything: with one chunk no
    // border would be crossed.
    ASSERT_EQ(image->getChannelBuffer(0)->getChunkCount(), 2);
    // Every pixel holds its row number, so rows taken from the wrong place at the border between
    // chunks show up.
    paintChannel(*image, 0, [](int, int y) { return std::array<int, 4>{y, y, y, y}; });

    RIFile file;
    beginFile(file, *image);
    ASSERT_OK(file.WTRegion(image.get(), -1, 0, 0, nullptr));
    ASSERT_OK(file.Close());

    ASSERT_OK(load(2));
    const auto actual = channelBytes(loaded, 0);
    const auto expected = channelBytes(*image, 0);
    // Has to hold before memcmp, which reads the same number of bytes from both.
    ASSERT_EQ(actual.size(), expected.size());
    EXPECT_EQ(std::memcmp(actual.data(), expected.data(), expected.size()), 0);
}

TEST_F(RawRoundTrip, EverythingBesideThePixelsComesBack)
{
    // A name of 70 does not fit the 64-byte field of a channel entry and must still come back
    // whole. One of 300 comes back with 255 characters.
    auto image = makeImage({0, 0, 2, 2}, {{std::string(70, 'a')}, {std::string(300, 'b')}, {""}});
    RICameraInfo camera{.projection = 3, .aperture = 36.0f, .fNumber = 8.0f};
    camera.transform[13] = -2.5f;
    const RIRenderRegion region{0, 1, 2, 3, 4};
    TUtils::StringMap rendererInfo;
    // The value given here is not kept, as the writer puts its own under this key. The key of 300
    // comes back with 256 characters, and the null value as an empty one.
    rendererInfo.insert("tovanrevision", "of another build");
    rendererInfo.insert(std::string(300, 'k'), "long key");
    rendererInfo.insert("empty", nullptr);

    RIFile file;
    beginFile(file, *image);
    EXPECT_OK(file.WTCameraInfo(camera));
    EXPECT_OK(file.WTRenderRegion(region));
    EXPECT_OK(file.WTSceneInfo({1234, 3, "/scenes/厨房.scene"}));
    EXPECT_OK(file.WTTovanInfo(rendererInfo));
    // The length is passed along because the text has a zero in the middle.
    EXPECT_OK(file.WTStamp("st\0mp", 5));
    EXPECT_OK(file.WTOverlayTexts("overlay", 7));
    EXPECT_OK(file.WTExtraAttributes("a=1; b=2"));
    ASSERT_OK(file.Close());

    RICameraInfo readCamera;
    RIRenderRegion readRegion;
    RISceneInfo scene;
    ReadRegionDataCb callback(loaded, &readCamera, &readRegion, &scene, true);
    ASSERT_OK(parse(callback, 8));

    EXPECT_EQ(loaded.getChannel(0)->name, std::string(70, 'a'));
    EXPECT_EQ(loaded.getChannel(1)->name, std::string(255, 'b'));
    EXPECT_EQ(callback.pixelAspect, 1.5f);
    EXPECT_EQ(readCamera, camera);
    EXPECT_EQ(readRegion, region);
    EXPECT_EQ(scene.renderTime, 1234);
    EXPECT_EQ(scene.name, "/scenes/厨房.scene");
    EXPECT_EQ(loaded.getSetupValue(), 1);
    EXPECT_EQ(textOf(callback.stampData), std::string("st\0mp", 5));
    EXPECT_EQ(textOf(callback.overlayTexts), "overlay");
    EXPECT_EQ(callback.extraAttributes, "a=1; b=2");
    EXPECT_TRUE(callback.hasCameraInfo && callback.hasRendererInfo && callback.hasExtraAttributes);

    std::vector<std::string> pairs;
    for (const auto& [key, value] : callback.rendererInfo)
        pairs.push_back(key.toStdString() + "=" + value.ptr());
    // The order in which the map gives its pairs does not matter here.
    EXPECT_THAT(pairs,
                testing::UnorderedElementsAre("tovanrevision=30045 May  2 2020 01:21:29",
                                              std::string(256, 'k') + "=long key", "empty="));
}

TEST_F(RawRoundTrip, PreviewTextsAndResumingDataReachTheirVisitor)
{
    struct Visitor : RIMetadataCallback {
        bool setPreview(const TUtils::ChunkedBuffer& pixels, int count, int width, int) override
        {
            // Room for the two pixels of three bytes that the file below holds.
            std::string rgb(6, ' ');
            pixels.copyAllTo(rgb.data(), count);
            seen += rgb + std::to_string(width);
            return true;
        }

        bool setStampText(const char* text) override
        {
            seen += text;
            // This refusal does not end the parse: the resuming data behind it still arrives.
            return false;
        }

        bool setResumingData(PStream& stream) override
        {
            seen += std::to_string(stream.GetSize());
            return false;
        }

        std::string seen;
    } visitor;
    // The unknown type 999 is passed over without an error. The stamp has no closing zero in the
    // file, yet the visitor gets a terminated text.
    writeFile(path, fileHeader() + tag(266, {2, 1}, "rgbRGB") + tag(999, {}, "unknown") +
                        tag(271, {}, " stamp ") + tag(277, {3, 1}, "abc"));

    EXPECT_EQ(parse(visitor).code(), -25);
    EXPECT_EQ(visitor.seen, "rgbRGB2 stamp 3");
}

TEST_F(RawRoundTrip, UncompressedFileIsReadAndExtended)
{
    // The flag 0 holds for the whole file, so the row appended below has to be stored flat as
    // well, or the last load could not read both.
    writeFile(path,
              fileHeader(0) + smallImageHead() + tag(260, {1, 0, 0, 2, 1}, packed(1.0f, 2.0f)));
    auto bucket = makeImage({0, 1, 2, 2}, {{"z", DataType::Float}});
    fillChannel(*bucket, 0, 3.0f);

    RIFileMT file(nullptr, 4);
    ASSERT_OK(file.openForUpdate(path));
    ASSERT_OK(file.ReadInfoTags());
    ASSERT_OK(file.WTRegionMT(bucket.get(), -1, 0, 0, nullptr));
    ASSERT_OK(file.Close());

    ASSERT_OK(load(4));
    EXPECT_EQ(pixelAt<float>(loaded, 0, 1, 0), 2.0f);
    EXPECT_EQ(pixelAt<float>(loaded, 0, 1, 1), 3.0f);
}

TEST_F(RawRoundTrip, InterruptedRenderIsCutAndContinued)
{
    auto image = makeImage({0, 0, 8, 8}, {rgbChannel()});
    auto top = makeImage({0, 0, 8, 4}, {rgbChannel()});
    auto bottom = makeImage({0, 4, 8, 8}, {rgbChannel()});
    paintPattern(*top);
    paintPattern(*bottom);

    std::size_t lastTag = 0;
    {
        RIFile file;
        beginFile(file, *image);
        ASSERT_OK(file.WTRenderRegion({}));
        ASSERT_OK(file.WTRegion(top.get(), -1, 0, 0, nullptr));
        ASSERT_OK(file.WTRegion(bottom.get(), -1, 0, 0, nullptr));
        // Taken while the file is open. The block then ends without Close, as an interrupted
        // render would, and judge finds the tags but no index.
        lastTag = static_cast<std::size_t>(file.getInfoTags().back().offset);
    }
    EXPECT_EQ(judge(), "256:40 262:120 281:50 265:60 258[0,0] 258[0,0]");
    const std::string unclosed = readFile(path);

    // 17 bytes end inside the 40-byte header of the last tag, 45 bytes five into its payload. Both
    // are reported with a code and cut back to where that tag began.
    for (const auto& [kept, code] : {std::pair{17u, -99}, std::pair{45u, -100}}) {
        writeFile(path, unclosed.substr(0, lastTag + kept));
        RIFile file;
        ASSERT_OK(file.openForUpdate(path));
        // Starts at -1 to show that the value is filled in even when an error is returned.
        std::int32_t dataTypes = -1;
        EXPECT_EQ(file.ReadInfoTags(&dataTypes).code(), code);
        EXPECT_EQ(dataTypes, 2);
        EXPECT_EQ(readFile(path).size(), lastTag);

        // Even a walk that stops early leaves the stream where appending goes on.
        struct : RIMetadataCallback {
            TagAction parseTag(const RITagHeader&) override { return TagAction::kStop; }
        } stopper;
        EXPECT_EQ(file.ParseFile(stopper).code(), -9);

        ASSERT_OK(file.WTRegion(bottom.get(), -1, 0, 0, nullptr));
        ASSERT_OK(file.Close());
        // The bottom half was written again behind the kept tags, and the index lists all six: 40
        // + 6 * 48 = 328.
        EXPECT_EQ(judge(), "256:40+ 262:120+ 281:50+ 265:60+ 258[0,0]+ 258[0,0]+ 263:328");
        ASSERT_OK(load());
        EXPECT_EQ(findPatternMismatch(loaded), "");
    }
}

} // namespace
} // namespace kelm::test
