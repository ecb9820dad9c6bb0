/*
 * Writes raw image files with RIFile and RIFileMT and checks them byte for byte, through the tag
 * summary of judge(), by loading them again, or with a Python script that shares no code with the
 * writer. A file is created, given its header, then its tags and pixel blocks, and closed, which
 * adds index 263 at the end. Several tests repeat the work with one thread and with four and
 * expect the same result. The correctors defined or used here stand in for colour correction, so
 * that its calls, its results and its duration can be checked.
 */
#include "foundation/progress_callback.h"
#include "imagefiles/file_channels.h"
#include "tests/imagefiles/raw/raw_fixture.h"
#include "tests/support/pump_times.h"
#include "tests/support/run_program.h"

#include <gmock/gmock.h>

#include <atomic>

namespace kelm::test {
namespace {

using testing::HasSubstr;
using TUtils::Color;
using TUtils::DataType;

using RawWriter = RawFileTest;

/// Writes the place and the alpha that it was given into each pixel.
struct PlaceCorrector : ColCor {
    int apply(Color* pixels, const Color* alpha, int count, int x, int y, int mode) override
    {
        // These checks run inside the writer's call, so they also prove that begin() came before
        // the first pixel and that no second series was open.
        EXPECT_EQ(mode, 1);
        EXPECT_EQ(openSeries, 1);
        // The values depend on position alone, so a block handed over with a wrong origin shows up
        // in the loaded file. A missing alpha gives -1.
        for (int i = 0; i < count; ++i)
            pixels[i] = {float(x + i), float(y), alpha ? alpha[i].r : -1.0f};
        return 0;
    }

    void begin(int, bool, int colorSpace) override
    {
        EXPECT_EQ(colorSpace, 2);
        ++openSeries;
    }

    void end(int) override { --openSeries; }

