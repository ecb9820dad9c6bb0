/*
 * Runs a history on real files in temporary folders and checks its list, its trash, the notes it
 * stores and what the view shows after a load. Most tests save or write files, scan the folder,
 * and call `finishLoading` before they look, because files are read on another thread and their
 * results arrive only when they are collected. What observers are told is gathered as text, and
 * each `take` empties it, so a test first drops what its preparation caused. Damaged files, pipes
 * and a blocked trash provoke the failures.
 */
#include "tests/kelm2/history/history_fixture.h"

#include "imagefiles/loading/image_file_data.h"
#include "imagefiles/loading/load_img_file.h"
#include "kelm2/core/preferences/user_preferences.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/core/view/shown_image.h"
#include "kelm2/history/history_load_proc.h"
#include "tests/imagefiles/packed_bytes.h"
#include "tests/support/damaged_files.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/german_locale.h"
#include "tests/support/run_program.h"
#include "tests/support/test_image.h"

#include <array>
#include <filesystem>
#include <functional>
#include <thread>

#include <sys/stat.h>

namespace kelm::test {
namespace {

using testing::ElementsAre;
using TUtils::Color;

constexpr std::uintmax_t kMegabyte = 1 << 20;

/// Writes down the files that the view could not load, with the reasons, and what was changed to
/// read those that it did load.
class LoadFailures : private RenderViewObserver {
public:
    explicit LoadFailures(RenderView& view) { attach(view); }
    ~LoadFailures() override { detach(); }

    std::string take() { return std::exchange(text, {}); }

private:
    void onImageFileNotLoaded(const CharString& fileName, const ErrorChain& error, bool) override
    {
        // Each entry is the path, a colon, the text and a semicolon, for failures and warnings
        // alike, so a test can compare the whole text and notice a report that came twice.
        text += fileName.toStdString() + ": " + getErrorChainText(error).toStdString() + ";";
    }

    void onImageFileLoadedWithWarnings(const CharString& fileName,
                                       const std::vector<CharString>& warnings) override
    {
        for (const CharString& warning : warnings)
            text += fileName.toStdString() + ": " + warning.toStdString() + ";";
    }

    std::string text;
};

class Items : public HistoryTest {
protected:
    /// Newest first.
    std::vector<std::string> getNames() const
    {
        std::vector<std::string> names;
        for (const HistoryItemRef& item : history.getItems())
            names.push_back(std::filesystem::path(item->fileName.ptr()).filename());
        return names;
    }

    /// Images of that many bytes, most of them in a tag that every reader skips.
    void addSparseFiles(std::initializer_list<const char*> names, std::uintmax_t size)
    {
        // Four letters, five ints and one 64-bit number make 4 + 20 + 8 = 32 bytes. The length
        // given to the tag is the rest of the file: for 60 megabytes, 62914560 - 32 = 62914528.
        constexpr int kHeaderSize = 32;
        const std::string image = "PMTN" + packed(1, 3, std::int64_t{0}, 1, 0, 0) +
                                  packed(999, static_cast<std::uint32_t>(size - kHeaderSize),
                                         std::array<std::int32_t, 8>{});
        for (const char* name : names)
            std::filesystem::resize_file(folder.write(name, image), size);
        history.scanHistoryFolder();
    }

    HistoryItemRef saveScene(const char* scenePath)
    {
        render(32, 18, Color(0.25f));
        // The render time is in milliseconds: 3600000 + 120000 + 5500 is the "1h 2m 5.5s" that the
        // scan test expects.
        EXPECT_OK(core.setSceneInfo({3725500, 0, scenePath}));
        return save();
    }

    /// Of the tree's exposure layer; 0 without one.
    float exposure() const
    {
        const Layer* const layer = layers.findLayerByClass(layer_class::kExposure);
        return layer ? layer->findProperty<PropertyFloat>("exposure")->getValue() : 0.0f;
    }

