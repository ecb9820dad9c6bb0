/*
 * Runs whole renders through a test host, from the setup and the opening of the output to the
 * buckets and the save, and checks what ends up on the disk. The layouts are raw bucket files, raw
 * images written whole, and scan-line, multi-part and tiled OpenEXR files. The image has 64 x 48
 * pixels in 12 buckets of 16 x 16. Tests judge by the returned error, the exact log lines, the
 * names left in a temporary folder, and the file itself, read back by Python, exrheader, oiiotool
 * or the project's own loaders.
 */
#include "foundation/threads/thread_manager.h"
#include "image/output_region.h"
#include "imagefiles/exr/exr_file.h"
#include "imagefiles/loading/image_file_data.h"
#include "imagefiles/loading/load_img_file.h"
#include "imagefiles/loading/read_region_data_cb.h"
#include "kelm2/core/api/channel_attributes.h"
#include "tests/kelm2/core/output/output_fixture.h"
#include "tests/support/file_size_limit.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <future>
#include <latch>
#include <thread>

namespace kelm::test {
namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string successLine(const std::string& path)
{
    // The newline belongs to the text: tests compare complete log lines, so the expected string
    // has to end as the logged one does.
    return "info: Successfully written image file \"" + path + "\"\n";
}

/// The name of the one file in `folder` that a render writes until it takes the name of its output.
std::string findPartialFile(const TempFolder& folder)
{
    Lines partial;
    for (const std::string& name : folder.list()) {
        if (name.starts_with(".kelm-") && name.ends_with(".tmp"))
            partial.push_back(name);
    }
    // EXPECT is used because ASSERT works only in functions that return void. With no match the
    // failure is recorded and an empty name returned, so that front() is not called on an empty
    // list.
    EXPECT_EQ(partial.size(), 1u) << testing::PrintToString(folder.list());
    return partial.empty() ? std::string() : partial.front();
}

void deliverFromEightThreads(OutputHost& host)
{
    // Declared before the threads and so destroyed after them. The vector's destructor joins every
    // jthread, which means that the function returns only when all buckets are delivered and no
    // thread still uses the counter.
    std::atomic<int> next = 0;
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < 8; ++thread) {
        threads.emplace_back([&] {
            // The atomic increment gives each bucket to exactly one thread. The values 0 to 11 are
            // delivered, and each of the eight threads ends on its own first value of 12 or more,
            // so the counter stops at 20.
            for (int bucket; (bucket = next++) < OutputHost::kBuckets;)
                host.deliver(OutputHost::rectOf(bucket));
        });
    }
}

/// The buckets of the grid, cut to `region`, from the last row up.
void deliverRegion(OutputHost& host, const RIRenderRegion& region)
{
    // Turns origin and size into an exclusive end. A region at (16, 4) of 32 x 40 pixels gives the
    // area (16, 4)-(48, 44): the bucket (16, 0)-(32, 16) is cut to (16, 4)-(32, 16), while those
    // of the first column end at x = 16, come out empty and are skipped.
    const TUtils::RegionRect area(region.x, region.y, region.x + region.width,
                                  region.y + region.height);
    for (int bucket = OutputHost::kBuckets - 1; bucket >= 0; --bucket) {
        if (const auto rect = OutputHost::rectOf(bucket).intersection(area); !rect.isEmpty())
            host.deliver(rect);
    }
}

/// A tiled render of one region, then of another in a file that the host began again: with
/// `resize`, after a resize that changed nothing.
ErrorChain renderTwoRegions(OutputHost& host, bool resize)
{
    host.useTiledExr();
    const RIRenderRegion first{RIRenderRegion::kRegion, 8, 8, 32, 22};
    const RIRenderRegion second{RIRenderRegion::kRegion, 16, 4, 32, 40};
    host.core.getOutputSettings().region = first;
    if (auto error = host.begin())
        return error;
    deliverRegion(host, first);

    if (resize)
        host.core.resizeImage(OutputHost::kWidth, OutputHost::kHeight, &host.channels);
    // No setupImage comes between the two renders: the resume and the new beginOutputFile alone
    // have to take up this region. Errors go back to the caller, since one test demands success
    // and another accepts either outcome.
    host.core.getOutputSettings().region = second;
    if (auto error = host.core.resumeImageFile(host.resume))
        return error;
    if (auto error = host.core.beginOutputFile())
        return error;
    deliverRegion(host, second);
    return host.core.saveOutputFile();
}

TEST(OutputFile, HoldsTheBucketsOfEightThreads)
{
    const TempFolder folder;
    const std::string path = folder.path("img.tnimg");
    OutputHost host(path);
    host.setup.pixelAspect = 2.0f;

    ASSERT_OK(host.begin());
    deliverFromEightThreads(host);
    ASSERT_OK(host.core.saveOutputFile());
    EXPECT_EQ(host.log.lines, Lines{successLine(path)});

    // The expected picture is made without the output code: the pattern is painted on one whole
    // image, and the bytes of its three channels are laid end to end for the script's standard
    // input.
    const auto whole = makeImage({0, 0, OutputHost::kWidth, OutputHost::kHeight}, host.channels);
    paintPattern(*whole);
    std::string planes;
    for (int channel = 0; channel < 3; ++channel) {
        const auto bytes = channelBytes(*whole, channel);
        planes.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    // Compares each unpacked pixel block with the rows cut from the planes. A pixel takes 12 bytes
    // in a block of kind 258 and 4 in the other kind. Every earlier plane is counted as 64 * 48 *
    // 12 = 36864 bytes, so only the last channel may be narrower: channel 2 begins at 73728. In
    // channel 0, row 1 of the bucket at x = 16, y = 0 begins at (64 + 16) * 12 = 960.
    const std::string script = kWalkRawFile + R"(
planes = sys.stdin.buffer.read()
blocks = [t for t in tags if t[1] in (258, 260)]
for _, kind, (_, x, y, w, h, _, _, channel), payload in blocks:
    size = 12 if kind == 258 else 4
    starts = [channel * 64 * 48 * 12 + ((y + row) * 64 + x) * size for row in range(h)]
    assert zlib.decompress(payload) == b''.join(planes[s:s + w * size] for s in starts)
assert tags[-1][0] == index and tags[0][2][:3] == [64, 48, 0x3F800000]
print([t[1] for t in tags if t not in blocks], len(blocks), len({tuple(t[2]) for t in blocks}))
)";
    // 12 buckets in 3 channels make 36 blocks, and 36 distinct headers mean that none was written
    // twice in place of another. The list before them fixes the order of all other tags.
    EXPECT_EQ(runPython(script, {path}, planes),
              "[256, 265, 257, 262, 281, 264, 275, 263] 36 36\n");
}

TEST(OutputFile, TakesEveryOpenExrRoute)
{
    const struct {
        const char* route;
        bool inMemory;
        bool rawAlongside;
        int multiPart;
        int bitDepth;
        int compression;
        Lines header;
    } cases[] = {
        {"scan lines", true, false, 0, 16, 5, {"scanlineimage", "R, 16-bit", "piz"}},
        {"raw alongside", true, true, 0, 32, 2, {"scanlineimage", "R, 32-bit", "run-length"}},
        {"multi-part", true, false, 1, 32, 1, {"part 1", "compression): none"}},
        {"tiles", false, true, 1, 32, 4, {"tile size 16 by 16", "R, 32-bit", "multi-scanline"}},
    };
    // The header strings pair with the numbers in the same row: compression 5 must read back as
    // piz, 2 as run-length, 1 as none and 4 as multi-scanline. Each string is looked for by
    // itself, so their order in the printed header does not matter.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.route);
        const TempFolder folder;
        const std::string path = folder.path("img.exr");
        OutputHost host(path);
        host.useExr(test.rawAlongside);
        if (!test.inMemory)
            host.setup.flags = ImageSetup::kWriteOutputFile;
        host.setup.outputFile.exrMultiPart = test.multiPart;
        host.setup.outputFile.bitDepth = test.bitDepth;
        host.setup.outputFile.exrCompression = test.compression;
        host.resume.resumable = !test.inMemory; // Which a tiled file cannot be, and says so.

        PBufStream data = streamOf("state");
        ASSERT_OK(data.Open());
        ASSERT_OK(host.begin());
        // Resuming data is handed over on every route, even where the file cannot be resumed, and
        // must be accepted without an error. An extra log line would show in the exact comparison
        // below.
        ASSERT_OK(host.core.writeResumingData(data));
        deliverFromEightThreads(host);
        ASSERT_OK(host.core.saveOutputFile());
        Lines lines{successLine(path)};
        if (!test.inMemory)
            lines.insert(lines.begin(), "warning: A tiled OpenEXR file cannot be resumed: \"" +
                                            path + "\" is written from the start");
        EXPECT_EQ(host.log.lines, lines);
        // The tiled case asks for a raw file alongside too, but without the image in memory it is
        // expected to leave the OpenEXR file alone in the folder.
        const bool rawBeside = test.rawAlongside && test.inMemory;
        EXPECT_EQ(folder.list(), rawBeside ? (Lines{"img.exr", "img.tnimg"}) : Lines{"img.exr"});
        if (rawBeside) {
            EXPECT_EQ(findRawFileFault(folder.path("img.tnimg")), "");
        }

        const std::string header = runProgram({"exrheader", path}).output;
        EXPECT_TRUE(contains(header, "dataWindow (type box2i): (0 0) - (63 47)")) << header;
        EXPECT_TRUE(contains(header, kRendererRevisionKey)) << header;
        // Tiles go into the file in the order in which the threads deliver them, so its header
        // must declare a random line order. The routes that write from memory declare lines from
        // the top down.
        EXPECT_TRUE(contains(header, test.inMemory ? "increasing y" : "random y")) << header;
        for (const std::string& part : test.header)
            EXPECT_TRUE(contains(header, part)) << part << " in " << header;

        const auto corner = makeImage({63, 47, 64, 48}, host.channels);
        paintPattern(*corner);
        // One pixel is checked against the pattern, the last of the image, which lies in the last
        // bucket of the grid.
        const std::string dump = runProgram({"oiiotool", "--dumpdata", path}).output;
        const std::size_t last = dump.find("(63, 47): ");
        ASSERT_NE(last, std::string::npos);
        // The text "(63, 47): " is 10 characters long, so the first channel's value begins at last
        // + 10. stod stops at the first character that cannot belong to the number, which leaves
        // the other channels unread.
        EXPECT_NEAR(std::stod(dump.substr(last + 10)), pixelAt(*corner, 0, 63, 47).r, 1e-6);
    }
}

