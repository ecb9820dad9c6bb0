/*
 * Checks how an image gets from the frame buffer into the history folder, and from the written
 * file to the thumbnail shown for it. The cases set properties of the layers or the history,
 * render, save, and then compare the folder, the listed items, the log and the calls to the host.
 * The files are read back by a separate Python script or by loadImgFile, and colours are compared
 * with LittleCMS or oiiotool, so an error shared by saving and showing does not hide itself.
 * Background work is awaited with finishLoading before its results are read.
 */
#include "tests/kelm2/history/history_fixture.h"

#include "image/color_spaces.h"
#include "imagefiles/loading/image_file_data.h"
#include "imagefiles/loading/load_img_file.h"
#include "kelm2/core/view/shown_image.h"
#include "kelm2/history/make_thumbnail.h"
#include "kelm2/layers/display/display_correction_layer.h"
#include "platform/file.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/little_cms_judge.h"
#include "tests/support/run_program.h"
#include "tests/support/test_image.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace kelm::test {
namespace {

using Saving = HistoryTest;
using testing::ElementsAre;
using testing::HasSubstr;
using TUtils::Color;

/// The tags in their order, the distinct values of each channel, and the preview.
std::string judge(const CharString& path)
{
    // The tags begin at byte 32. Each starts with 40 little-endian bytes: its kind, its size and
    // eight parameters. The size includes these 40 bytes, so adding it leads to the next tag. A
    // channel unpacks to three floats a pixel and has to be one flat colour: if a pixel differs
    // from the first, or their number is wrong, the assertion ends the script before it prints.
    return runPython(R"(
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
at, tags, channels, rest = 32, [], {}, []
while at < len(data):
    kind, size, *p = struct.unpack_from('<iI8i', data, at)
    body = data[at + 40:at + size]
    tags.append(kind)
    if kind == 258:
        pixels = zlib.decompress(body)
        assert len(pixels) == 12 * p[3] * p[4] and pixels == pixels[:12] * (p[3] * p[4])
        channels[p[7]] = struct.unpack_from('<3f', pixels)
    if kind == 266:
        rest.append('preview %dx%d %s' % (p[0], p[1], sorted(set(body))))
    if kind == 282:
        rest.append('exposure layer' if b'cc.exposure' in body else 'plain tree')
    at += size
print(*tags, *sorted(channels.items()), *rest, end='')
)",
                     {path.ptr()});
}

TEST_F(Saving, FileHoldsTheRenderAndItsPreview)
{
    render(1920, 1080, Color(0.25f));
    leaveRenderUnsaved();
    const HistoryItemRef item = save();

    EXPECT_THAT(folder.list(), ElementsAre(testing::MatchesRegex(
                                   "kelmHistory_[0-9]{4}(_[0-9]{2}){5}_[0-9]{3}\\.tnimg")));
    // The stored preview is not corrected for the display: 0.25 * 256 = 64. Its height follows
    // from the width, 1080 * 512 / 1920 = 288. Kind 258 appears once for each of the two channels.
    EXPECT_EQ(judge(item->fileName), "256 265 264 267 275 262 281 258 258 266 282 263 "
                                     "(0, (0.25, 0.25, 0.25)) (1, (1.0, 1.0, 1.0)) "
                                     "preview 512x288 [64] plain tree");
    EXPECT_EQ(log.take(), "saved;item 0;");
    EXPECT_FALSE(members.renderImage.hasUnsavedRender());
}

TEST_F(Saving, DisplayCorrectionReachesTheThumbnailOnce)
{
    saveRender(Color(0.25f));
    // The sRGB curve takes 0.25 to 0.537, and 0.537 * 256 is cut to 137. Corrected both in the
    // file and when shown, it would be about 194.
    EXPECT_EQ(getThumbnailColor(), (Bytes{137, 137, 137}));

    layers.setDisplayProfile(DisplayProfile::None);
    finishLoading();
    EXPECT_EQ(getThumbnailColor(), (Bytes{64, 64, 64}));

    addExposureLayer();
    EXPECT_THAT(judge(save()->fileName), HasSubstr("[128] exposure layer"));
}