    Color getShownColor() const
    {
        const ShownImage shown(members.renderView);
        // The first pixel stands for the whole image, which suits the renders here, as each is
        // painted in a single color.
        return *shown->getChannelBuffer(kRgbChannel)->element<Color>(0);
    }
};

TEST_F(Items, ScanListsNewestFirstAndReadsInTheBackground)
{
    const std::string good = readFile(saveScene("C:\\work\\room.scene")->fileName.ptr());
    const TempFolder other;
    other.write("b.TNIMG", good);
    other.write("a.tnimg", "");
    // The first 1000 bytes hold the header but not the whole preview, so this file fails at a
    // later step than the empty one.
    other.write("Z.tnimg", good.substr(0, 1000));
    // Neither a further ending after ".tnimg" nor a folder with that ending may show up in the
    // list.
    other.write("c.tnimg.bkp", good);
    other.write("folder.tnimg/file", "");
    // Opening a pipe for reading normally blocks until somebody writes to it, so a reader that did
    // not check the kind of file first would hang the test.
    ASSERT_EQ(::mkfifo(other.path("A.tnimg").c_str(), 0600), 0);
    log.take();

    // The pipe is never waited on.
    testing::internal::CaptureStderr();
    props.path->setValue(other.path().c_str());
    // The order follows the names and not the order of writing, which was b, a, Z, A. The names
    // fall by byte value, with lower case above upper case: b is 98, a is 97, Z is 90 and A is 65.
    EXPECT_THAT(getNames(), ElementsAre("b.TNIMG", "a.tnimg", "Z.tnimg", "A.tnimg"));
    history.getLoadProc().waitUntilIdle();
    // The thread has finished reading, but an item gets its data only in `finalizeLoading` on this
    // thread.
    EXPECT_FALSE(getNewest()->data);

    // Each file that cannot be read is named with its reason, once for all rescans.
    history.scanHistoryFolder();
    history.getLoadProc().waitUntilIdle();
    const std::string said = testing::internal::GetCapturedStderr();
    const auto named = [&](const char* name) {
        return "The history image \"" + other.path(name) + "\" cannot be read";
    };
    EXPECT_THAT(said, testing::Not(testing::HasSubstr(named("b.TNIMG"))));
    for (const auto& [name, reason] : {std::pair{"a.tnimg", "Error reading raw image header"},
                                       {"Z.tnimg", "Error reading preview data"},
                                       {"A.tnimg", "Not a regular file"}}) {
        const std::size_t at = said.find(named(name));
        ASSERT_NE(at, std::string::npos) << said;
        // Two scans have tried the file by now, and a second mention would mean that the rescan
        // repeated the message.
        EXPECT_EQ(said.find(named(name), at + 1), std::string::npos) << said;
        const std::string line = said.substr(at, said.find('\n', at) - at);
        EXPECT_THAT(line, testing::HasSubstr(reason));
    }
    log.take();

    history.finalizeLoading();
    // A scan gives new ids: the saved render had 0, the first scan of this folder gave 1 to 4 and
    // the rescan 5 to 8. Reads left over from the first scan must not be reported, and the order
    // of the four does not matter.
    EXPECT_THAT(log.take(), testing::MatchesRegex("(item [5678];){4}"));
    const auto data = getNewest()->data;
    EXPECT_EQ((Size{data->imageWidth, data->imageHeight}), (Size{32, 18}));
    EXPECT_STREQ(data->scenePath.ptr(), "C:\\work\\room.scene");
    EXPECT_STREQ(data->renderTimeText.ptr(), "1h 2m 5.5s");
    EXPECT_EQ(data->fileSize, std::ssize(good));
    EXPECT_STREQ(data->problem.ptr(), "");
    for (const HistoryItemRef& item : history.getItems()) {
        if (item->id != getNewest()->id) {
            EXPECT_STRNE(item->data->problem.ptr(), "") << item->fileName.ptr();
        }
    }

    // A slot and a mode are set so that switching the history off has something to undo. The items
    // go first, then the slot and the mode that referred to them.
    history.setCompareSlot(2, getNewest()->id, false, false);
    history.setCompareMode(CompareMode::Horizontal);
    log.take();
    props.historyEnabled->setValue(false);
    EXPECT_EQ(log.take(), "cleared;slot 2;mode;");
    EXPECT_FALSE(getNewest());
}

TEST_F(Items, RemovalDuringTheReadSilencesOnlyAnItemThatGoes)
{
    // A preview, which the thread reads and then gets no further than its corrector.
    ImageFileData image;
    describeImage(image, {0, 0, 4, 4}, {rgbChannel()});
    const std::string gonePath = folder.path("gone.tnimg");
    ASSERT_OK(history.saveHistoryImage(gonePath.c_str(), image));
    const int gone = history.addHistoryImg(gonePath.c_str());
    const int stuck = history.addHistoryImg(folder.path("missing.tnimg").c_str());
    {
        // The corrector needs the layer tree, so holding its lock stops the loading thread in the
        // middle of the first item.
        const auto guard = layers.lockTree();
        history.queueThumbnailLoad(gone);
        // The second item is queued only once the thread is busy with the first. The removal then
        // meets one item being read and one still waiting.
        while (!history.getLoadProc().isBusy())
            std::this_thread::yield();
        history.queueThumbnailLoad(stuck);

        // The call reports an error because "missing.tnimg" has no file to move to the trash. The
        // other item is removed all the same.
        EXPECT_TRUE(history.removeHistoryImgs({gone, stuck}, true, false));
    }
    finishLoading();

    // Item 0 is gone and must stay silent even though its read was under way. Item 1 is still
    // listed, so its failed read is reported.
    EXPECT_EQ(log.take(), "list;item 1;");
    EXPECT_THAT(getNames(), ElementsAre("missing.tnimg"));
    EXPECT_THAT(dataHome.list("Trash/files"), ElementsAre("gone.tnimg"));
    EXPECT_STREQ(history.removeHistoryImg(gone, true, true).message(),
                 "History image ID not found");
}

TEST_F(Items, SaveTrimsTheOldestIntoTheTrash)
{
    props.maxSize->setValue(100);
    // Three files of 60 megabytes make 180 against a limit of 100. Without "a" there are still 120
    // and the new render, so "b" goes as well, and the 60 of "c" fit.
    addSparseFiles({"a.tnimg", "b.tnimg", "c.tnimg"}, 60 * kMegabyte);
    testing::internal::CaptureStderr();
    saveRender(Color(1.0f));
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::HasSubstr("The history is kept under 100 MB: moved to the trash \"" +
                                   folder.path("a.tnimg") + "\", \"" + folder.path("b.tnimg") +
                                   "\""));
    EXPECT_THAT(getNames(), ElementsAre(testing::StartsWith("kelmHistory_"), "c.tnimg"));
    EXPECT_THAT(dataHome.list("Trash/files"), ElementsAre("a.tnimg", "b.tnimg"));
    EXPECT_THAT(dataHome.read("Trash/info/a.tnimg.trashinfo"),
                testing::HasSubstr("Path=" + folder.path("a.tnimg")));
}

TEST_F(Items, AFileNotKnownToBeAnImageNeitherCountsNorGoes)
{
    props.maxSize->setValue(100);
    addSparseFiles({"a.tnimg", "b.tnimg"}, 40 * kMegabyte);
    // These two would exceed the limit many times over, but one begins with zeros and the other
    // with an incomplete signature. Only the two real images count, and their 80 megabytes stay
    // under 100.
    std::filesystem::resize_file(folder.write("c.tnimg", ""), 3 * 1024 * kMegabyte);
    std::filesystem::resize_file(folder.write("d.tnimg", "PMT"), 3 * 1024 * kMegabyte);
    history.scanHistoryFolder();
    finishLoading();

    saveRender(Color(1.0f));
    finishLoading();
    EXPECT_EQ(folder.list().size(), 5u);
    EXPECT_FALSE(std::filesystem::exists(dataHome.path("Trash")));
}

TEST_F(Items, AnImageThatTheTrashCannotTakeIsNamedWithTheTrash)
{
    props.maxSize->setValue(100);
    addSparseFiles({"a.tnimg", "b.tnimg"}, 60 * kMegabyte);
    // A plain file where the trash needs a folder makes the move fail, which is where the "Not a
    // directory" comes from.
    dataHome.write("Trash/files", "not a folder");
    testing::internal::CaptureStderr();
    saveRender(Color(1.0f));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_THAT(said, testing::HasSubstr("The history image \"" + folder.path("a.tnimg") +
                                         "\" stays, though the history is over its limit"));
    EXPECT_THAT(said, testing::HasSubstr("cannot be moved to the trash \"" +
                                         dataHome.path("Trash") + "\""));
    EXPECT_THAT(said, testing::HasSubstr("Not a directory"));
    EXPECT_EQ(folder.list().size(), 3u);
}

TEST_F(Items, AnImageThatTheTrashCannotTakeStaysListedWithTheNewerOnes)
{
    props.maxSize->setValue(100);
    addSparseFiles({"a.tnimg", "b.tnimg", "c.tnimg"}, 60 * kMegabyte);
    dataHome.write("Trash", "not a folder");
    saveRender(Color(1.0f));
    // Trimming stops at the oldest image when that cannot be moved. Going on to "b" would throw
    // away a newer image while an older one stays.
    EXPECT_THAT(getNames(),
                ElementsAre(testing::StartsWith("kelmHistory_"), "c.tnimg", "b.tnimg", "a.tnimg"));

    // Once the trash takes them, the next save goes on from the oldest.
    std::filesystem::remove(dataHome.path("Trash"));
    saveRender(Color(0.5f));
    // The retry faces the same 180 megabytes and takes "a" and "b", which leaves "c" and the two
    // renders.
    EXPECT_THAT(dataHome.list("Trash/files"), ElementsAre("a.tnimg", "b.tnimg"));
    EXPECT_EQ(getNames().size(), 3u);
}

TEST_F(Items, AutoSaveWithoutAWindowHoldsTheLimit)
{
    // Nobody collects the reads of the thumbnails, as the window's timer would.
    props.maxSize->setValue(1);
    props.autoSave->setValue(true);
    addSparseFiles({"a.tnimg", "b.tnimg", "c.tnimg"}, kMegabyte);
    for (const float grey : {0.25f, 0.5f, 0.75f})
        render(32, 18, Color(grey));

    // Two of the three files of one megabyte must go. The last one and three small renders come to
    // less than two megabytes, which counts as one and meets the limit.
    EXPECT_THAT(dataHome.list("Trash/files"), ElementsAre("a.tnimg", "b.tnimg"));
    EXPECT_EQ(folder.list().size(), 4u);
    EXPECT_EQ(getNames().size(), 4u);
}

TEST_F(Items, TrimCountsWholeMegabytes)
{
    // The render's file, of a few kilobytes, with this one stays short of 101 megabytes.
    props.maxSize->setValue(100);
    // The file has 100.5 megabytes. Whole megabytes are compared, so it counts as 100 and is not
    // over the limit.
    addSparseFiles({"a.tnimg"}, 101 * kMegabyte - kMegabyte / 2);
    finishLoading();
    saveRender(Color(1.0f));
    EXPECT_EQ(folder.list().size(), 2u);
}

TEST_F(Items, NoteIsShownOnlyOnceItIsStored)
{
    const HistoryItemRef item = saveRender(Color(1.0f));
    const auto getSize = [&] { return std::filesystem::file_size(item->fileName.ptr()); };
    // A new core has to read the note from the file, so a note that only the running history
    // remembered would not pass.
    const auto readInNewCore = [&] {
        TestCore other;
        return std::string(HistoryDriver(other, folder.path()).getNewest()->data->note.ptr());
    };

    // The disk fills up inside the note, and then inside the index that follows it.
    const std::string original = readFile(item->fileName.ptr());
    for (const std::size_t room : {0, 1000}) {
        // Each round starts from the whole file, so what the first failed write left behind cannot
        // affect the second.
        writeFile(item->fileName.ptr(), original);
        const FileSizeLimit limit(original.size() + room);
        EXPECT_TRUE(history.setImageNote(item->id, "lost"));
        EXPECT_TRUE(getNewest()->data->note.empty());

        ImageFileData image;
        EXPECT_OK(loadImgFile(image, item->fileName.ptr())) << room;
        EXPECT_TRUE(image.note.empty());
        // The failed write must not cost what the file held before: it still loads, and its layers
        // are still there.
        EXPECT_GT(image.layerTree.GetSize(), 0);
    }

    ASSERT_OK(history.setImageNote(item->id, "暖光\nsecond line"));
    EXPECT_EQ(readInNewCore(), "暖光\nsecond line");

    // A long note is cut where a character begins, and the cell shows what the file holds.
    const auto size = getSize();
    // A note holds at most 1023 bytes. The file keeps its size although the new note is far longer
    // than the one it replaces.
    ASSERT_OK(history.setImageNote(item->id, std::string(2000, 'x').c_str()));
    EXPECT_EQ(readInNewCore(), std::string(1023, 'x'));
    EXPECT_EQ(getSize(), size);
    // Each of the two characters takes three bytes in UTF-8. Only one byte is left after 1022, so
    // the first of them is dropped whole and not cut in the middle.
    const std::string split = std::string(1022, 'x') + "暖光";
    ASSERT_OK(history.setImageNote(item->id, split.c_str()));
    EXPECT_EQ(readInNewCore(), std::string(1022, 'x'));
    EXPECT_EQ(getNewest()->data->note.toStdString(), std::string(1022, 'x'));
}

TEST(HistoryFile, NoteAndLayersComeBackUnderADecimalComma)
{
    // Declared first, so the comma is in force both while the file is written and while it is
    // read.
    const GermanLocale german;
    const HistoryFolders folders;
    constexpr const char* kNote = "0.5 EV, 0,5 EV";
    {
        TestCore host;
        HistoryDriver driver(host, folders.folder.path());
        ErrorChain error;
        Layer* const layer =
            host.members.layerManager.createLayer(layer_class::kExposure, {}, error);
        ASSERT_TRUE(layer) << error;
        // A reader that followed the locale would stop at the point and give -1. The value is
        // exact in binary, so the test can compare without a tolerance.
        layer->findProperty<PropertyFloat>("exposure")->setValue(-1.75f);
        ASSERT_OK(driver.history.setImageNote(driver.saveRender(Color(0.25f))->id, kNote));
    }

    TestCore host;
    HistoryDriver driver(host, folders.folder.path());
    const HistoryItemRef item = driver.getNewest();
    ASSERT_TRUE(item && item->data);
    EXPECT_STREQ(item->data->note.ptr(), kNote);

    ASSERT_OK(driver.history.loadLayers(item->id));
    const Layer* const layer = host.members.layerManager.findLayerByClass(layer_class::kExposure);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->findProperty<PropertyFloat>("exposure")->getValue(), -1.75f);
}

