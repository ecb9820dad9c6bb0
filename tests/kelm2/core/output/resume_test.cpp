/*
 * Tests how the output core resumes a raw bucket file left by an unfinished render, and what it
 * does when it can't. Resume::interrupt() builds such a file by delivering some buckets and
 * destroying the host without a save or a close; a test may then cut or damage its bytes. A second
 * ResumableHost on the same path reads the file back, and its handler records the calls, bucket
 * corners and extra data it receives. The tests then look at the log, the image in memory and the
 * file. Hosts of one test share a path, so their order matters.
 */
#include "imagefiles/file_channels.h"
#include "imagefiles/loading/image_file_data.h"
#include "imagefiles/loading/load_img_file.h"
#include "tests/kelm2/core/output/output_fixture.h"
#include "tests/support/recording_col_cor.h"

#include <filesystem>

namespace kelm::test {
namespace {

class ResumableHost : public OutputHost {
public:
    explicit ResumableHost(const std::string& pattern) : OutputHost(pattern)
    {
        resume.resumable = 1;
    }

    // Gives an empty string when the image in memory matches the pattern. The fault is copied into
    // a string before unlockImage(), so nothing refers to the image once it is unlocked.
    std::string findImageFault()
    {
        const std::string fault = findPatternMismatch(*core.lockImage());
        core.unlockImage();
        return fault;
    }
};

class Resume : public testing::Test {
public:
    using Change = std::function<void(OutputHost&)>;

    /// Leaves what a killed render does: the file with `buckets` buckets, and never closed.
    void interrupt(int buckets, const Change& change = {})
    {
        // The host is destroyed on return with neither saveOutputFile() nor closeOutputFile()
        // called, and that is what plays the kill. A failing ASSERT_OK leaves this helper, but not
        // the test that called it.
        ResumableHost host(path);
        // Runs before begin(), so that added channels and changed settings are known when the file
        // is started.
        if (change)
            change(host);

        PBufStream data = streamOf(state);
        ASSERT_OK(data.Open());
        ASSERT_OK(host.begin());
        ASSERT_OK(host.core.writeResumingData(data));
        // The number bounds the bucket index and is not a count of new deliveries. On a file that
        // resumes with four buckets, interrupt(5) adds just the fifth.
        host.deliverMissing(buckets);
    }

    void cutOff(std::size_t bytes)
    {
        // The file is read first because the write replaces it, and the string_view points into
        // this copy. The count must not exceed the file's size: the unsigned difference would
        // wrap, and substr() would keep everything.
        const std::string file = readFile(path);
        writeFile(path, std::string_view(file).substr(0, file.size() - bytes));
    }

    const TempFolder folder;
    // Declared after folder, since members are initialised in order of declaration and this one
    // calls folder.path().
    const std::string path = folder.path("img.tnimg");
    // Made once for each test, so the bytes that one host writes can be compared with those that a
    // later host's handler receives.
    const std::string state = randomBytes(3000);
};

TEST_F(Resume, GoesOnFromAFileCutInATag)
{
    // The fifth bucket loses its last channel twice, which leaves four blocks for three channels.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // In the second round this host itself resumes from the cut file, so the test covers a
        // resume of a resumed file.
        interrupt(5);
        cutOff(9);
    }

    ResumableHost host(path);
    ASSERT_OK(host.renderAndSave());
    EXPECT_OK(host.core.closeOutputFile(true, 0));

    EXPECT_TRUE(host.core.isResumed());
    EXPECT_EQ(host.handler.calls, (Lines{"tiles 16x16", "buckets", "data"}));
    // The image is 64x48 and the tiles are 16x16, so a row holds 64 / 16 = 4 buckets and 12 fill
    // the image. The four complete buckets are the row at y = 0.
    EXPECT_EQ(host.handler.corners,
              (std::set<std::pair<int, int>>{{0, 0}, {16, 0}, {32, 0}, {48, 0}}));
    EXPECT_EQ(host.handler.resumingData, state);