TEST_F(Saving, ThumbnailsFollowTheFileOfTheChosenProfile)
{
    saveRender(Color(0.05f, 0.25f, 0.6f));
    layers.setDisplayProfile(DisplayProfile::Icc);
    auto& iccFile = *layers.findLayer<LayerDC_Builtin>()->findProperty<PropertyString>("icc_file");
    iccFile.setValue("/usr/share/color/icc/sRGB.icc");
    finishLoading();
    const Bytes inSrgb = getThumbnailColor();

    iccFile.setValue("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc");
    finishLoading();
    // The profile stays Icc and just the path differs, so thumbnails have to be remade on a change
    // of the file too, not on a change of the profile alone.
    EXPECT_NE(getThumbnailColor(), inSrgb);
}

TEST_F(Saving, AnAcesCgRenderLooksInTheHistoryAsInTheView)
{
    // Saturated, and bright enough for the eight bits of the preview.
    const Color acesCg = {0.6f, 0.3f, 0.15f};
    ImageSetup setup = makeSetup(32, 18);
    setup.colorSpaceIndex = TUtils::kColorSpaceAcesCg;
    core.setupImage(setup);
    paint(kAlphaChannel, Color(1.0f));
    paint(kRgbChannel, acesCg);
    core.renderFinished();
    const CharString path = save()->fileName;

    const LittleCmsJudge judge;
    const Color linear = judge.toLinearSrgb(acesCg);
    const struct {
        DisplayProfile profile;
        // The colour after conversion and display curve, from 0 to 1. The ICC file set below is an
        // sRGB profile, so the last case has to agree with the first.
        Color shown;
    } cases[] = {
        {DisplayProfile::Srgb, judge.toSrgbProfile(acesCg)},
        {DisplayProfile::Gamma22,
         {std::pow(linear.r, 1 / 2.2f), std::pow(linear.g, 1 / 2.2f),
          std::pow(linear.b, 1 / 2.2f)}},
        {DisplayProfile::Icc, judge.toSrgbProfile(acesCg)},
    };
    layers.findLayer<LayerDC_Builtin>()
        ->findProperty<PropertyString>("icc_file")
        ->setValue(kSrgbProfile);
    for (const auto& [profile, shown] : cases) {
        layers.setDisplayProfile(profile);
        finishLoading();
        const Bytes thumbnail = getThumbnailColor();
        // The preview has eight linear bits. Near a linear 0.12 the sRGB curve turns one of their
        // steps into about 1.5 steps of the thumbnail, so an exact match cannot be expected.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(thumbnail[c], shown[c] * 256, 3)
                << "component " << c << ", profile " << static_cast<int>(profile);
    }

    // Read back, the image is converted as the render was.
    ImageFileData loaded;
    ASSERT_OK(loadImgFile(loaded, path.ptr()));
    EXPECT_EQ(loaded.getSetupValue(), TUtils::kColorSpaceAcesCg);
}