TEST_F(Items, LoadBringsBackTheImageOrOnlyItsLayers)
{
    const int plain = saveRender(Color(0.25f))->id;
    addExposureLayer();
    const int exposed = saveRender(Color(0.5f))->id;

    beginRender(32, 18);
    paint(kRgbChannel, Color(1.0f));
    // While a render runs, the load is ignored and the white of the render stays on screen.
    history.loadIntoFrameBuffer(plain);
    finishLoading();
    EXPECT_EQ(getShownColor(), Color(1.0f));
    core.renderFinished();
    leaveRenderUnsaved();

    history.loadIntoFrameBuffer(plain);
    finishLoading();
    EXPECT_EQ(folder.list().size(), 3u) << "the unsaved render is saved first";
    EXPECT_EQ(getShownColor(), Color(0.25f));
    EXPECT_FALSE(hasExposureLayer());

    // Loading only the layers leaves the image alone: the color is still that of the first save,
    // while the exposure layer comes from the second.
    ASSERT_OK(history.loadLayers(exposed));
    EXPECT_EQ(getShownColor(), Color(0.25f));
    EXPECT_TRUE(hasExposureLayer());
}

TEST_F(Items, AStoredTreeNeverTakesTheOneInUse)
{
    const int stored = saveRender(Color(0.25f))->id;
    Layer* const graded = addExposureLayer();
    const int live = saveRender(Color(0.5f))->id;
    // Changed after the save, so the file holds 1 and the live tree 2. The two values show which
    // tree was brought back.
    graded->findProperty<PropertyFloat>("exposure")->setValue(2.0f);

    history.loadIntoFrameBuffer(stored);
    finishLoading();
    // The stored tree has no exposure layer, and the live tree is set aside rather than lost.
    EXPECT_EQ(exposure(), 0.0f);

    // Edits made on the image shown stay when it is chosen again.
    addExposureLayer()->findProperty<PropertyFloat>("exposure")->setValue(3.0f);
    history.loadIntoFrameBuffer(stored);
    finishLoading();
    EXPECT_EQ(exposure(), 3.0f);

    // The history's copy of the live render brings back the grade made after it was saved.
    history.loadIntoFrameBuffer(live);
    finishLoading();
    EXPECT_EQ(exposure(), 2.0f);

    // A render uses the tree on screen, and the one set aside is gone.
    history.loadIntoFrameBuffer(stored);
    finishLoading();
    beginRender(32, 18);
    core.renderFinished();
    EXPECT_EQ(exposure(), 0.0f);
    members.renderView.showRenderImage(true);
    EXPECT_EQ(exposure(), 0.0f);
}