TEST(OutputFile, SaysWhichChannelsAnOpenExrFileStoresUnderAnotherName)
{
    for (const bool inMemory : {true, false}) {
        SCOPED_TRACE(inMemory ? "scan lines" : "tiles");
        const TempFolder folder;
        const std::string path = folder.path("img.exr");
        OutputHost host(path);
        host.useExr(false);
        if (!inMemory)
            host.setup.flags = ImageSetup::kWriteOutputFile;
        // The fixture's own channels have the indices 0 to 2, and "Depth" is among them. The added
        // one becomes channel 3 and differs from it only in case, which already counts as a clash,
        // so it is stored with its index appended as depth_3.
        host.addChannel("depth", TUtils::DataType::Float);

        ASSERT_OK(host.renderAndSave());
        EXPECT_EQ(host.log.lines,
                  (Lines{"warning: Channel 3 is stored as \"depth_3\", since its name \"depth\" "
                         "is taken",
                         successLine(path)}));
        const std::string header = runProgram({"exrheader", path}).output;
        EXPECT_TRUE(contains(header, "Depth, 16-bit") && contains(header, "depth_3, 16-bit"))
            << header;
    }
}

TEST(OutputFile, SendsEachTileToTheDiskAsItComesBesideTheFileThatItWillReplace)
{
    const TempFolder folder;
    const std::string path = folder.path("img.exr");
    const std::string earlier = "What the last render left, to be kept until this one completes.";
    folder.write("img.exr", earlier);
    OutputHost host(path);
    host.useTiledExr();
    ASSERT_OK(host.begin());

    // From the last row up: in increasing y, OpenEXR would hold each tile back until the end.
    // A render killed on the way leaves the earlier file, which every reader still opens.
    std::uintmax_t size = 0;
    for (int bucket = OutputHost::kBuckets - 1; bucket >= 0; --bucket) {
        host.deliver(OutputHost::rectOf(bucket));
        // The partial file is looked up anew for each bucket, which also checks that there is
        // exactly one at every step. Its size must grow strictly: a tile that waited in a buffer
        // would leave it unchanged.
        const std::uintmax_t grown =
            std::filesystem::file_size(folder.path(findPartialFile(folder)));
        EXPECT_GT(grown, size) << "bucket " << bucket;
        size = grown;
        EXPECT_EQ(folder.read("img.exr"), earlier) << "bucket " << bucket;
    }

    // Its errors name the file that the user knows.
    host.deliver(
        {OutputHost::kWidth, 0, OutputHost::kWidth + OutputHost::kSide, OutputHost::kSide});
    // The extra bucket lies to the right of the image, with x from 64 to 80. It belongs to no
    // tile, so the save returns an error although all 12 tiles were delivered.
    const std::string error = errorText(host.core.saveOutputFile());
    EXPECT_TRUE(contains(error, "dataWindowForTile() on image file \"" + path + "\"")) << error;
    // The partial file has taken the name of the output in spite of that error. The earlier
    // content was plain text, so oiiotool can succeed only on the new file.
    EXPECT_EQ(folder.list(), Lines{"img.exr"});
    EXPECT_TRUE(runProgram({"oiiotool", "--fail", "0", path, "--printstats"}).succeeded());
}

/// The text of a log line before and after the name of a file.
using Line = std::pair<std::string, std::string>;

TEST(OutputFile, ATiledFileHoldsTheLastPassOverEachTileAndEmptyTilesWhereNoneCame)
{
    // The number of buckets of each pass; every pass but the last differs from the pattern.
    const Line written = {"info: Successfully written incomplete image file \"", "\""};
    // The endings count in the comparison: the line for an incomplete file stops at the quotation
    // mark, while the other two have a newline after it.
    const Line notWritten = {"warning: Cannot write complete output image file \"", "\"\n"};
    const struct {
        const char* render;
        std::vector<int> passes;
        int abortState;
        Line line;
    } cases[] = {
        {"progressive", {12, 12, 12}, 0, {"info: Successfully written image file \"", "\"\n"}},
        {"progressive, stopped in its second pass", {12, 5}, 1, written},
        {"stopped in its first pass", {5}, 1, written},
        {"stopped before its first bucket", {0}, 1, notWritten},
    };
    for (const auto& [render, passes, abortState, line] : cases) {
        SCOPED_TRACE(render);
        const TempFolder folder;
        // Both hosts get the same buckets. The second writes scan lines from its image in memory
        // and serves as the reference, with the last value of each bucket and the untouched image
        // where none came. Its own log is never told to abort, so its file is written even where
        // the tiled render is stopped.
        OutputHost tiled(folder.path("img.exr"));
        tiled.useTiledExr();
        OutputHost scanLines(folder.path("reference.exr"));
        scanLines.useExr(false);
        ASSERT_OK(tiled.begin());
        ASSERT_OK(scanLines.begin());

        for (std::size_t pass = 0; pass < passes.size(); ++pass) {
            for (int index = 0; index < passes[pass]; ++index) {
                const TUtils::RegionRect rect = OutputHost::rectOf(index);
                const auto bucket = makeImage(rect, tiled.channels);
                paintPattern(*bucket);
                // Marks the first pixel of every bucket outside the last pass. With passes {12, 5}
                // the first adds 1 to all; buckets 0 to 4 then get the plain pattern, and 5 to 11
                // keep the added 1. With {12, 12, 12} the passes add 1, 2 and nothing, so a tile
                // left over from an earlier pass shows in the comparison.
                if (pass + 1 < passes.size())
                    pixelAt(*bucket, 0, rect.x0, rect.y0).r += 1.0f + static_cast<float>(pass);
                EXPECT_OK(tiled.core.putRegion(*bucket));
                EXPECT_OK(scanLines.core.putRegion(*bucket));
            }
        }
        tiled.log.abortState = abortState;
        ASSERT_OK(tiled.core.saveOutputFile());
        ASSERT_OK(scanLines.core.saveOutputFile());

        EXPECT_EQ(tiled.log.lines, Lines{line.first + folder.path("img.exr") + line.second});
        // Without a single bucket the save still returns no error. The log says that nothing was
        // written and only the reference is in the folder, so there is nothing to compare.
        if (passes.front() == 0) {
            EXPECT_EQ(folder.list(), Lines{"reference.exr"});
            continue;
        }

        EXPECT_EQ(folder.list(), (Lines{"img.exr", "reference.exr"}));
        // With a threshold of 0, any difference between the pictures makes oiiotool fail. That
        // covers the tiles that no bucket reached as well.
        const ProgramResult compared =
            runProgram({"oiiotool", "--fail", "0", folder.path("img.exr"),
                        folder.path("reference.exr"), "--diff"});
        EXPECT_TRUE(compared.succeeded()) << compared;
    }
}