    const std::string resuming = "info: Resuming image file \"" + path + "\": ";
    // The whole log is compared, so a message too many fails the test just like a missing one.
    EXPECT_EQ(host.log.lines,
              (Lines{resuming + "partially written data found and truncated",
                     resuming + "4 completed buckets found",
                     "info: Additional resuming data loaded successfully from resumed image",
                     "info: Successfully written image file \"" + path + "\"\n"}));
    EXPECT_EQ(host.findImageFault(), "");
    EXPECT_EQ(findRawFileFault(path), "");
}

TEST_F(Resume, DropsADamagedBlockAndWhatFollowsAndRendersThoseBucketsAgain)
{
    interrupt(6);
    // A bucket has two colour blocks here, so index 4 among the 258 tags belongs to bucket 4 / 2 =
    // 2, the third one. Four bytes replace four bytes, which keeps the offsets of the later tags.
    runPython(kWalkRawFile + R"(
at = [t[0] for t in tags if t[1] == 258][4] + 45
open(sys.argv[1], 'wb').write(data[:at] + b'\x77' * 4 + data[at + 4:])
)",
              {path});

    // The third bucket's colour block is damaged.
    ResumableHost host(path);
    ASSERT_OK(host.renderAndSave());
    // Buckets four to six were not touched, but they lie behind the damage and go with it: of six
    // written buckets, two remain.
    EXPECT_EQ(host.handler.corners, (std::set<std::pair<int, int>>{{0, 0}, {16, 0}}));
    EXPECT_EQ(host.log.lines.front(),
              "info: Resuming image file \"" + path + "\": damaged data found and cut off");
    EXPECT_EQ(host.log.lines.back(), "info: Successfully written image file \"" + path + "\"\n");
    EXPECT_EQ(host.findImageFault(), "");
    EXPECT_EQ(findRawFileFault(path), "");
}

TEST_F(Resume, RendersOnlyTheBucketsMissingFromItsFile)
{
    // A channel that the file lists without blocks must not make every bucket look incomplete.
    const struct {
        const char* channels;
        int flags;
    } cases[] = {
        {"all with pixels", 0},
        {"one listed without pixels", TUtils::kChannelNotSaved | kChannelAlwaysListed},
        {"one listed without a buffer", TUtils::kChannelNoBuffer | kChannelAlwaysListed},
    };
    for (const auto& [channels, flags] : cases) {
        SCOPED_TRACE(channels);
        // The cases share one path. Without this, the second case would start from the finished
        // file of the first.
        std::remove(path.c_str());
        // Applied to the killed host and to the resuming one alike, because a channel that is
        // missing from the file makes the core refuse it. With flags 0 no channel is added.
        const Change configure = [flags](OutputHost& host) {
            if (flags)
                host.addChannel("Listed", TUtils::DataType::Float, 1002, flags);
        };
        interrupt(5, configure);

        ResumableHost host(path);
        configure(host);
        ASSERT_OK(host.begin());
        std::set<std::pair<int, int>> written;
        for (int bucket = 0; bucket < 5; ++bucket)
            written.insert({OutputHost::rectOf(bucket).x0, OutputHost::rectOf(bucket).y0});
        EXPECT_EQ(host.handler.corners, written);

        // Each bucket once, in its two colour channels.
        host.deliverMissing();
        ASSERT_OK(host.core.saveOutputFile());
        // 12 buckets with two colour blocks give 24. One bucket stored twice would make it 26, and
        // one lost bucket 22.
        EXPECT_EQ(runPython(kWalkRawFile + "print(sum(t[1] == 258 for t in tags))", {path}),
                  "24\n");
    }
}