TEST_F(Saving, ThumbnailsUnderOcioLookLikeTheView)
{
    const TempFolder configFolder;
    // The view applies the look in linear light and then takes the square root. From 0.4, 0.2, 0.1
    // the matrix makes 0.48, 0.2, 0.07, whose roots are 0.693, 0.447, 0.265, or 177, 114 and 67 as
    // bytes.
    const std::string config = configFolder.write("graded.ocio", R"(ocio_profile_version: 2
roles: {default: linear, scene_linear: linear}
displays:
  Monitor:
    - !<View> {name: Graded, colorspace: root, looks: warm}
colorspaces:
  - !<ColorSpace> {name: linear}
  - !<ColorSpace>
    name: root
    from_scene_reference: !<ExponentTransform> {value: [0.5, 0.5, 0.5, 1]}
looks:
  - !<Look>
    name: warm
    process_space: linear
    transform: !<MatrixTransform> {matrix: [1.2,0,0,0, 0,1,0,0, 0,0,0.7,0, 0,0,0,1]}
)");
    // The tool gets twice the colour that is rendered below, because the exposure of 1 on the
    // layer doubles 0.2, 0.1, 0.05. With a single pixel, the minimum is the colour itself.
    const ProgramResult judge =
        runProgram({"oiiotool", "--colorconfig", config, "--pattern", "constant:color=0.4,0.2,0.1",
                    "1x1", "3", "--ociodisplay:from=linear", "Monitor", "Graded", "--printstats"});
    const std::size_t line = judge.output.find("Stats Min:");
    ASSERT_NE(line, std::string::npos) << judge;
    Color view{};
    std::sscanf(&judge.output[line], "Stats Min: %f %f %f", &view.r, &view.g, &view.b);
    const auto toByte = [](float value) { return static_cast<int>(value * 256); };

    layers.setDisplayProfile(DisplayProfile::Ocio);
    auto& display = *layers.findLayer<LayerDC_Builtin>();
    display.findProperty<PropertyString>("ocio_file")->setValue(config.c_str());
    display.findProperty<PropertyFloat>("exposure")->setValue(1.0f);
    // Both values of the switch have to give the same thumbnail. A correction applied twice would
    // take red from 0.69 to sqrt(2 * 1.2 * 0.69), about 1.29, beyond the range of a byte.
    for (const bool intoImages : {false, true}) {
        display.findProperty<PropertyBool>("ocio_saveinimage")->setValue(intoImages);
        saveRender(Color(0.2f, 0.1f, 0.05f));
        const Bytes shown = getThumbnailColor();
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(shown[c], toByte(view[c]), 2) << "component " << c << ", " << intoImages;
    }
}

TEST_F(Saving, AutoSaveCanWaitForACompletedRender)
{
    render(8, 8, Color(1.0f));
    EXPECT_EQ(folder.list().size(), 0u);

    props.autoSave->setValue(true);
    render(8, 8, Color(1.0f));
    EXPECT_EQ(folder.list().size(), 1u);

    props.autoSaveCompleted->setValue(true);
    for (const bool completed : {false, true}) {
        beginRender(8, 8);
        core.setRenderCompleted(completed);
        core.renderFinished();
        EXPECT_EQ(folder.list().size(), completed ? 2u : 1u);
    }
}

TEST_F(Saving, SaysWhyNothingCanBeSaved)
{
    EXPECT_STREQ(history.saveCurrentToHistory().message(), "No region data available");
    EXPECT_STREQ(history.saveHistoryImage("", ImageFileData()).message(), "Missing file name");

    render(8, 8, Color(1.0f));
    listener.take();
    const std::string file = folder.write("file", "");
    // A plain file in place of the folder, a folder below a plain file, and no path. The first two
    // are not empty, so they fail later, when the folder is to be made.
    for (const std::string& path : {file, file + "/history", std::string()}) {
        SCOPED_TRACE(path);
        props.path->setValue(path.c_str());
        EXPECT_STREQ(history.saveCurrentToHistory().message(),
                     path.empty() ? "Missing destination folder"
                                  : ("Cannot make the history folder \"" + path + "\"").c_str());
        EXPECT_EQ(listener.count(HostCommand::HistorySaveFailed), 1);
        listener.take();
    }
    // The path is still empty from the last round, so the message also shows that this switch is
    // tested before the destination.
    props.historyEnabled->setValue(false);
    EXPECT_STREQ(history.saveCurrentToHistory().message(), "History disabled");
}