TEST(OutputFile, ATiledFileOfARenderRegionKeepsTheGridOfTheImage)
{
    const TempFolder folder;
    std::vector<std::unique_ptr<OutputHost>> hosts;
    for (const char* name : {"img.exr", "reference.exr"}) {
        auto& host = *hosts.emplace_back(std::make_unique<OutputHost>(folder.path(name)));
        host.useExr(false);
        // The first host writes tiles and keeps no image; the second keeps its image and writes
        // scan lines as the reference.
        if (hosts.size() == 1)
            host.setup.flags = ImageSetup::kWriteOutputFile;
        host.core.getOutputSettings().region = {RIRenderRegion::kRegion, 10, 5, 30, 25};
        ASSERT_OK(host.begin());
    }

    // The buckets of the image's grid, cut to the region.
    const TUtils::RegionRect region(10, 5, 40, 30);
    for (int bucket = 0; bucket < OutputHost::kBuckets; ++bucket) {
        // Cut buckets need not fill a tile: bucket 0 becomes (10, 5)-(16, 16). Both hosts get the
        // same rectangle, so the rest of such a tile has to match the untouched part of the
        // reference.
        const TUtils::RegionRect rect = OutputHost::rectOf(bucket).intersection(region);
        if (rect.isEmpty())
            continue;
        for (const auto& host : hosts)
            host->deliver(rect);
    }
    for (const auto& host : hosts) {
        ASSERT_OK(host->core.saveOutputFile());
        EXPECT_EQ(host->log.lines.size(), 1u) << host->log.lines.front();
    }

    const std::string header = runProgram({"exrheader", folder.path("img.exr")}).output;
    // The window starts at (0, 0) although the region starts at (10, 5), because the tiles stay on
    // the grid of the image. Its end is that of the region: 10 + 30 - 1 = 39 and 5 + 25 - 1 = 29.
    EXPECT_TRUE(contains(header, "dataWindow (type box2i): (0 0) - (39 29)")) << header;
    const ProgramResult compared = runProgram({"oiiotool", "--fail", "0", folder.path("img.exr"),
                                               folder.path("reference.exr"), "--diff"});
    EXPECT_TRUE(compared.succeeded()) << compared;
}

TEST(OutputFile, TakesTheRegionOfTheResumeSettingsAsTheRegionOfTheRender)
{
    const RIRenderRegion region{RIRenderRegion::kRegion, 10, 5, 30, 25};
    const TUtils::RegionRect area(10, 5, 40, 30);
    for (const bool tiled : {true, false}) {
        SCOPED_TRACE(tiled ? "tiled OpenEXR" : "resumable raw");
        const TempFolder folder;
        const std::string name = folder.path(tiled ? "img.exr" : "img.tnimg");
        const auto render = [&](OutputHost& host) {
            if (tiled) {
                host.useTiledExr();
            }
            host.resume.resumable = !tiled;
            host.resume.region = region;
            ASSERT_OK(host.begin());
            for (int bucket = 0; bucket < OutputHost::kBuckets; ++bucket) {
                const TUtils::RegionRect rect = OutputHost::rectOf(bucket).intersection(area);
                // A bucket whose corner the handler already holds came back through the resume and
                // is not delivered again. The corner is that of the cut rectangle, so bucket 0 is
                // looked up as (10, 5) and not as (0, 0).
                if (!rect.isEmpty() && !host.handler.corners.contains({rect.x0, rect.y0}))
                    host.deliver(rect);
            }
            EXPECT_OK(host.core.saveOutputFile());
        };

        OutputHost first(name);
        render(first);
        EXPECT_EQ(first.log.lines, Lines{successLine(name)});
        first.core.renderFinished();
        if (tiled) {
            const std::string header = runProgram({"exrheader", name}).output;
            EXPECT_TRUE(contains(header, "dataWindow (type box2i): (0 0) - (39 29)")) << header;
            continue;
        }

        // The file is that of the region, and the next render of it resumes it as complete.
        OutputHost again(name);
        render(again);
        EXPECT_EQ(again.handler.calls, (Lines{"tiles 16x16", "buckets"}));
        // The cut buckets begin at x = 10, 16 and 32 and at y = 5 and 16, which makes 3 x 2 = 6
        // corners. All of them came from the file, so the second render had nothing left to
        // deliver.
        EXPECT_EQ(again.handler.corners.size(), 6u);
    }

    // Two regions that differ leave no file that could not be resumed.
    const TempFolder folder;
    // Both regions measure 30 x 25 pixels and differ only in their origin, which is enough for
    // begin to refuse them.
    OutputHost host(folder.path("img.tnimg"));
    host.resume.region = region;
    host.core.getOutputSettings().region = {RIRenderRegion::kRegion, 0, 0, 30, 25};
    expectRefusal(host.begin(), "RawImageManager::beginRender",
                  "The render region of the output settings, (0, 0) of 30 x 25 pixels, differs "
                  "from that of the resume settings, (10, 5) of 30 x 25 pixels");
}

TEST(OutputFile, ATiledFileBegunAgainForAnotherRegionStaysReadable)
{
    // Its next pass fills the tiles that it lacks from the earlier one, whose window is another.
    const TempFolder folder;
    const std::string path = folder.path("img.exr");
    OutputHost host(path);
    // Whether this sequence succeeds is left open, hence the ignored result. What counts is that a
    // file with a readable header is found under the name afterwards.
    renderTwoRegions(host, false).ignore();
    EXPECT_TRUE(runProgram({"exrheader", path}).succeeded());
}

TEST(OutputFile, TakesTheHostsRendererInformationIntoEveryLayout)
{
    enum class Layout { Raw, ScanLines, Tiles };
    TUtils::StringMap rendererInfo;
    rendererInfo.insert("engine", "ray 9");
    for (const Layout layout : {Layout::Raw, Layout::ScanLines, Layout::Tiles}) {
        for (const bool beforeSetup : {true, false}) {
            // The trace numbers the combination as layout times two plus the flag: 5 is the tiled
            // layout with the information set before the setup, 4 the same layout with it set
            // afterwards.
            SCOPED_TRACE(static_cast<int>(layout) * 2 + beforeSetup);
            const TempFolder folder;
            const std::string path = folder.path(layout == Layout::Raw ? "img.tnimg" : "img.exr");
            OutputHost host(path);
            if (layout != Layout::Raw)
                host.useExr(false);
            if (layout == Layout::Tiles)
                host.setup.flags = ImageSetup::kWriteOutputFile;

            // Given here, the information has to outlast the setupImage within begin. Given after
            // begin, it has to reach an output that was already begun.
            if (beforeSetup)
                host.core.setTovanInfo(rendererInfo);
            ASSERT_OK(host.begin());
            if (!beforeSetup)
                host.core.setTovanInfo(rendererInfo);
            host.deliverMissing();
            ASSERT_OK(host.core.saveOutputFile());
            EXPECT_EQ(host.log.lines, Lines{successLine(path)});

            // The text is searched in the raw bytes of the file, which works only as long as each
            // layout stores it uncompressed.
            const std::string file = readFile(path);
            EXPECT_TRUE(contains(file, "ray 9"));
        }
    }

    // After its first tile, a tiled file's header is on the disk.
    const TempFolder folder;
    OutputHost host(folder.path("img.exr"));
    host.useTiledExr();
    ASSERT_OK(host.begin());
    host.deliverMissing(1);
    host.core.setTovanInfo(rendererInfo);
    EXPECT_EQ(host.log.lines,
              Lines{"warning: The renderer information does not reach \"" + folder.path("img.exr") +
                    "\": The header of the OpenEXR file is written with its first tile"});
    // Only the information is lost: the file goes on taking tiles after the warning, and the save
    // succeeds.
    host.deliverMissing();
    EXPECT_OK(host.core.saveOutputFile());
}

TEST(OutputFile, ATiledFileSavedDuringTheRenderFailsTheNextSaveByName)
{
    const TempFolder folder;
    const std::string path = folder.path("img.exr");
    OutputHost host(path);
    host.useTiledExr();
    ASSERT_OK(host.begin());
    host.deliverMissing(6);
    // This save completes the tiled file with only six buckets delivered. The later ones can no
    // longer get into it, so the next save has to fail instead of reporting success, and the file
    // must stay byte for byte as it is now.
    ASSERT_OK(host.core.saveOutputFile());
    const std::string saved = folder.read("img.exr");

    for (int bucket = 6; bucket < OutputHost::kBuckets; ++bucket)
        host.deliver(OutputHost::rectOf(bucket));
    const ErrorChain error = host.core.saveOutputFile();
    EXPECT_TRUE(contains(errorText(error), "\"" + path + "\" was completed by a save")) << error;
    EXPECT_EQ(folder.read("img.exr"), saved);
    EXPECT_TRUE(runProgram({"exrheader", path}).succeeded());
}