TEST_F(Resume, ASaveDuringTheRenderLeavesAWholeFileThatGoesOn)
{
    // The colour blocks of each bucket, the renderer information, and whether an index ends it.
    const std::string countTags = kWalkRawFile + R"(
print(sum(t[1] == 258 for t in tags) // 2, sum(t[1] == 275 for t in tags), tags[-1][0] == index)
)";
    {
        ResumableHost host(path);
        PBufStream data = streamOf(state);
        ASSERT_OK(data.Open());
        ASSERT_OK(host.begin());
        ASSERT_OK(host.core.writeResumingData(data));
        host.deliverMissing(4);

        // A checkpoint: the file is whole, and nothing says that the render has completed.
        ASSERT_OK(host.core.saveOutputFile());
        // Four buckets, no renderer information, and an index as the last tag. The renderer
        // information is expected once the image is complete, so 0 is right for a checkpoint.
        EXPECT_EQ(runPython(countTags, {path}), "4 0 True\n");
        EXPECT_EQ(host.log.lines.back(),
                  "info: Successfully written incomplete resumable image file \"" + path + "\"");

        // These five buckets arrive after the checkpoint wrote its index, so the index is no
        // longer the last tag. The resume below must find them all the same: 4 + 5 = 9.
        for (int bucket = 4; bucket < 9; ++bucket)
            host.deliver(OutputHost::rectOf(bucket));
    }

    // Killed: what came after the checkpoint is there, and nothing says the render ended.
    EXPECT_EQ(runPython(countTags, {path}), "9 0 False\n");
    ResumableHost host(path);
    ASSERT_OK(host.begin());
    EXPECT_EQ(host.handler.calls, (Lines{"tiles 16x16", "buckets", "data"}));
    EXPECT_EQ(host.handler.corners.size(), 9u);
    EXPECT_EQ(host.handler.resumingData, state);

    // Adds the tenth bucket and saves, so that a resumed file goes through a checkpoint of its own
    // before the last two buckets complete it.
    host.deliverMissing(10);
    ASSERT_OK(host.core.saveOutputFile());
    for (int bucket = 10; bucket < OutputHost::kBuckets; ++bucket)
        host.deliver(OutputHost::rectOf(bucket));
    ASSERT_OK(host.core.saveOutputFile());
    EXPECT_OK(host.core.closeOutputFile(true, 0));
    // The renderer information must be there exactly once, although two saves and a close ran on
    // this host.
    EXPECT_EQ(runPython(countTags, {path}), "12 1 True\n");
    EXPECT_EQ(findRawFileFault(path), "");
}

TEST_F(Resume, ACheckpointOfAnImageWrittenWholeLeavesItResumable)
{
    // The killed host, the resuming one and the one that finds the image complete all need the
    // same setting.
    const auto makeHost = [&] {
        auto host = std::make_unique<ResumableHost>(path);
        host->resume.wholeImageOutput = 1;
        return host;
    };
    {
        const auto host = makeHost();
        PBufStream data = streamOf(state);
        ASSERT_OK(data.Open());
        ASSERT_OK(host->begin());
        ASSERT_OK(host->core.writeResumingData(data));
        host->deliverMissing(5);
        ASSERT_OK(host->core.saveOutputFile());
        EXPECT_EQ(host->log.lines.back(),
                  "info: Successfully written incomplete resumable image file \"" + path + "\"");
        for (int bucket = 5; bucket < 7; ++bucket)
            host->deliver(OutputHost::rectOf(bucket));
    }

    // Killed after the checkpoint: the buckets are there, and the rest is rendered.
    const auto resumed = makeHost();
    ASSERT_OK(resumed->begin());
    EXPECT_EQ(resumed->handler.calls, (Lines{"tiles 16x16", "buckets", "data"}));
    // Five buckets from before the checkpoint and two from after it. The setting must not hold the
    // buckets back until the image is complete, or a kill would lose them.
    EXPECT_EQ(resumed->handler.corners.size(), 7u);
    resumed->deliverMissing();
    ASSERT_OK(resumed->core.saveOutputFile());
    EXPECT_EQ(resumed->log.lines.back(),
              "info: Successfully written image file \"" + path + "\"\n");
    EXPECT_EQ(findRawFileFault(path), "");

    // The file now holds the complete image, so the handler gets the single call "complete" in
    // place of tiles, buckets and data.
    const auto finished = makeHost();
    ASSERT_OK(finished->begin());
    EXPECT_EQ(finished->handler.calls, Lines{"complete"});
}