TEST_F(Items, TheLiveGradeComesBackAfterStoredImagesShownInARow)
{
    const int ungraded = saveRender(Color(0.25f))->id;
    Layer* const graded = addExposureLayer();
    const int gradedOnce = saveRender(Color(0.3f))->id;
    const int live = saveRender(Color(0.5f))->id;
    graded->findProperty<PropertyFloat>("exposure")->setValue(2.0f);

    // Two stored images in a row: the second load must not set aside the first one's tree in place
    // of the live grade. The second file holds 1, the value before the change to 2.
    for (const auto& [id, expected] : {std::pair{ungraded, 0.0f}, {gradedOnce, 1.0f}}) {
        history.loadIntoFrameBuffer(id);
        finishLoading();
        EXPECT_EQ(exposure(), expected) << "its own tree";
    }
    history.loadIntoFrameBuffer(live);
    finishLoading();
    EXPECT_EQ(exposure(), 2.0f) << "the grade made on the live render";
}

TEST_F(Items, EachOfTwoLoadsInARowIsReportedAndTheLastShownImageStays)
{
    const TempFolder other;
    // The signature is that of a PNG file, but what follows is no chunk, so the file is recognized
    // and then fails.
    const std::string first = other.write("first.png", "\x89PNG\r\n\x1a\nnot a chunk at all");
    const std::string second = other.write("second.sgi", sgiWithRunsPastTheEnd(0));
    const int earlier = saveRender(Color(0.25f), 40, 20)->id;
    LoadFailures failures(members.renderView);

    const struct {
        const char* shown;
        std::function<void()> show;
        Color color;
    } cases[] = {
        {"a history image", [&] { history.loadIntoFrameBuffer(earlier); }, Color(0.25f)},
        {"a render that the first load drops", [&] { saveRender(Color(0.5f), 40, 20); },
         Color(0.5f)},
    };
    for (const auto& [shown, show, color] : cases) {
        show();
        finishLoading();
        failures.take();

        // The second load is asked for before the result of the first is collected, and neither
        // failure may swallow the other.
        members.renderView.loadImageFile(first.c_str());
        members.renderView.loadImageFile(second.c_str());
        finishLoading();
        const std::string reported = failures.take();
        EXPECT_THAT(reported, testing::HasSubstr(first + ": ")) << shown;
        EXPECT_THAT(reported, testing::HasSubstr(second + ": ")) << shown;
        const ImgCacheRef held = members.renderView.acquireShownCacheImage();
        ASSERT_TRUE(held && held->getImage()) << shown;
        EXPECT_EQ(getShownColor(), color) << shown;
        // The image is 40 by 20, unlike the 32 by 18 used elsewhere, so a size taken from a failed
        // file or a default would stand out.
        EXPECT_EQ(members.renderView.getImageSize(), (Size{40, 20})) << shown;
    }
}