TEST(OutputFile, AResizeThatChangesNothingKeepsTheFileOfTheRender)
{
    // An interactive host resizes at every change of its camera, mostly to the size it has.
    const TempFolder folder;
    const std::string path = folder.path("img.tnimg");
    OutputHost host(path);
    ASSERT_OK(host.begin());
    host.deliverMissing(6);
    // With the same size and the same channels the call returns 0 and leaves the raw file open
    // with its six buckets. The other six go into the same file, without a new resume or
    // beginOutputFile.
    EXPECT_EQ(host.core.resizeImage(OutputHost::kWidth, OutputHost::kHeight, &host.channels), 0);
    for (int bucket = 6; bucket < OutputHost::kBuckets; ++bucket)
        host.deliver(OutputHost::rectOf(bucket));
    ASSERT_OK(host.core.saveOutputFile());
    EXPECT_EQ(findRawFileFault(path), "");
}

TEST(OutputFile, AResumeAfterAResizeBeginsTheFilesAnew)
{
    // The region changes with the camera: a tiled file must be begun again for it.
    const TempFolder folder;
    const std::string path = folder.path("img.exr");
    OutputHost host(path);
    ASSERT_OK(renderTwoRegions(host, true));
    const std::string header = runProgram({"exrheader", path}).output;
    // The second region starts at (16, 4) and measures 32 x 40. Its x is on the tile grid already,
    // its y falls back to 0, and the last pixel is (16 + 32 - 1, 4 + 40 - 1) = (47, 43). A window
    // kept from the first region would be (0, 0)-(39, 29).
    EXPECT_TRUE(contains(header, "dataWindow (type box2i): (16 0) - (47 43)")) << header;
}

TEST(OutputFile, ARawFileBesideTakesNoBucketsOfAnotherLayoutAfterAResize)
{
    const TempFolder folder;
    const std::string path = folder.path("img.exr");
    OutputHost host(path);
    host.useExr(true);
    ASSERT_OK(host.begin());
    host.deliverMissing(6);

    // "Depth" gives way to "Height" at its place: the raw file beside cannot take its pixels.
    TUtils::ChannelList renamed;
    // This list is separate from host.channels, which keeps "Depth" at index 2 and gains "Height"
    // behind it. The buckets after the resize are therefore made from `renamed` directly and not
    // through host.deliver.
    renamed.append(host.channels[TestCore::kRgbChannel]);
    renamed.append(host.channels[TestCore::kAlphaChannel]);
    renamed.append(host.channels[host.addChannel("Height", TUtils::DataType::Float)]);
    host.core.resizeImage(OutputHost::kWidth, OutputHost::kHeight, &renamed);
    for (int bucket = 6; bucket < OutputHost::kBuckets; ++bucket) {
        const auto image = makeImage(OutputHost::rectOf(bucket), renamed);
        paintPattern(*image);
        // putRegion succeeds because the image in memory takes the bucket. That the raw file
        // beside does not take it is no error for the host, neither here nor at the save.
        EXPECT_OK(host.core.putRegion(*image));
    }
    ASSERT_OK(host.core.saveOutputFile());

    // It keeps the buckets of the image that it was opened for, each under its own channel.
    const std::string countBuckets = kWalkRawFile + R"(
print(len({(t[2][1], t[2][2]) for t in tags if t[1] in (258, 260)}))
)";
    // Distinct positions are counted, so the number of channels plays no part. The six are those
    // delivered before the resize; a bucket written later would raise the count.
    EXPECT_EQ(runPython(countBuckets, {folder.path("img.tnimg")}), "6\n");
}

TEST(OutputFile, SaysWhichFileTakesNoBucketsAfterAResize)
{
    for (const bool tiled : {false, true}) {
        SCOPED_TRACE(tiled ? "tiles" : "raw buckets");
        const TempFolder folder;
        const std::string path = folder.path(tiled ? "img.exr" : "img.tnimg");
        OutputHost host(path);
        if (tiled) {
            host.useTiledExr();
        }
        ASSERT_OK(host.begin());
        host.deliverMissing(6);
        // At half the width the open file no longer fits the image. Here it is the output itself,
        // so one bucket after the resize is enough to make the save fail, whereas a raw file
        // beside scan lines merely stops growing.
        host.core.resizeImage(OutputHost::kWidth / 2, OutputHost::kHeight, &host.channels);
        host.deliver(OutputHost::rectOf(0));

        const std::string text = errorText(host.core.saveOutputFile());
        EXPECT_TRUE(contains(text, "\"" + path + "\" takes no buckets after the resize")) << text;
        // Both kinds of file share one message, so a wording that fits only the raw one must not
        // appear.
        EXPECT_FALSE(contains(text, "Raw image file")) << text;
    }
}

TEST(OutputFile, EveryLayoutRecordsTheColourSpaceOfTheRender)
{
    constexpr char kAp1[] = "red   (0.713 0.293)\n    green (0.165 0.83)\n    blue  (0.128 0.044)"
                            "\n    white (0.32168 0.33767)";
    const std::string sceneFlags = kWalkRawFile + "print([t[2][0] for t in tags if t[1] == 267])";
    enum class Scene { None, BeforeTheBuckets, AfterHalfOfThem };
    const struct {
        const char* layout;
        const char* file;
        bool inMemory;
        bool rawBeside;
        bool wholeImage;
        int colorSpace;
        Scene scene;
        int loadedAs;
        /// The flags of the raw file's scene tags, as Python prints them, halfway through the
        /// render and at its end; null where there is no such file.
        const char* halfway;
        const char* atTheEnd;
    } cases[] = {
        {"buckets", "img.tnimg", true, false, false, 2, Scene::None, 2, "[5]", "[5]"},
        {"buckets, scene first", "img.tnimg", true, false, false, 2, Scene::BeforeTheBuckets, 2,
         "[5]", "[5]"},
        {"buckets, scene halfway", "img.tnimg", true, false, false, 2, Scene::AfterHalfOfThem, 2,
         "[5]", "[5, 5]"},
        {"whole image", "img.tnimg", true, false, true, 2, Scene::AfterHalfOfThem, 2, nullptr,
         "[5]"},
        {"raw beside scan lines", "img.exr", true, true, false, 2, Scene::None, 2, "[5]", "[5]"},
        {"tiles", "img.exr", false, false, false, 2, Scene::None, 2, nullptr, nullptr},
        // A raw image keeps what the host said, and a file without a scene has no tag for it.
        {"raw", "img.tnimg", true, false, false, 0, Scene::None, 0, "[]", "[]"},
        {"raw, the host's flags", "img.tnimg", true, false, false, 0, Scene::AfterHalfOfThem, 1,
         "[]", "[3]"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.layout);
        const TempFolder folder;
        const std::string path = folder.path(test.file);
        const std::string rawPath = folder.path("img.tnimg");
        OutputHost host(path);
        const bool exr = std::string_view(test.file).ends_with(".exr");
        if (exr)
            host.useExr(test.rawBeside);
        if (!test.inMemory)
            host.setup.flags = ImageSetup::kWriteOutputFile;
        host.resume.wholeImageOutput = test.wholeImage;
        host.setup.colorSpaceIndex = test.colorSpace;
        // The host's own flags are 3. Where the setup gives colour space 2, the scene tag must
        // read 5 all the same, with a scene or without. Where it gives 0, the 3 is stored as it
        // is, and the loader then returns 1 where it returns 0 without a scene.
        const RISceneInfo scene{.renderTime = 5, .flags = 3, .name = "shot.scene"};

        if (test.scene == Scene::BeforeTheBuckets) {
            ASSERT_OK(host.core.setSceneInfo(scene));
        }
        ASSERT_OK(host.begin());
        host.deliverMissing(6);
        // What a render killed now leaves.
        if (test.halfway) {
            // Read while the render is still going on, so the tag has to be on the disk before any
            // save. A scene set after this point adds a second tag, which turns [5] into [5, 5];
            // one set before begin is covered by the first tag.
            EXPECT_EQ(runPython(sceneFlags, {rawPath}), test.halfway + std::string("\n"));
        }

        if (test.scene == Scene::AfterHalfOfThem) {
            ASSERT_OK(host.core.setSceneInfo(scene));
        }
        host.deliverMissing();
        ASSERT_OK(host.core.saveOutputFile());

        ImageFileData loaded;
        // The loader opens raw and OpenEXR files alike, so this check runs for every layout. The
        // two after it apply only where there is a raw file or an OpenEXR header.
        ASSERT_OK(loadImgFile(loaded, path.c_str()));
        EXPECT_EQ(loaded.getSetupValue(), test.loadedAs);
        if (test.atTheEnd) {
            EXPECT_EQ(runPython(sceneFlags, {rawPath}), test.atTheEnd + std::string("\n"));
        }
        if (exr) {
            EXPECT_TRUE(contains(runProgram({"exrheader", path}).output, kAp1));
        }
    }
}