TEST_F(Resume, AnImageWrittenWholeThatCannotResumeIsStillWrittenWhole)
{
    interrupt(5, [](OutputHost& host) { host.resume.wholeImageOutput = 1; });

    // Another channel list: the render starts afresh, and its save writes the image as it is.
    ResumableHost host(path);
    host.resume.wholeImageOutput = 1;
    const int result =
        host.addChannel("Denoised", TUtils::DataType::Color, TUtils::kAliasDenoiserResult);
    host.setup.outputFile.bitDepth = 32;
    // An error is expected, because the file has no "Denoised" channel. That is why
    // setUpAndResume() is called on its own here; beginOutputFile() must still work after it.
    EXPECT_TRUE(host.setUpAndResume());
    ASSERT_FALSE(host.core.isResumed());
    ASSERT_OK(host.core.beginOutputFile());
    host.deliverMissing();
    const TUtils::Color denoised(0.25f, 0.5f, 0.75f);
    // Filled in the core's image after the last bucket was delivered, so these values reach the
    // file through the save and not through a bucket.
    fillChannel(*host.core.lockImage(), result, denoised);
    host.core.unlockImage();
    ASSERT_OK(host.core.saveOutputFile());

    ImageFileData saved;
    ASSERT_OK(loadImgFile(saved, path.c_str()));
    const int index = saved.findChannelByAlias(TUtils::kAliasDenoiserResult);
    ASSERT_GE(index, 0);
    EXPECT_EQ(pixelAt(saved, index, 0, 0), denoised);
}

TEST_F(Resume, KeepsTheFileOfAProgressiveRenderWithinTwiceItsLatestBuckets)
{
    // Each pass but the last differs from the pattern in one pixel of each bucket.
    constexpr int kPasses = 20;
    std::uintmax_t onePass = 0;
    std::uintmax_t largest = 0;
    {
        ResumableHost host(path);
        ASSERT_OK(host.begin());
        for (int pass = 0; pass < kPasses; ++pass) {
            for (int index = 0; index < OutputHost::kBuckets; ++index) {
                const TUtils::RegionRect rect = OutputHost::rectOf(index);
                const auto bucket = makeImage(rect, host.channels);
                paintPattern(*bucket);
                // Passes 0 to 18 raise one red value by 1 to 19, and pass 19 leaves the pattern as
                // it is. If the resume took an older copy of a bucket, the image check at the end
                // would fail.
                if (pass < kPasses - 1)
                    pixelAt(*bucket, 0, rect.x0, rect.y0).r += 1.0f + static_cast<float>(pass);
                EXPECT_OK(host.core.putRegion(*bucket));
                // Measured after each bucket and not after each pass, so a peak in the middle of a
                // pass counts too.
                largest = std::max(largest, std::filesystem::file_size(path));
            }
            if (pass == 0)
                onePass = std::filesystem::file_size(path);
        }
    }

    // The limit is 2.25 times the first pass. If that took 40000 bytes, 80000 + 10000 = 90000
    // would be allowed, while 20 passes simply appended would need about 800000. Outdated buckets
    // must therefore be dropped while the render runs.
    EXPECT_LE(largest, 2 * onePass + onePass / 4);
    // Whatever the core does to shrink the file, no second file may stay in the folder.
    EXPECT_EQ(folder.list(), Lines{"img.tnimg"});
    EXPECT_EQ(findRawFileFault(path), "");

    // Killed at the end of the last pass, it resumes complete.
    ResumableHost resumed(path);
    ASSERT_OK(resumed.begin());
    EXPECT_EQ(resumed.handler.corners.size(), std::size_t{OutputHost::kBuckets});
    EXPECT_EQ(resumed.findImageFault(), "");
}

TEST_F(Resume, GivesTheOpenExrFileOfAnUninterruptedRender)
{
    // Corrected pixels must not be corrected again, and an unsaved channel shifts the file's list.
    RecordingColCor doubling;
    // The settings take the address of this pointer, so it has to outlive the hosts that are
    // configured with it.
    ColCor* corrector = &doubling;
    const auto configure = [&](OutputHost& host, const char* name) {
        // The host starts with three channels, so "Scratch" gets index 3 and "Light" index 4.
        // Without "Scratch", "Light" is at index 3 in the file; going by index alone would mix the
        // two up.
        host.addChannel("Scratch", TUtils::DataType::Color, 1001, TUtils::kChannelNotSaved);
        host.addChannel("Light");
        host.useExr(true);
        host.setup.outputFile.colorCorrections = {1, 1, &corrector};
        host.resume.outputPattern = folder.path(name).c_str();
    };

    ResumableHost straight(path);
    configure(straight, "straight.exr");
    ASSERT_OK(straight.renderAndSave());

    interrupt(7, [&](OutputHost& host) { configure(host, "img.exr"); });
    ResumableHost host(path);
    configure(host, "img.exr");
    host.handler.pixelsWanted = true;
    ASSERT_OK(host.renderAndSave());

    EXPECT_EQ(host.handler.calls, (Lines{"tiles 16x16", "buckets"}));
    EXPECT_EQ(host.handler.corners.size(), 7u);
    // Compared inside EXPECT_TRUE, so that a failure does not print two binary files.
    EXPECT_TRUE(folder.read("img.exr") == folder.read("straight.exr"));
}