TEST_F(Items, AFileThatGivesNoImageLeavesTheViewAsItWas)
{
    const TempFolder other;
    const std::string damagedFiles[] = {
        other.write("damaged.png", "\x89PNG\r\n\x1a\nnot a chunk at all"),
        other.write("cleared channels.sgi", sgiWithRunsPastTheEnd(0)),
    };
    const int earlier = saveRender(Color(0.25f), 40, 20)->id;
    UIPosAndSizes& ui = members.userPreferences.uiPosAndSizes;
    ui.screenWidth->setValue(1920);
    ui.screenHeight->setValue(1080);
    // With this on, a load may resize the window, so the check below can show that a failed load
    // does not.
    props.resizeOnLoad->setValue(true);
    LoadFailures failures(members.renderView);

    const struct {
        const char* shown;
        std::function<void()> show;
        Color color;
    } cases[] = {
        {"a history image", [&] { history.loadIntoFrameBuffer(earlier); }, Color(0.25f)},
        {"a render that the history holds", [&] { saveRender(Color(0.5f)); }, Color(0.5f)},
        {"an unsaved render",
         [&] {
             render(32, 18, Color(0.75f));
             leaveRenderUnsaved();
         },
         Color(0.75f)},
    };
    for (const std::string& damaged : damagedFiles) {
        ImageFileData scratch;
        // The same file is loaded directly to learn the reason, so the test need not repeat the
        // wording of the loader.
        const std::string reason =
            getErrorChainText(loadImgFile(scratch, damaged.c_str(), nullptr)).toStdString();
        for (const auto& [shown, show, color] : cases) {
            show();
            finishLoading();
            const Size size = members.renderView.getImageSize();
            const Size window{ui.windowWidth->getValue(), ui.windowHeight->getValue()};
            // Asked before the load, because afterwards the view holds an image from a file in
            // either case.
            const bool wasRender = ShownImage(members.renderView).isRenderImage();
            failures.take();

            members.renderView.loadImageFile(damaged.c_str());
            finishLoading();
            EXPECT_EQ(failures.take(), damaged + ": " + reason + ";") << shown;
            EXPECT_EQ(getShownColor(), color) << shown;
            EXPECT_EQ(members.renderView.getImageSize(), size) << shown;
            EXPECT_EQ((Size{ui.windowWidth->getValue(), ui.windowHeight->getValue()}), window)
                << shown;

            // A render gives way to the file, and comes back from the history.
            const ImgCacheRef held = members.renderView.acquireShownCacheImage();
            ASSERT_TRUE(held) << shown;
            EXPECT_EQ(held->getFileName(),
                      wasRender ? getNewest()->fileName : history.findItem(earlier)->fileName)
                << shown;
        }
    }
    // One file comes from the first save. Each of the two damaged files adds a saved render and an
    // unsaved one that is saved on the way: 1 + 2 * 2 = 5.
    EXPECT_EQ(folder.list().size(), 5u) << "each unsaved render is saved first";
}