TEST(OutputFile, WholeImageOutputCarriesTheSceneAndTheChannelsAttributes)
{
    struct Annotated : TestChannel, TUtils::ChannelAttributesInterface {
        Annotated() : TestChannel({"Matte"}) {}
        PluginBase* getPlugin() override { return this; }
        void appendAttributes(TUtils::StringBuilder& text) override { text.append(";matte=7"); }

        PluginInterface* getInterface(InterfaceID id) override
        {
            // The cast selects the attributes base, whose address within the object need not be
            // that of the TestChannel base. Null for any other id says that the interface is not
            // offered.
            return id == 137842069590 ? static_cast<ChannelAttributesInterface*>(this) : nullptr;
        }
    } matte;

    const TempFolder folder;
    const std::string path = folder.path("img.tnimg");
    OutputHost host(path);
    // The list holds only the address of the channel. `matte` is declared before the host and so
    // outlives it.
    host.channels.append(&matte);
    host.resume.wholeImageOutput = 1;
    host.core.getOutputSettings().extraAttributes = "take=2";

    ASSERT_OK(host.begin());
    host.deliverMissing();
    ASSERT_OK(host.core.setSceneInfo({.renderTime = 5, .name = "shot.scene"}));
    ASSERT_OK(host.core.saveOutputFile());

    EXPECT_EQ(folder.list(), Lines{"img.tnimg"});
    EXPECT_EQ(findRawFileFault(path), "");
    // strip takes bytes of value 0 and 5 off both ends, which leaves the text of each tag. The
    // channel's attributes follow those of the output settings. The 3 blocks of kind 258 are one
    // for each channel stored that way, "Matte" included; cut into 12 buckets, there would be 36.
    EXPECT_EQ(runPython(kWalkRawFile + R"(
print([t[3].strip(b'\0\5') for t in tags if t[1] in (267, 279)], sum(t[1] == 258 for t in tags))
)",
                        {path}),
              "[b'take=2;matte=7', b'shot.scene'] 3\n");
}

TEST(OutputFile, DeliveryNeverWaitsForAWholeImageSave)
{
    // Delivers a bucket from another thread while the save writes, and gives up waiting for it.
    struct DeliveringLog : RecordingLog {
        void progressBegin() override
        {
            // The future comes from a promise, so its destructor does not wait, unlike that of a
            // future from std::async. If the save blocks the delivery, wait_for gives up after
            // five seconds, the save goes on, and the test fails through `waited` instead of
            // hanging.
            std::promise<void> delivered;
            std::future<void> done = delivered.get_future();
            // The thread owns the promise, which thus stays valid if progressBegin returns before
            // the delivery is done. The lambda is mutable because set_value is not a const method.
            deliverer = std::jthread([this, delivered = std::move(delivered)]() mutable {
                host->deliver({0, 0, 8, 8});
                delivered.set_value();
            });
            waited = done.wait_for(std::chrono::seconds(5)) == std::future_status::timeout;
        }

        OutputHost* host = nullptr;
        std::jthread deliverer;
        bool waited = false;
    };

    for (const bool resumable : {false, true}) {
        SCOPED_TRACE(resumable ? "resumable" : "written whole only");
        const TempFolder folder;
        OutputHost host(folder.path("img.tnimg"));
        DeliveringLog log;
        log.host = &host;
        host.resume.log = &log;
        host.resume.wholeImageOutput = 1;
        host.resume.resumable = resumable;

        ASSERT_OK(host.renderAndSave());
        // Waits for a delivery that may still be running before the results are examined. On a
        // thread that was never started join throws, so a save that skipped progressBegin would
        // fail the test as well.
        log.deliverer.join();
        EXPECT_FALSE(log.waited);
        EXPECT_EQ(findRawFileFault(folder.path("img.tnimg")), "");
    }
}

TEST(OutputFile, ASaveDuringTheRenderWritesThePictureOfOneMoment)
{
    // Threads deliver every bucket pass after pass, each pass in a colour of its own, while the
    // image in memory is saved as OpenEXR: no bucket of a file may be torn between two passes.
    const TempFolder folder;
    const std::string path = folder.path("img.exr");
    OutputHost host(path);
    host.useExr(false);
    // Whole numbers up to 2^24 are exact in 32-bit floats. In 16-bit ones the passes 2048 and 2049
    // would both read as 2048, and a bucket torn between them would look whole.
    host.setup.outputFile.bitDepth = 32;
    ASSERT_OK(host.begin());

    std::atomic<bool> stop = false;
    std::latch firstPassDone(4);
    std::vector<std::jthread> threads;
    // Declared after the threads and so destroyed before them. Their loops do not look at the stop
    // request of a jthread, so without this flag an ASSERT that leaves the test early would wait
    // for ever in their destructors.
    const struct StopOnLeaving {
        std::atomic<bool>& stop;
        ~StopOnLeaving() { stop = true; }
    } stopOnLeaving{stop};
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&, thread] {
            for (int pass = 1; !stop; ++pass) {
                // Thread 1 takes the buckets 1, 5 and 9. No bucket has two writers, so two colours
                // in one bucket point to a save that read it during a delivery.
                for (int bucket = thread; bucket < OutputHost::kBuckets; bucket += 4) {
                    const auto image = makeImage(OutputHost::rectOf(bucket), host.channels);
                    fillChannel(*image, 0, TUtils::Color(float(pass)));
                    EXPECT_OK(host.core.putRegion(*image));
                }
                if (pass == 1)
                    firstPassDone.count_down();
            }
        });
    }
    // By now each thread has delivered its three buckets once, so no save can meet a bucket that
    // is still empty, and all four threads are at work when the first save begins.
    firstPassDone.wait();

    for (int save = 0; save < 20; ++save) {
        ASSERT_OK(host.core.saveOutputFile());
        TUtils::TNRegionData saved;
        ReadRegionDataCb callback(saved, nullptr, nullptr, nullptr, false);
        ExrFile file;
        ASSERT_OK(file.open(path));
        ASSERT_OK(file.ParseFile(callback));
        for (int bucket = 0; bucket < OutputHost::kBuckets; ++bucket) {
            const TUtils::RegionRect rect = OutputHost::rectOf(bucket);
            // The threads do not run in step, so neighbouring buckets may come from different
            // passes. Each bucket is therefore compared only with its own first pixel.
            const TUtils::Color first = pixelAt(saved, 0, rect.x0, rect.y0);
            for (int y = rect.y0; y < rect.y1; ++y) {
                for (int x = rect.x0; x < rect.x1; ++x)
                    ASSERT_EQ(pixelAt(saved, 0, x, y), first)
                        << "save " << save << " at " << x << ", " << y;
            }
        }
    }
}

TEST(OutputFile, AFileWrittenFromTheImageHoldsEveryPixelWhateverTheHostsCoverage)
{
    // It decides what a copy of the image into another takes, here nothing.
    struct NoCoverage : TUtils::CoverageSource {
        TUtils::CoverageMode getMode() const override { return TUtils::CoverageMode::Mask; }
        float getCoverage(int, int) const override { return 0; }
    } const coverage;

    for (const char* name : {"img.exr", "img.tnimg"}) {
        SCOPED_TRACE(name);
        const TempFolder folder;
        const std::string path = folder.path(name);
        OutputHost host(path);
        if (std::string(name) == "img.exr")
            host.useExr(false);
        host.setup.outputFile.bitDepth = 32;
        // The source reports a coverage of 0 for every pixel, so a save that asked it would leave
        // the whole picture out. The comparison of bytes below then fails at once, since the file
        // is expected to hold the full pattern at 32 bits.
        host.setup.coverageSource = &coverage;
        host.resume.wholeImageOutput = 1;
        ASSERT_OK(host.begin());
        host.deliverMissing();
        ASSERT_OK(host.core.saveOutputFile());

        ImageFileData saved;
        ASSERT_OK(loadImgFile(saved, path.c_str()));
        const auto whole =
            makeImage({0, 0, OutputHost::kWidth, OutputHost::kHeight}, host.channels);
        paintPattern(*whole);
        EXPECT_EQ(channelBytes(saved, 0), channelBytes(*whole, 0));
    }
}