TEST_F(Resume, KeepsPixelsWithTheirChannelWhenTheOrderChanges)
{
    const auto configure = [&](OutputHost& host, const char* first, const char* second) {
        host.addChannel(first);
        host.addChannel(second);
        host.useExr(true);
        host.resume.outputPattern = folder.path("img.exr").c_str();
    };
    interrupt(4, [&](OutputHost& host) { configure(host, "Key", "Fill"); });
    // Resumes with the four buckets of the first attempt and adds buckets five to eight with the
    // two channels swapped.
    interrupt(8, [&](OutputHost& host) { configure(host, "Fill", "Key"); });

    ResumableHost host(path);
    configure(host, "Fill", "Key");
    ASSERT_OK(host.begin());

    // The file has no right place for the buckets of the second attempt.
    EXPECT_EQ(host.handler.corners.size(), 4u);

    // The pattern depends on the channel's index, and bucket 0 comes from the first attempt, where
    // "Key" was 3 and "Fill" was 4. Now "Fill" is 3 and "Key" is 4, so a resume by index would
    // swap the two expected values below.
    const auto painted = makeImage(OutputHost::rectOf(0), host.channels);
    paintPattern(*painted);
    const auto& image = *host.core.lockImage();
    EXPECT_EQ(pixelAt(image, image.findChannelByName("Key"), 1, 1), pixelAt(*painted, 3, 1, 1));
    EXPECT_EQ(pixelAt(image, image.findChannelByName("Fill"), 1, 1), pixelAt(*painted, 4, 1, 1));
    host.core.unlockImage();

    host.deliverMissing();
    EXPECT_OK(host.core.saveOutputFile());
}

TEST_F(Resume, LeavesTheFileOfAnotherImageAsItWasAndSaysWhy)
{
    ASSERT_OK(ResumableHost(path).renderAndSave());
    const std::string finished = readFile(path);

    const std::pair<Change, const char*> cases[] = {
        {[](OutputHost& host) { host.setup.outputFile.width = 80; },
         "The resolution of the output file (64x48) doesn't match the current one (80x48)"},
        {[](OutputHost& host) {
             host.resume.region = {0, 1, 1, 8, 8};
         },
         "The render region of the output file doesn't match the current one"},
        {[](OutputHost& host) { host.addChannel("New"); },
         "The channel \"New\" is not in the output file"},
        {[](OutputHost& host) { host.channels.removeAt(1); },
         "The channel \"Alpha\" of the output file is not rendered"},
        {[](OutputHost& host) {
             // The host's own channels are "RGB color", "Alpha" and "Depth". Adding another
             // "Depth" and removing index 2 keeps the name but changes the type.
             host.addChannel("Depth");
             host.channels.removeAt(2);
         },
         "The channel \"Depth\" is of another type in the output file"},
        {[](OutputHost& host) { std::swap(host.channels[1], host.channels[2]); },
         "The channels of the output file don't match the current ones"},
    };
    for (const auto& [change, message] : cases) {
        SCOPED_TRACE(message);
        ResumableHost host(path);
        change(host);
        // Stops short of beginOutputFile(), to see the file as the refused resume leaves it. The
        // next case needs it unchanged as well.
        const ErrorChain error = host.setUpAndResume();

        // Ends the test when there is no such error, before the next line follows the pointers of
        // the chain.
        ASSERT_EQ(error.message(), "Error resuming image file \"" + path + "\"");
        EXPECT_STREQ(error.head()->cause->message, message);
        EXPECT_EQ(host.log.lines, Lines{"warning: Cannot resume image file \"" + path +
                                        "\": " + message + "; the render starts afresh"});
        EXPECT_FALSE(host.core.isResumed());
        EXPECT_EQ(host.handler.calls, Lines{});
        EXPECT_TRUE(readFile(path) == finished) << message;
    }
}