TEST_F(Items, AFileThatEndsInAnErrorIsReportedWhateverItKept)
{
    const TempFolder other;
    const std::string kept = other.write("kept.sgi", sgiWithRunsPastTheEnd(1));
    const std::string cleared = other.write("cleared.sgi", sgiWithRunsPastTheEnd(0));
    saveRender(Color(0.25f));
    LoadFailures failures(members.renderView);

    members.renderView.loadImageFile(kept.c_str());
    finishLoading();
    EXPECT_THAT(failures.take(), testing::StartsWith(kept + ": "));
    EXPECT_EQ(members.renderView.getImageSize(), (Size{2, 2}));
    // In an image two pixels wide, element 2 is the first pixel of the second row.
    EXPECT_NEAR(ShownImage(members.renderView)->getChannelBuffer(kRgbChannel)->element<Color>(2)->g,
                0.2158f, 0.001f);

    // A render that starts before the file arrives takes the view; the failure is still told.
    const std::weak_ptr<const ImgCacheEntry> shownBefore =
        members.renderView.acquireShownCacheImage();
    members.renderView.loadImageFile(cleared.c_str());
    beginRender(8, 8);
    finishLoading();
    EXPECT_THAT(failures.take(), testing::StartsWith(cleared + ": "));
    EXPECT_TRUE(shownBefore.expired());
    EXPECT_TRUE(ShownImage(members.renderView).isRenderImage());
}