TEST(OutputFile, EveryLayoutHoldsWhatThePostEffectsMadeOfTheBuckets)
{
    // The buckets bring the picture in the denoiser's channel, which the denoiser then replaces.
    const TUtils::Color denoised(0.25f, 0.5f, 0.75f);
    const struct {
        const char* layout;
        const char* name;
        void (*choose)(OutputHost& host);
    } cases[] = {
        {"bucket by bucket", "img.tnimg", [](OutputHost&) {}},
        {"whole", "img.tnimg", [](OutputHost& host) { host.resume.wholeImageOutput = 1; }},
        {"resumable", "img.tnimg", [](OutputHost& host) { host.resume.resumable = true; }},
        {"scan lines", "img.exr", [](OutputHost& host) { host.useExr(false); }},
    };
    for (const auto& [layout, name, choose] : cases) {
        SCOPED_TRACE(layout);
        const TempFolder folder;
        const std::string path = folder.path(name);
        OutputHost host(path);
        // This is the index in the image. The file may number its channels otherwise, so the saved
        // channel is looked up by its alias below.
        const int result =
            host.addChannel("Denoised", TUtils::DataType::Color, TUtils::kAliasDenoiserResult);
        host.setup.outputFile.bitDepth = 32;
        choose(host);
        ASSERT_OK(host.begin());
        host.deliverMissing();
        // The image is changed after the last bucket was delivered. A file that took its pixels
        // bucket by bucket has the older ones, so the save has to bring it up to date.
        fillChannel(*host.core.lockImage(), result, denoised);
        host.core.unlockImage();
        ASSERT_OK(host.core.saveOutputFile());

        ImageFileData saved;
        ASSERT_OK(loadImgFile(saved, path.c_str()));
        const int index = saved.findChannelByAlias(TUtils::kAliasDenoiserResult);
        ASSERT_GE(index, 0);
        // The two pixels checked lie in the first and the last bucket, at opposite corners of the
        // image, so replacing only part of the buckets is likely to show.
        EXPECT_EQ(pixelAt(saved, index, 0, 0), denoised);
        EXPECT_EQ(pixelAt(saved, index, OutputHost::kWidth - 1, OutputHost::kHeight - 1), denoised);
    }
}