TEST_F(Resume, StartsAfreshWithoutAWholeHead)
{
    interrupt(1);
    // Kept in memory, because the renders below replace the file on disk and the cuts are taken
    // from this first version.
    const std::string file = readFile(path);

    // No file; then cuts in the header, the resolution, the channel list and the channel names.
    for (const int size : {-1, 0, 20, 32, 50, 300, 500}) {
        SCOPED_TRACE(size);
        // -1 means no file and needs its own branch: substr() would take it as npos and keep the
        // whole file.
        if (size < 0)
            std::remove(path.c_str());
        else
            writeFile(path, file.substr(0, size));

        ResumableHost host(path);
        ASSERT_OK(host.renderAndSave());
        EXPECT_FALSE(host.core.isResumed());
        EXPECT_EQ(host.handler.calls, Lines{});
        EXPECT_EQ(findRawFileFault(path), "");
    }
}

TEST_F(Resume, FindsAWholeImageComplete)
{
    ResumableHost first(path);
    first.resume.wholeImageOutput = 1;
    ASSERT_OK(first.renderAndSave());

    ResumableHost host(path);
    ASSERT_OK(host.begin());
    EXPECT_EQ(host.handler.calls, Lines{"complete"});
    // The first host never called writeResumingData(). The lack of that data is worth a warning,
    // but the image still counts as complete.
    EXPECT_EQ(host.log.lines.back(),
              "warning: Additional resuming data not found in resumed image");
    EXPECT_EQ(host.findImageFault(), "");
}

TEST_F(Resume, SurvivesResumingDataThatFails)
{
    {
        ResumableHost first(path);
        FakeStream endsEarly("abc");
        // Claims 5000 bytes but holds three, so the write must fail. The file has to stay usable
        // after that, as the good data and three buckets follow in it.
        endsEarly.claimedSize = 5000;
        PBufStream good = streamOf(state);
        ASSERT_OK(endsEarly.Open());
        ASSERT_OK(good.Open());

        ASSERT_OK(first.begin());
        EXPECT_TRUE(first.core.writeResumingData(endsEarly));
        EXPECT_OK(first.core.writeResumingData(good));
        first.deliverMissing(3);
    }

    ResumableHost host(path);
    host.handler.dataError = makeError("host", 42, "Stale");
    const ErrorChain error = host.setUpAndResume();
    // The handler's error is passed on to the caller, but unlike a mismatch of the image it does
    // not undo the resume.
    EXPECT_EQ(getErrorCode(error, 1), 42);
    EXPECT_TRUE(host.core.isResumed());
    EXPECT_EQ(host.handler.corners.size(), 3u);

    ASSERT_OK(host.core.beginOutputFile());
    host.deliverMissing();
    EXPECT_OK(host.core.saveOutputFile());
    EXPECT_EQ(findRawFileFault(path), "");
}

TEST_F(Resume, TakesNothingFromAFileThatItCannotRead)
{
    // Damaged pixels are cut off; a channel of an unknown type is not the render's.
    const struct {
        const char* damage;
        bool resumed;
        const char* line;
    } cases[] = {
        {"at = next(t[0] for t in tags if t[1] == 258) + 45", true,
         "info: Resuming image file \"%s\": damaged data found and cut off"},
        {"at = next(t[0] for t in tags if t[1] == 262) + 44", false,
         "warning: Cannot resume image file \"%s\": The channel \"RGB color\" is of another "
         "type in the output file; the render starts afresh"},
    };
    for (const auto& [damage, resumed, line] : cases) {
        SCOPED_TRACE(damage);
        std::remove(path.c_str());
        interrupt(4);
        runPython(kWalkRawFile + damage +
                      "\nopen(sys.argv[1], 'wb').write(data[:at] + b'\\x77' * 4 + data[at + 4:])",
                  {path});

        ResumableHost host(path);
        host.resume.wholeImageOutput = 1;
        // The second case returns an error by design. The outcome is checked below through
        // isResumed() and the first line of the log.
        host.setUpAndResume().ignore();
        ASSERT_OK(host.core.beginOutputFile());
        host.deliverMissing();
        EXPECT_OK(host.core.saveOutputFile());
        EXPECT_EQ(host.core.isResumed(), resumed);
        EXPECT_EQ(host.log.lines.front(), TUtils::formatString(line, path.c_str()).ptr());
        EXPECT_EQ(findRawFileFault(path), "");
    }
}

} // namespace
} // namespace kelm::test