    // Atomic because a file with four threads may call apply() from several of them at once.
    std::atomic<int> openSeries = 0;
};

TEST_F(RawWriter, SmallestClosedFileByteForByte)
{
    RIFile file;
    ASSERT_OK(file.Create(path));
    // The header takes 32 bytes in the file even though 16 is passed here.
    ASSERT_OK(file.WriteHeader(16));
    ASSERT_OK(file.WTResolution(7, 5, 1.0f));
    ASSERT_OK(file.Close());

    const std::string resolution = tag(256, {7, 5, 0x3F800000});
    // The 64-bit 72 is the offset of the index: 32 bytes of header and 40 of the resolution tag.
    // The index holds one entry, a copy of that tag's 40-byte header followed by its offset, 32.
    EXPECT_EQ(readFile(path), "PMTN" + packed(1, 3, std::int64_t{72}, 1, 0, 0) + resolution +
                                  tag(263, {1}, packed(resolution, std::int64_t{32})));
    // A second Close() reports an error and does no harm to the file already finished.
    EXPECT_STREQ(file.Close().message(), "No file stream.");
}

TEST_F(RawWriter, EveryTagHasItsSizeAndFourStayOutOfTheIndex)
{
    auto image = makeImage({0, 0, 3, 2}, {rgbChannel()});
    PBufStream resuming;
    ASSERT_OK(resuming.assign("resume", 6));

    RIFile file;
    beginFile(file, *image);
    EXPECT_OK(file.WTTileInfo(64, 32, 1));
    EXPECT_OK(file.WTCameraInfo({}));
    EXPECT_OK(file.WTRenderRegion({}));
    EXPECT_OK(file.WTSceneInfo({}));
    EXPECT_OK(file.WTTovanInfo(initRendererInfoTable()));
    // Neither this empty table nor the empty attributes below add a tag: the summary shows one 275
    // and one 279.
    EXPECT_OK(file.WTTovanInfo({}));
    EXPECT_OK(file.WTExtraAttributes("a=1"));
    EXPECT_OK(file.WTExtraAttributes(""));
    EXPECT_OK(file.WTPreview("rgbrgb", 2, 1));
    EXPECT_OK(file.WTStamp("1", 1));
    EXPECT_OK(file.WTOverlayTexts("12", 2));
    EXPECT_OK(file.WTTovanSettings("123", 3));
    EXPECT_OK(file.WTColorCorrections("1234", 4));
    EXPECT_OK(file.WTTovanRTSettings("12345", 5));
    // Unlike empty attributes, an empty stream is written, as a bare tag of 40 bytes.
    EXPECT_OK(file.WTColorCorrectionsKELM2("", 0));
    EXPECT_OK(file.WTNote("note"));
    EXPECT_OK(file.WTStampText("text"));
    EXPECT_OK(file.WTFrameNumber(9));

    // What is refused leaves no trace.
    EXPECT_STREQ(file.WTResumingData(resuming).message(), "Resuming data stream not opened");
    EXPECT_STREQ(file.WTNote(nullptr).message(), "No note");
    EXPECT_TRUE(file.WTStamp("", -1));
    // With its 40-byte header this tag would take 0x100000000 bytes, one more than its unsigned
    // 32-bit size field can hold.
    EXPECT_TRUE(file.WriteTagHeader(RITag::kStamp, 0xFFFFFFFFLL - 39));

    // The same stream that was refused above is accepted once it is open.
    ASSERT_OK(resuming.Open());
    EXPECT_OK(file.WTResumingData(resuming));
    ASSERT_OK(file.Close());

    // Sixteen tags carry a +, so the index takes 40 + 16 * 48 = 808 bytes. Tags 264, 265, 267 and
    // 275 are written but not listed.
    EXPECT_EQ(judge(), "256:40+ 262:120+ 281:50+ 257:40+ 264:144 265:60 267:45 275:81 279:43+ "
                       "266:46+ 268:41+ 272:42+ 273:43+ 274:44+ 276:45+ 282:40+ 269:1064+ 271:45+ "
                       "278:40+ 277:46+ 263:808");
    EXPECT_THAT(readFile(path), HasSubstr(tag(277, {6, 1}, "resume")));
}

TEST_F(RawWriter, BlocksHoldTheirPlaceAndPixelsForAnotherReader)
{
    auto bucket = makeImage({10, 20, 12, 21}, {{"id", DataType::Int}});
    // The two pixels hold 10 * 100 + 20 = 1020 and 11 * 100 + 20 = 1120, so swapped axes or a
    // wrong origin would show.
    paintChannel(*bucket, 0, [](int x, int y) { return x * 100 + y; });

    RIFile file;
    ASSERT_OK(file.Create(path));
    ASSERT_OK(file.WriteHeader(32));
    ASSERT_OK(file.WTRegion(bucket.get(), -1, 5, 77, nullptr));
    ASSERT_OK(file.Close());

    // The script skips the 32-byte file header, then reads a tag header of 4 + 4 + 8 * 4 = 40
    // bytes. Unpacking fails unless the inflated block is exactly two integers long.
    EXPECT_EQ(runPython(R"(
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()[32:]
kind, size, *p = struct.unpack_from('<iI8i', data)
print(kind, p, struct.unpack('<2i', zlib.decompress(data[40:size])), end='')
)",
                        {path}),
              "261 [4, 10, 20, 2, 1, 4, 77, 0] (1020, 1120)");
}

TEST_F(RawWriter, ChannelNumbersArePositionsInTheChannelList)
{
    auto image = makeImage({0, 0, 2, 2},
                           {{"no buffer yet"},
                            {"unlisted", DataType::Color, 1000, TUtils::kChannelNotSaved},
                            {"named only", DataType::Color, 1000, 0x200 | kChannelAlwaysListed},
                            {"last", DataType::Float}});
    // Without a buffer this channel is still listed, but it has no block.
    image->getChannel(0)->buffer.reset();
    fillChannel(*image, 3, 0.5f);

    for (const int threads : {1, 4}) {
        RIFileMT file(nullptr, threads);
        beginFile(file, *image);
        ASSERT_OK(file.WTRegionMT(image.get(), -1, 0, 0, nullptr));
        ASSERT_OK(file.Close());
        // The list leaves out "unlisted", so "last" moves from position 3 to 2, and its block
        // carries 2. Three entries of 80 bytes make the list 40 + 3 * 80 = 280 bytes long.
        EXPECT_EQ(judge(), "256:40+ 262:280+ 281:70+ 260[2,0]+ 263:232");

        ASSERT_OK(load());
        ASSERT_EQ(loaded.getChannelCount(), 3);
        // "named only" has no block in the file, yet the loader gives it a buffer.
        EXPECT_TRUE(loaded.getChannelBuffer(1));
        EXPECT_EQ(loaded.getChannel(2)->flags, 0x4000);
        EXPECT_EQ(pixelAt<float>(loaded, 2, 1, 1), 0.5f);
    }
}

TEST_F(RawWriter, CorrectedColourIsStoredBesideTheRenderedOne)
{
    auto image =
        makeImage({0, 0, 9, 4}, {rgbChannel(), alphaChannel(), {"fx", DataType::Color, 153}});
    // PlaceCorrector expects this value as the colour space in begin().
    image->setSetupValue(2);
    paintPattern(*image);
    PlaceCorrector corrector;
    // A null entry in the list is passed over.
    ColCor* const correctors[] = {nullptr, &corrector};

    for (const int threads : {1, 4}) {
        RIFileMT file(nullptr, threads);
        ASSERT_OK(file.setColorCorrections(true, 2, correctors));
        beginFile(file, *image);
        ASSERT_OK(file.WTRegionMT(image.get(), -1, kRIColorCorrected, 0, nullptr));
        ASSERT_OK(file.Close());

        // Channel 0 leaves two blocks, 258 first and 280 somewhere after it.
        EXPECT_THAT(judge(), testing::ContainsRegex(R"(258\[0,1\].* 280\[0,0\])"));
        EXPECT_THAT(judge(), testing::AllOf(HasSubstr("258[1,0]"), HasSubstr("280[2,0]")));
        // Correction must work on a copy: the source image still holds its pattern.
        EXPECT_EQ(findPatternMismatch(*image), "");
        EXPECT_EQ(corrector.openSeries, 0);

        // With true the loader returns the rendered pixels, with false the corrected ones, whose
        // blue is the alpha of the same pixel.
        ASSERT_OK(load(threads, true));
        EXPECT_EQ(findPatternMismatch(loaded), "");
        ASSERT_OK(load(threads, false));
        EXPECT_EQ(pixelAt(loaded, 0, 7, 3), (Color{7.0f, 3.0f, pixelAt(*image, 1, 7, 3).r}));
    }

    RIFile file;
    ASSERT_OK(file.setColorCorrections(true, 2, correctors));
    beginFile(file, *image);
    // Correctors alone are not enough. Without kRIColorCorrected the second block is not written.
    ASSERT_OK(file.WTRegion(image.get(), -1, 0, 0, nullptr));
    ASSERT_OK(file.Close());
    EXPECT_THAT(judge(), testing::Not(HasSubstr("280[")));
}

TEST_F(RawWriter, EmptyBlockIsStillAZlibStream)
{
    TUtils::ChunkedBuffer pixels;
    pixels.setLayout(4, 64);

    RIFile file;
    ASSERT_OK(file.Create(path));
    ASSERT_OK(file.WriteHeader(32));
    // The block is 4 pixels wide and 0 high. Its payload must still inflate, or the loads below
    // would fail.
    ASSERT_OK(file.WTChan({.pixels = &pixels, .block = {DataType::Float, 0, 0, 4, 0}}));
    ASSERT_OK(file.Close());

    EXPECT_EQ(judge(), "260[0,0]+ 263:88");
    EXPECT_OK(load(1));
    EXPECT_OK(load(4));
}

TEST_F(RawWriter, OneThreadPumpsTheHostWhileAChannelIsWritten)
{
    using namespace std::chrono_literals;
    struct PumpingProgress : TUtils::ProgressCallback {
        int isAborted() override { return 0; }
        void setAbort(int) override {}
        bool pumpsMessages() override { return true; }
        void pumpMessages() override { times.pump(); }

        PumpTimes times;
    };

    // 1.4 s for the corrected colour channel.
    auto image = makeImage({0, 0, 16, 48}, {rgbChannel(), alphaChannel()});
    // At 30 ms for each of the 48 rows, the channel takes 1440 ms.
    SlowCorrector corrector(30ms);
    corrector.armed = true;
    ColCor* const correctors[] = {&corrector};
    RIFileMT file(nullptr, 1);
    ASSERT_OK(file.setColorCorrections(true, 1, correctors));
    beginFile(file, *image);

    PumpingProgress progress;
    progress.times.start();
    ASSERT_OK(file.WTRegionMT(image.get(), -1, kRIColorCorrected, 0, &progress));
    progress.times.stop();
    ASSERT_OK(file.Close());

    // Generous for a busy machine, and still far below the time of the channel.
    EXPECT_GE(progress.times.total(), 1300ms);
    EXPECT_LE(progress.times.longestWait(), 500ms) << progress.times.count() << " pumps";
    EXPECT_EQ(progress.times.countElsewhere(), 0);
}

TEST_F(RawWriter, FullDiskFailsTheRegionAndClosesTheFile)
{
    auto image = makeImage({0, 0, 64, 64}, channelsOfEveryType());
    paintPattern(*image);

    enum class Way { sequential, parallel, encoded };
    for (const Way way : {Way::sequential, Way::parallel, Way::encoded}) {
        // Declared before the file, which keeps a pointer to it. After the 32-byte header, 68
        // bytes are left for the blocks.
        PBufStream disk;
        ASSERT_OK(disk.allocate(100));
        ASSERT_OK(disk.Open());
        RIFileMT file(nullptr, way == Way::parallel ? 4 : 1);
        ASSERT_OK(file.Create(nullptr, &disk));
        ASSERT_OK(file.WriteHeader(32));

        RIEncodedRegion encoded;
        // Encoding succeeds although the blocks cannot fit, because only appendRegion() writes
        // them to the stream.
        ASSERT_OK(file.encodeRegion(*image, 0, 0, encoded));
        const auto error = way == Way::encoded ? file.appendRegion(encoded)
                                               : file.WTRegionMT(image.get(), -1, 0, 0, nullptr);
        EXPECT_STREQ(error.message(), "Error writing channel buffer.");
        EXPECT_THAT(errorText(error), HasSubstr("bytes written"));
        // The failed call has closed the stream itself, without a call of Close().
        EXPECT_EQ(disk.getOpenCount(), 0);
    }
}

} // namespace
} // namespace kelm::test