TEST(OutputFile, ABucketFileTakesWhatAProgressiveRendererWroteIntoTheImage)
{
    const struct {
        const char* layout;
        const char* name;
        bool inMemory;
    } cases[] = {
        {"raw", "img.tnimg", true},
        {"raw beside scan lines", "img.exr", true},
        {"raw without the image", "img.tnimg", false},
    };
    for (const auto& [layout, name, inMemory] : cases) {
        SCOPED_TRACE(layout);
        const TempFolder folder;
        const std::string path = folder.path(name);
        const std::string rawPath = folder.path("img.tnimg");
        OutputHost host(path);
        if (path != rawPath)
            host.useExr(true);
        if (!inMemory)
            host.setup.flags = ImageSetup::kWriteOutputFile;
        host.setup.outputFile.bitDepth = 32;
        ASSERT_OK(host.begin());

        // No bucket comes: a first pass through `putPixels`, saved, then one through `lockImage`.
        const TUtils::Color grey(0.25f, 0.5f, 0.75f);
        // The pixels go into the image directly and not through putRegion, so no bucket has
        // reached the bucket file when the save begins.
        host.core.putPixels(&grey.r, nullptr, 0, 0, OutputHost::kWidth, OutputHost::kHeight, 0, -1);
        const ErrorChain first = host.core.saveOutputFile();
        // Without an image in memory the save has nowhere to take pixels from, so it has to refuse
        // and log no line of success.
        if (!inMemory) {
            expectRefusal(first, "RawImageManager::saveImageFile",
                          "The image file \"" + path + "\" holds no pixels");
            EXPECT_EQ(host.log.lines, Lines{});
            continue;
        }
        ASSERT_OK(first);
        ImageFileData saved;
        ASSERT_OK(loadImgFile(saved, rawPath.c_str()));
        EXPECT_EQ(pixelAt(saved, 0, OutputHost::kWidth - 1, OutputHost::kHeight - 1), grey);

        paintPattern(*host.core.lockImage());
        host.core.unlockImage();
        ASSERT_OK(host.core.saveOutputFile());
        // Two saves give two lines, and both name the output alone. The raw file beside the scan
        // lines gets no line of its own.
        EXPECT_EQ(host.log.lines, Lines(2, successLine(path)));
        EXPECT_EQ(findRawFileFault(rawPath), "");
    }

    // A tiled file takes buckets alone, and without any there is no file to name success for.
    const TempFolder folder;
    const std::string path = folder.path("img.exr");
    OutputHost host(path);
    host.useTiledExr();
    ASSERT_OK(host.begin());
    expectRefusal(host.core.saveOutputFile(), "RawImageManager::saveImageFile",
                  "The image file \"" + path + "\" was not written: no bucket reached it");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(OutputFile, IsNamedFromItsPattern)
{
    // In the first row the double slash becomes one, and the dot before the tag goes with it. In
    // the second, frame 7 is put in as 0007. In the third the pattern places the frame itself, so
    // addFrameNumber adds no second one. An empty pattern stays empty even with a frame number.
    const struct {
        const char* pattern;
        bool addFrameNumber;
        const char* name;
    } cases[] = {
        {"/out//img.<reName>.exr", false, "/out/img.exr"},
        {"img<reName>.exr", true, "img0007.exr"},
        {"shot_<frame04>.exr", true, "shot_0007.exr"},
        {"", true, ""},
    };
    for (const auto& [pattern, addFrameNumber, name] : cases) {
        OutputHost host(pattern);
        host.resume.frame = 7;
        host.resume.addFrameNumber = addFrameNumber;
        host.resume.secondOutputPattern = pattern;
        // The names are settled by the resume alone. No output file is opened here, so the folder
        // /out need not exist. Both names outlast renderFinished and are dropped only by the next
        // setupImage.
        ASSERT_OK(host.setUpAndResume());
        host.core.renderFinished();
        EXPECT_STREQ(host.core.getOutputFileName().ptr(), name);
        EXPECT_STREQ(host.core.getSecondOutputFileName().ptr(), name);

        // The next render has no name until it is given one.
        host.core.setupImage(host.setup);
        EXPECT_STREQ(host.core.getOutputFileName().ptr(), "");
        EXPECT_STREQ(host.core.getSecondOutputFileName().ptr(), "");
    }

    const TempFolder folder;
    OutputHost host(folder.path("first.tnimg"));
    ASSERT_OK(host.renderAndSave());
    host.core.renderFinished();
    host.core.setupImage(host.setup);
    // The opening is accepted although no resume has given a name since setupImage. The save is
    // the call that reports it, and the first render's file stays the only one in the folder.
    ASSERT_OK(host.core.beginOutputFile());
    host.deliverMissing();
    EXPECT_STREQ(host.core.saveOutputFile().message(),
                 "No output file was named since the last setupImage, which drops the names of "
                 "earlier renders: name it with the output pattern of the resume settings");
    EXPECT_EQ(folder.list(), Lines{"first.tnimg"});
}

TEST(OutputFile, ReportsARenderThatEndedEarly)
{
    // An abort state of 1 leaves no file unless the render is resumable, while 2 writes the file
    // and warns all the same. Switching the report off removes the line but not the file.
    const struct {
        int abortState;
        bool resumable;
        bool report;
        const char* line;
        bool hasFile;
    } cases[] = {
        {1, false, true, "warning: Cannot write complete output image file", false},
        {2, false, true, "warning: Cannot write complete output image file", true},
        {2, false, false, "", true},
        {1, true, true, "info: Successfully written incomplete resumable image file", true},
        {1, true, false, "", true},
    };
    for (const auto& test : cases) {
        // Gives the index of the case as the distance between two pointers. That works because
        // `test` is a reference into the array and not a copy.
        SCOPED_TRACE(&test - cases);
        const TempFolder folder;
        OutputHost host(folder.path("img.tnimg"));
        host.resume.wholeImageOutput = 1;
        host.resume.resumable = test.resumable;
        host.resume.reportIncomplete = test.report;
        host.log.abortState = test.abortState;

        ASSERT_OK(host.renderAndSave());
        const std::string line = host.log.lines.empty() ? "" : host.log.lines.back();
        // Cuts the line off before the quoted file name. Without a line, find returns npos and
        // substr gives the empty string that the silent cases expect.
        EXPECT_EQ(line.substr(0, line.find(" \"")), test.line);
        EXPECT_EQ(folder.list(), test.hasFile ? Lines{"img.tnimg"} : Lines{});
        if (test.hasFile) {
            EXPECT_EQ(findRawFileFault(folder.path("img.tnimg")), "");
        }
    }
}

TEST(OutputFile, AStoppedRenderSaysWhatItWroteAndWhatItDidNot)
{
    const Line incomplete = {"info: Successfully written incomplete image file \"", "\""};
    const Line notWritten = {"warning: Cannot write complete output image file \"", "\"\n"};
    const struct {
        const char* route;
        bool rawAlongside;
        int multiPart;
        std::vector<std::pair<Line, const char*>> lines;
    } cases[] = {
        {"scan lines", false, 0, {{notWritten, "img.exr"}}},
        {"multi-part", false, 1, {{notWritten, "img.exr"}}},
        {"scan lines and raw", true, 0, {{incomplete, "img.tnimg"}, {notWritten, "img.exr"}}},
    };
    for (const auto& [route, rawAlongside, multiPart, lines] : cases) {
        SCOPED_TRACE(route);
        const TempFolder folder;
        OutputHost host(folder.path("img.exr"));
        host.useExr(rawAlongside);
        host.setup.outputFile.exrMultiPart = multiPart;
        ASSERT_OK(host.begin());
        // Five buckets in the two channels of kind 258 make the 10 blocks counted below. The raw
        // file already holds them when the render stops, so it stays and is reported first, as
        // incomplete. The OpenEXR file would be written only by the save and does not appear at
        // all.
        host.deliverMissing(5);
        host.log.abortState = 1;
        ASSERT_OK(host.core.saveOutputFile());

        Lines expected;
        for (const auto& [line, name] : lines)
            expected.push_back(line.first + folder.path(name) + line.second);
        EXPECT_EQ(host.log.lines, expected);
        EXPECT_EQ(folder.list(), rawAlongside ? Lines{"img.tnimg"} : Lines{});
        if (rawAlongside) {
            EXPECT_EQ(runPython(kWalkRawFile + "print(sum(t[1] == 258 for t in tags))",
                                {folder.path("img.tnimg")}),
                      "10\n");
        }
    }
}

TEST(OutputFile, WholeImageOutputKeepsTheEarlierFileUntilItIsWritten)
{
    const struct {
        const char* ending;
        std::function<void(OutputHost&)> end;
        bool replaced;
    } cases[] = {
        {"completed", [](auto& host) { EXPECT_OK(host.core.saveOutputFile()); }, true},
        {"cancelled",
         [](auto& host) {
             host.log.abortState = 1;
             EXPECT_OK(host.core.saveOutputFile());
         },
         false},
        {"killed", [](auto&) {}, false},
        {"full disk",
         [](auto& host) {
             // The limit ends with the lambda, so it hits the save but not the checks that follow.
             // An ErrorChain converts to true when it holds an error.
             const FileSizeLimit fullDisk(1000);
             EXPECT_TRUE(host.core.saveOutputFile());
         },
         false},
    };
    for (const auto& [ending, end, replaced] : cases) {
        SCOPED_TRACE(ending);
        const TempFolder folder;
        const std::string path = folder.path("img.tnimg");
        {
            // The inner block ends the first host, and with it its hold on the file, before a
            // second one renders to the same path.
            OutputHost first(path);
            first.resume.wholeImageOutput = 1;
            ASSERT_OK(first.renderAndSave());
        }
        const std::string earlier = folder.read("img.tnimg");

        // Another channel, so that the new file differs from the earlier one.
        OutputHost host(path);
        host.addChannel("Extra");
        host.resume.wholeImageOutput = 1;
        ASSERT_OK(host.begin());
        host.deliverMissing();
        EXPECT_TRUE(folder.read("img.tnimg") == earlier) << "during the render";

        end(host);
        // In the case "killed" nothing is called and the host still exists at this point, so the
        // list also shows that the render itself puts no partial file beside the earlier one.
        EXPECT_EQ(folder.list(), Lines{"img.tnimg"});
        EXPECT_EQ(folder.read("img.tnimg") == earlier, !replaced);
        EXPECT_EQ(findRawFileFault(path), "");
    }
}

TEST(OutputFile, AStopDuringTheSaveOfACompletedRenderSaysThatTheEarlierFileIsKept)
{
    // Only the raw file written by several threads stops; the other layouts are written whole.
    const struct {
        const char* route;
        bool exr;
        int multiPart;
        // With a single thread the raw image is not stopped either, so what the first route has to
        // do depends on the machine.
        bool stops;
    } routes[] = {{"raw written whole", false, 0, TUtils::getNumThreads() > 1},
                  {"scan lines", true, 0, false},
                  {"multi-part", true, 1, false}};
    for (const auto& [route, exr, multiPart, stops] : routes) {
        SCOPED_TRACE(route);
        const TempFolder folder;
        const std::string path = folder.write("img", "an earlier render");
        OutputHost host(path);
        if (exr)
            host.useExr(false);
        host.setup.outputFile.exrMultiPart = multiPart;
        host.resume.wholeImageOutput = !exr;
        ASSERT_OK(host.begin());
        host.deliverMissing();

        // Every bucket is in and the abort comes only when the save reports its beginning. The
        // route that stops therefore returns an error, whereas an abort state set before the save,
        // as in the tests of stopped renders, gives a log line and no error.
        host.log.abortAtProgressBegin = 1;
        const ErrorChain error = host.core.saveOutputFile();
        EXPECT_EQ(folder.list(), Lines{"img"});
        if (stops) {
            EXPECT_EQ(errorText(error),
                      "[RawImageManager::saveImageFile] -1: Saving image file \"" + path +
                          "\" was stopped: nothing was written, and an "
                          "earlier file of that name is kept");
            EXPECT_EQ(folder.read("img"), "an earlier render");
        } else {
            EXPECT_OK(error);
            EXPECT_NE(folder.read("img"), "an earlier render");
            EXPECT_EQ(host.log.lines, Lines{successLine(path)});
        }
    }
}

TEST(OutputFile, ALostBucketFailsTheSaveUnlessTheImageIsWrittenWhole)
{
    enum class Route { Raw, RawBesideScanLines, Tiles };
    for (const Route route : {Route::Raw, Route::RawBesideScanLines, Route::Tiles}) {
        SCOPED_TRACE(static_cast<int>(route));
        const TempFolder folder;
        const std::string path = folder.path("img");
        OutputHost host(path);
        if (route != Route::Raw)
            host.useExr(route == Route::RawBesideScanLines);
        if (route == Route::Tiles)
            host.setup.flags = ImageSetup::kWriteOutputFile;

        const bool rawBeside = route == Route::RawBesideScanLines;
        ASSERT_OK(host.begin());
        host.deliverMissing(2);
        {
            // Names the file that grows during the render. For tiles that is the partial one, as
            // nothing has the output's own name before the save.
            const std::string written = route == Route::Tiles ? findPartialFile(folder)
                                        : rawBeside           ? "img.tnimg"
                                                              : "img";
            // Leaves room for 100 more bytes, which bucket 2 is to exceed. The limit ends with the
            // block, so the later buckets and the save meet none, and the error that the save
            // returns is the one kept from this bucket.
            const FileSizeLimit fullDisk(folder.read(written).size() + 100);
            host.deliver(OutputHost::rectOf(2));
        }
        host.deliverMissing();

        // A tiled file that could not be completed leaves the file of its name as it was.
        const ErrorChain error = host.core.saveOutputFile();
        EXPECT_EQ(folder.list(), rawBeside             ? (Lines{"img", "img.tnimg"})
                                 : route == Route::Raw ? Lines{"img"}
                                                       : Lines{});
        // The scan lines are written from the image in memory, which did take bucket 2. Its loss
        // in the raw file beside therefore does not fail the save.
        if (rawBeside) {
            EXPECT_OK(error);
            EXPECT_TRUE(runProgram({"exrheader", path}).succeeded());
        } else {
            EXPECT_EQ(host.log.lines, Lines{});
            // message() gives the outer step of the chain alone. The full text is searched as
            // well, because the cause beneath it has to be passed on too.
            EXPECT_STREQ(error.message(), route == Route::Raw
                                              ? "Error writing render region to raw image file."
                                              : "Error writing render region to OpenEXR file.");
            EXPECT_TRUE(contains(errorText(error), route == Route::Raw
                                                       ? "Error writing data buffer."
                                                       : "Write to EXR file failed"))
                << error;
        }
    }
}

TEST(OutputFile, AFailedFinalFileKeepsTheFileOfItsName)
{
    // The file of that name is the bucket file, or one that an earlier render left.
    for (const bool rawAlongside : {true, false}) {
        SCOPED_TRACE(rawAlongside ? "bucket file" : "earlier file");
        const TempFolder folder;
        const std::string path = folder.path("img.exr");
        OutputHost host(path);
        host.useExr(rawAlongside);
        host.setup.outputFile.exrCompression = 1; // Uncompressed, so far larger than the raw file.
        host.setup.outputFile.bitDepth = 32;

        // More than a stream buffers, so that the disk fills while the pixels go out.
        for (int extra = 0; extra < 16; ++extra)
            host.addChannel(("extra " + std::to_string(extra)).c_str());
        if (!rawAlongside)
            writeFile(path, "an earlier render");

        ASSERT_OK(host.begin());
        host.deliverMissing();
        const std::string before = folder.read(rawAlongside ? "img.tnimg" : "img.exr");
        {
            // For the earlier file of 17 bytes the limit is 65553. At 32 bits even one value per
            // pixel takes 64 * 48 * 4 = 12288 bytes, so the 16 extra channels need at least 196608
            // and the writing breaks off on the way.
            const FileSizeLimit fullDisk(before.size() + 65536);
            const ErrorChain error = host.core.saveOutputFile();
            EXPECT_TRUE(contains(errorText(error), "Error writing image file \"" + path + "\"."))
                << error;
            EXPECT_FALSE(contains(errorText(error), ".kelm-")) << error;
        }

        EXPECT_EQ(host.log.lines, Lines{});
        // What was written before the disk filled must be gone: the only name left is that of the
        // file that was there before the save.
        EXPECT_EQ(folder.list(), Lines{rawAlongside ? "img.tnimg" : "img.exr"});
        if (rawAlongside)
            EXPECT_EQ(findRawFileFault(folder.path("img.tnimg")), "");
        else
            EXPECT_EQ(folder.read("img.exr"), before);
    }
}

TEST(OutputFile, ReplacesNothingButARegularFile)
{
    for (const bool exr : {false, true}) {
        SCOPED_TRACE(exr ? "OpenEXR" : "raw image written whole");
        const TempFolder folder;
        const std::string path = folder.path("img");

        // The null device, which a bucket file may write into unharmed.
        if (::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
            GTEST_SKIP() << "Making a device node needs root";

        OutputHost host(path);
        if (exr)
            host.useExr(false);
        else
            host.resume.wholeImageOutput = 1;
        // Whether begin already objects is left open. The refusal is demanded of the save, which
        // would otherwise put its finished file in the place of the device.
        host.begin().ignore();
        host.deliverMissing();

        const ErrorChain error = host.core.saveOutputFile();
        EXPECT_TRUE(contains(errorText(error), "\"" + path + "\" is not a regular file")) << error;
        // A file renamed onto the path would turn the device into a regular file, so the type is
        // checked as well as the error. The list shows that no partial file stays behind either.
        EXPECT_TRUE(std::filesystem::is_character_file(path));
        EXPECT_EQ(folder.list(), Lines{"img"});
    }
}

TEST(OutputFile, OpensNothingButARegularFileAndWritesThroughALinkToNone)
{
    const struct {
        const char* route;
        bool exr;
        bool inMemory;
        bool whole;
        bool resumable;
    } routes[] = {{"raw buckets", false, true, false, false},
                  {"resumable raw buckets", false, true, false, true},
                  {"raw written whole", false, true, true, false},
                  {"scan lines", true, true, false, false},
                  {"tiles", true, false, false, false}};
    for (const auto& [route, exr, inMemory, whole, resumable] : routes) {
        SCOPED_TRACE(route);
        const auto makeHost = [&](const std::string& path) {
            auto host = std::make_unique<OutputHost>(path);
            if (exr)
                host->useExr(false);
            if (!inMemory)
                host->setup.flags = ImageSetup::kWriteOutputFile;
            host->resume.wholeImageOutput = whole;
            host->resume.resumable = resumable;
            return host;
        };

        // Opening a pipe, or writing into one, would hold up every thread that delivers.
        const TempFolder folder;
        const std::string pipe = folder.path("pipe");
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        const auto piped = makeHost(pipe);
        // begin itself has to refuse, on every route, including those that write their file only
        // when it is saved.
        const ErrorChain refused = piped->begin();
        EXPECT_TRUE(contains(errorText(refused), "\"" + pipe + "\" is not a regular file"))
            << refused;
        EXPECT_TRUE(std::filesystem::is_fifo(pipe));

        // The file goes where the link leads, as opening the link would put it.
        const std::string link = folder.path("link");
        // The target is relative and does not exist yet, so the link leads nowhere until the
        // render creates `later` in the same folder. It must still be a link afterwards: a file
        // renamed onto it would take its place and leave the target missing.
        std::filesystem::create_symlink("later", link);
        const auto linked = makeHost(link);
        ASSERT_OK(linked->renderAndSave());
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_GT(std::filesystem::file_size(folder.path("later")), 1000u);
        EXPECT_EQ(folder.list(), (Lines{"later", "link", "pipe"}));
    }
}

TEST(OutputFile, RefusesTilesThatCannotBeWrittenBeforeTheFileIsOpened)
{
    const struct {
        const char* fault;
        TileInfo tiles;
        const char* message;
    } cases[] = {{"no tiles", {0, 0, 0}, "Invalid tile size 0 x 0"},
                 {"negative tiles", {16, -16, 0}, "Invalid tile size 16 x -16"},
                 {"buckets of many sizes", {16, 16, 1}, "does not support variable bucket size"}};
    for (const auto& [fault, tiles, message] : cases) {
        SCOPED_TRACE(fault);
        const TempFolder folder;
        const std::string path = folder.write("img.exr", "an earlier render");
        OutputHost host(path);
        host.useTiledExr();
        host.setup.outputFile.tileInfo = tiles;

        const ErrorChain error = host.begin();
        EXPECT_TRUE(contains(errorText(error), message)) << error;
        EXPECT_EQ(folder.read("img.exr"), "an earlier render");
    }

    // Buckets that miss the grid fail as a full disk does: the first is named by the save.
    const TempFolder folder;
    OutputHost host(folder.path("img.exr"));
    host.useTiledExr();
    // A valid size by itself, so begin accepts it. The mismatch shows when a bucket arrives: the
    // first covers (0, 0)-(16, 16), a quarter of its tile (0, 0)-(32, 32), and it is this failure
    // that the save reports.
    host.setup.outputFile.tileInfo = {32, 32, 0};
    ASSERT_OK(host.begin());
    host.deliverMissing();
    const ErrorChain error = host.core.saveOutputFile();
    EXPECT_STREQ(error.message(), "Error writing render region to OpenEXR file.");
    EXPECT_TRUE(contains(errorText(error), "Region data ((0, 0)-(16, 16)) and tile size "
                                           "((0, 0)-(32, 32)) do not match"))
        << error;
}

TEST(OutputFile, RefusesAFileOfAnotherSizeThanTheImageAtOnce)
{
    const struct {
        const char* route;
        bool exr;
        int multiPart;
        bool inMemory;
    } routes[] = {{"scan lines", true, 0, true},
                  {"multi-part", true, 1, true},
                  {"raw written whole", false, 0, true},
                  {"tiles", true, 0, false},
                  {"raw without the image", false, 0, false}};
    for (const auto& [route, exr, multiPart, inMemory] : routes) {
        SCOPED_TRACE(route);
        const TempFolder folder;
        OutputHost host(folder.path("img"));
        if (exr)
            host.useExr(false);
        else
            host.resume.wholeImageOutput = inMemory;
        if (!inMemory)
            host.setup.flags = ImageSetup::kWriteOutputFile;
        host.setup.outputFile.exrMultiPart = multiPart;
        // Only the width is changed and the height stays 48, so one differing dimension is enough
        // for the refusal.
        host.setup.outputFile.width = 80;

        const ErrorChain error = host.begin();
        EXPECT_STREQ(error.message(),
                     "The resolution of the output file (80x48) doesn't match the current one "
                     "(64x48)");
        // A host that goes on delivering after the refusal must still get an error from the save
        // and end up without a file.
        host.deliverMissing();
        EXPECT_TRUE(host.core.saveOutputFile());
        EXPECT_EQ(folder.list(), Lines{});
    }
}

TEST(OutputFile, NeverClaimsAFileThatWasNotWritten)
{
    // `before` spoils the host ahead of begin, and `after` does so once the buckets are in. A host
    // that asked for no file gets code 0, as nothing failed, but no line of success either.
    // /dev/null is a device and not a folder, so no path below it can be opened.
    const struct {
        const char* fault;
        std::function<void(OutputHost&)> before;
        std::function<void(OutputHost&)> after;
        int code;
    } cases[] = {
        {"no name", [](auto& host) { host.resume.outputPattern = ""; }, {}, -1},
        {"no pixels",
         [](auto& host) { host.setup.outputFile.width = host.setup.outputFile.height = 0; },
         {},
         -4},
        {"no file asked for",
         [](auto& host) { host.setup.flags = ImageSetup::kKeepInMemory; },
         {},
         0},
        {"unknown kind",
         [](auto& host) { host.setup.outputFile.kind = OutputFileKind(5); },
         {},
         -2},
        {"no folder", [](auto& host) { host.resume.outputPattern = "/dev/null/img"; }, {}, -4},
        {"resized image", [](auto& host) { host.useExr(false); },
         [](auto& host) { host.core.resizeImage(8, 8, &host.channels); }, -1},
    };
    for (const auto& [fault, before, after, code] : cases) {
        SCOPED_TRACE(fault);
        const TempFolder folder;
        OutputHost host(folder.path("img"));
        before(host);
        // The result is dropped so that the host carries on whatever begin says. The code of the
        // case then has to come from the save.
        host.begin().ignore();
        host.deliverMissing();
        // Calling an empty std::function throws, and only the resized image has something to do
        // here.
        if (after)
            after(host);

        EXPECT_EQ(host.core.saveOutputFile().code(), code);
        EXPECT_EQ(host.log.lines, Lines{});
        EXPECT_EQ(folder.list(), Lines{});
    }
}

} // namespace
} // namespace kelm::test