TEST_F(Items, AFileReadWithRenamedChannelsSaysWhich)
{
    const TempFolder other;
    const std::string path = other.path("masks.exr");
    // The two channel names differ only in case, and the second is renamed because case does not
    // make a name distinct here.
    ASSERT_TRUE(runProgram({"oiiotool", "--pattern", "constant:color=1,2", "1x1", "2", "--chnames",
                            "Mask,mask", "-d", "half", "-o", path})
                    .succeeded());
    LoadFailures failures(members.renderView);

    members.renderView.loadImageFile(path.c_str());
    finishLoading();
    EXPECT_EQ(failures.take(),
              path + ": Channel \"mask\" is read as \"mask_2\", since its name is taken;");
    EXPECT_EQ(members.renderView.getImageSize(), (Size{1, 1}));
}

TEST_F(Items, ADamagedFileSaysSoWhenChosen)
{
    const std::string good = readFile(saveRender(Color(0.25f), 64, 64)->fileName.ptr());
    const std::string damaged =
        folder.write("kelmHistory_cut.tnimg", good.substr(0, good.size() / 2));
    history.scanHistoryFolder();
    finishLoading();
    LoadFailures failures(members.renderView);

    for (const HistoryItemRef& item : history.getItems()) {
        // The id is looked up by path, since a scan gives the items new ids.
        if (item->fileName.toStdString() == damaged)
            history.loadIntoFrameBuffer(item->id);
    }
    finishLoading();
    EXPECT_THAT(failures.take(), testing::StartsWith(damaged + ": "));

    const std::string pipe = folder.path("kelmHistory_pipe.tnimg");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    history.scanHistoryFolder();
    finishLoading();
    for (const HistoryItemRef& item : history.getItems()) {
        if (item->fileName.toStdString() == pipe)
            history.loadIntoFrameBuffer(item->id);
    }
    finishLoading();
    EXPECT_THAT(failures.take(), testing::AllOf(testing::StartsWith(pipe + ": "),
                                                testing::HasSubstr("Not a regular file")));

    // The channels that were whole before the cut are shown.
    const ImgCacheRef shown = members.renderView.acquireShownCacheImage();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->getFileName().toStdString(), damaged);
}