TEST_F(Saving, AutoSaveMakesAMissingFolder)
{
    const std::string nested = folder.path("made/for/history");
    props.path->setValue(nested.c_str());
    props.autoSave->setValue(true);
    render(8, 8, Color(1.0f));

    EXPECT_EQ(listener.count(HostCommand::HistorySaveFailed), 0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(nested),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(Saving, SimultaneousSavesAndScansListEachFileOnce)
{
    render(64, 64, Color(0.25f));
    {
        // While these threads save, this one scans, so a new file can be met by its saver and by a
        // scan and still has to be listed once. Saves that start at the same moment need different
        // names. The closing brace joins the threads before anything is counted.
        std::vector<std::jthread> savers;
        for (int i = 0; i < 4; ++i)
            savers.emplace_back([this] { EXPECT_OK(history.saveCurrentToHistory()); });
        for (int i = 0; i < 50; ++i) {
            history.scanHistoryFolder();
            finishLoading();
        }
    }
    finishLoading();

    EXPECT_EQ(folder.list().size(), 4u);
    EXPECT_EQ(history.getItems().count(), 4);
    for (const HistoryItemRef& item : history.getItems()) {
        EXPECT_TRUE(item->data->thumbnail);
        // These are the last three kinds of a whole file, in their order, so a file cut short
        // would not match.
        EXPECT_THAT(judge(item->fileName), HasSubstr("266 282 263"));
    }
}

TEST_F(Saving, FailedWriteLeavesNoFileAndKeepsTheRender)
{
    const HistoryItemRef earlier = saveRender(Color(0.5f));
    render(32, 18, Color(0.25f));
    leaveRenderUnsaved();
    log.take();
    listener.take();

    // The two channels of 32 by 18 pixels are 2 * 6912 bytes even before they are packed, and fit.
    // The preview is enlarged to 512 by 288, which is 442368 bytes at three a pixel, so the write
    // fails there and not earlier.
    const FileSizeLimit limit(20000);
    EXPECT_STREQ(history.saveCurrentToHistory().message(), "Failed to write preview");
    EXPECT_EQ(listener.take(), (HostCalls{{2, 14}}));

    // The render still counts as unsaved, so loading the earlier item must not push it out of the
    // view. After a successful save the same call does show the item.
    history.loadIntoFrameBuffer(earlier->id);
    finishLoading();
    EXPECT_TRUE(ShownImage(members.renderView).isRenderImage());
    EXPECT_EQ(folder.list().size(), 1u);
    EXPECT_EQ(log.take(), "");
}

TEST_F(Saving, ShownHistoryImageIsSavedWithThePresentTree)
{
    const HistoryItemRef first = saveRender(Color(0.25f));
    ASSERT_OK(history.setImageNote(first->id, "first"));
    saveRender(Color(0.5f));
    // Both renders are saved by now, so the first can replace the second in the view. The copy has
    // to take its pixels and note from the shown item, but its tree from the layers as they are at
    // the time of saving.
    history.loadIntoFrameBuffer(first->id);
    finishLoading();
    addExposureLayer();

    const HistoryItemRef copy = save();
    EXPECT_STREQ(copy->data->note.ptr(), "first");
    EXPECT_THAT(judge(copy->fileName),
                testing::AllOf(HasSubstr("(0, (0.25, 0.25, 0.25))"), HasSubstr("exposure layer")));
}

TEST_F(Saving, ShownHistoryImageIsSavedByTwoThreadsAtOnce)
{
    addExposureLayer();
    history.loadIntoFrameBuffer(saveRender(Color(0.25f))->id);
    finishLoading();
    {
        std::vector<std::jthread> savers;
        for (int i = 0; i < 2; ++i)
            savers.emplace_back([this] { EXPECT_OK(history.saveCurrentToHistory()); });
    }
    finishLoading();

    EXPECT_EQ(history.getItems().count(), 3);
    EXPECT_THAT(judge(getNewest()->fileName), HasSubstr("exposure layer"));
}

TEST_F(Saving, TheHostMaySetTheOutputSettingsWhileTheUserSaves)
{
    render(16, 9, Color(0.25f));
    OutputSettings settings;
    settings.rendererInfo.insert("version", "5"); // Replacing it frees the earlier entries.
    settings.extraAttributes = "shot=10";

    std::atomic<bool> saved = false;
    {
        const std::jthread host([&] {
            for (int time = 0; !saved; ++time) {
                core.setOutputSettings(settings);
                core.setSceneInfo({.renderTime = time, .name = "kitchen.scene"}).ignore();
            }
        });
        for (int i = 0; i < 3; ++i)
            EXPECT_OK(history.saveCurrentToHistory());
        // Ends the loop of the host thread. The closing brace joins that thread and would wait for
        // ever without this, so nothing before it may return early; EXPECT_OK goes on after a
        // failure.
        saved = true;
    }
    finishLoading();

    EXPECT_EQ(history.getItems().count(), 3);
}

TEST_F(Saving, ResaveKeepsEverythingButThePreview)
{
    ImageFileData record;
    describeImage(record, {0, 0, 16, 9}, channelsOfEveryType());
    paintPattern(record);
    record.pixelAspect = 2.0f;
    record.note = "note";
    record.outputSettings.camera.fov = 0.75f;
    record.outputSettings.sceneInfo = {1200, 0, "a.scene"};
    record.outputSettings.extraAttributes = "a=1";
    const auto streams = {&ImageFileData::stamp,
                          &ImageFileData::overlayTexts,
                          &ImageFileData::rendererSettings,
                          &ImageFileData::gpuRendererSettings,
                          &ImageFileData::colorCorrections,
                          &ImageFileData::layerTree};
    // Grows with each stream, from 1 byte for the stamp to 6 for the layer tree, so two streams
    // exchanged in the file would show in their sizes.
    int size = 0;
    for (const auto stream : streams)
        ASSERT_OK((record.*stream).assign("abcdef", ++size));

    const std::string path = folder.path("a.tnimg");
    ASSERT_OK(history.saveHistoryImage(path.c_str(), record));
    const std::string before = readFile(path);
    folder.write("empty.tnimg", "");
    history.scanHistoryFolder();
    // Changes the new preview and with it the bytes of the file. The stored tree has to stay the 6
    // bytes of the record, whereas a save from the view writes the present tree.
    addExposureLayer();
    history.resaveHistory();

    EXPECT_THAT(folder.list(), ElementsAre("a.tnimg", "empty.tnimg"));
    EXPECT_TRUE(readFile(path) != before);

    ImageFileData loaded;
    ASSERT_OK(loadImgFile(loaded, path.c_str()));
    EXPECT_EQ(findPatternMismatch(loaded), "");
    EXPECT_EQ(loaded.pixelAspect, 2.0f);
    EXPECT_STREQ(loaded.note.ptr(), "note");
    EXPECT_EQ(loaded.outputSettings.camera.fov, 0.75f);
    EXPECT_EQ(loaded.outputSettings.sceneInfo.renderTime, 1200);
    EXPECT_STREQ(loaded.outputSettings.sceneInfo.name.ptr(), "a.scene");
    EXPECT_STREQ(loaded.outputSettings.extraAttributes.ptr(), "a=1");
    for (const auto stream : streams)
        EXPECT_EQ((loaded.*stream).GetSize(), (record.*stream).GetSize());
}

TEST_F(Saving, AFileTakesItsNameOnlyWhenComplete)
{
    const CharString path = saveRender(Color(0.25f))->fileName;
    const std::string complete = readFile(path.ptr());
    ImageFileData record;
    ASSERT_OK(loadImgFile(record, path.ptr()));
    {
        // Half of what the file needs, so the write breaks off midway and returns an error, which
        // tests as true. The earlier bytes have to survive, with no temporary file left beside
        // them.
        const FileSizeLimit limit(complete.size() / 2);
        EXPECT_TRUE(history.saveHistoryImage(path, record));
    }
    EXPECT_TRUE(readFile(path.ptr()) == complete);
    EXPECT_EQ(folder.list().size(), 1u);

    // What a process of this machine left behind when it ended goes, also one that had the number
    // of this process before a restart. What a running one writes stays, and so does what another
    // machine that shares the folder writes. A temporary name ends in the process number, its
    // start and a serial number; no process number reaches 4194305.
    platform::ReplacementPaths own;
    ASSERT_EQ(platform::createReplacement(folder.path("own").c_str(), own), 0);
    const std::string running = std::filesystem::path(own.temporary).filename();
    // Searching from the end keeps the parts right if the machine's name has dashes of its own.
    // From .kelm-pc-123-456-0.tmp, serialPart is -0.tmp, restarted becomes .kelm-pc-123-0-0.tmp
    // and ended becomes .kelm-pc-4194305-0-0.tmp.
    const std::string serialPart = running.substr(running.rfind('-'));
    const std::size_t startDash = running.rfind('-', running.rfind('-') - 1);
    const std::string restarted = running.substr(0, startDash) + "-0" + serialPart;
    const std::string ended =
        running.substr(0, running.rfind('-', startDash - 1)) + "-4194305-0" + serialPart;
    const std::string elsewhere = ".kelm-another_machine-4194305-0-0.tmp";
    for (const std::string& name : {restarted, ended, elsewhere})
        folder.write(name, complete.substr(0, 1000));
    history.scanHistoryFolder();
    finishLoading();
    EXPECT_THAT(folder.list(),
                testing::UnorderedElementsAre(running, elsewhere, testing::EndsWith(".tnimg")));
    EXPECT_EQ(history.getItems().count(), 1);
}

TEST_F(Saving, FailedResaveLeavesTheOriginal)
{
    // Without its preview the file is small, and grows when it is written anew.
    const std::string path = saveRender(Color(0.25f))->fileName.ptr();
    std::string original = readFile(path);
    // A grey of 0.25 fills the preview with the byte 0x40, which is 64. The run starts right after
    // the 40 bytes that head the tag, so the cut removes the preview and what follows it. Without
    // such a run, resize would throw on npos - 40.
    original.resize(original.find(std::string(64, '\x40')) - 40);
    writeFile(path, original);

    // One byte less than the file stops the backup copy. With 100 bytes more the copy fits, but
    // not the new file, which has a preview again; the last resave below confirms that it grows by
    // more than that.
    const std::pair<const char*, std::size_t> cases[] = {{"backup fails", original.size() - 1},
                                                         {"write fails", original.size() + 100}};
    for (const auto& [fault, bytes] : cases) {
        const FileSizeLimit limit(bytes);
        history.resaveHistory();
        EXPECT_TRUE(readFile(path) == original) << fault;
        EXPECT_EQ(folder.list().size(), 1u) << fault;
    }

    history.resaveHistory();
    EXPECT_GT(readFile(path).size(), original.size() + 100);
}

TEST(MakeThumbnail, FitsTheBoxAndIsMagentaWithoutColour)
{
    const struct {
        // A thumbnail fits its box, but a side is at most 512 and at least 1. So 100 by 50 becomes
        // 32 by 16 in a box 32 wide and 512 by 256 in a box of 2000, and the height of 2000 by 1
        // stays 1 instead of 0.256.
        Size image, box, thumbnail;
    } cases[] = {
        {{108, 192}, {512, 512}, {288, 512}},  {{100, 50}, {32, 256}, {32, 16}},
        {{100, 50}, {2000, 2000}, {512, 256}}, {{2000, 1}, {512, 512}, {512, 1}},
        {{0, 0}, {512, 512}, {1, 1}},
    };
    for (const auto& [size, box, expected] : cases) {
        const auto image = makeImage({0, 0, size.width, size.height}, {alphaChannel()});
        const RGB24Image thumbnail = makeThumbnail(nullptr, *image, box, nullptr);
        EXPECT_EQ((Size{thumbnail.getWidth(), thumbnail.getHeight()}), expected) << size.width;
        EXPECT_EQ(thumbnail.getPixels()[thumbnail.getPixelCount() - 1],
                  (TUtils::RGB24{255, 0, 255}));
    }
}

} // namespace
} // namespace kelm::test