TEST_F(Items, ThumbnailsFollowTheProfileOfALoadedTree)
{
    saveRender(Color(0.25f));
    layers.setDisplayProfile(DisplayProfile::None);
    finishLoading();
    ASSERT_OK(history.loadLayers(getNewest()->id));
    finishLoading();
    // The sRGB curve turns 0.25 into about 0.537, and times 255 that is 137. Without a transform
    // it would be about 64, so the thumbnail follows the profile of the loaded tree and not the
    // one set above.
    EXPECT_EQ(getThumbnailColor(), (Bytes{137, 137, 137}));

    log.take();
    ASSERT_OK(history.loadLayers(getNewest()->id));
    EXPECT_EQ(log.take(), "") << "the same profile needs no rescan";
}

TEST_F(Items, SceneIsOpenedOnlyBetweenRenders)
{
    const int id = saveScene("/work/room.scene")->id;
    beginRender(8, 8);
    history.openScene(id);
    // The request is dropped during the render and not kept for later: after the render it takes a
    // second call to reach the host.
    EXPECT_EQ(listener.count(HostCommand::OpenScene), 0);

    core.renderFinished();
    listener.take();
    history.openScene(id);
    EXPECT_EQ(listener.take(), (HostCalls{{2, 15}}));
    EXPECT_STREQ(core.getOpenSceneRequest().ptr(), "/work/room.scene");
}

TEST_F(Items, ProfileChangeWhileComparingRescansLater)
{
    const int id = saveRender(Color(0.25f))->id;
    history.loadIntoFrameBuffer(id);
    finishLoading();
    history.setCompareSlot(1, id, false, false);
    history.setCompareMode(CompareMode::Horizontal);

    layers.setDisplayProfile(DisplayProfile::Gamma22);
    // The rescan would remove the items being compared, so the comparison goes on until the loads
    // are collected.
    EXPECT_EQ(history.getCompareMode(), CompareMode::Horizontal);

    finishLoading();
    EXPECT_EQ(history.getCompareMode(), CompareMode::Off);
    EXPECT_EQ(getNames().size(), 1u);
    // The file is the same, but the rescan has listed it anew. An id kept from before a profile
    // change no longer finds its item.
    EXPECT_NE(getNewest()->id, id);
}

} // namespace
} // namespace kelm::test
