/*
 * Checks that a layer tree comes back the same from a file, from scene settings and from a stream,
 * and what a load does with input that is incomplete, broken or foreign. The fixture saves the
 * current tree in all three forms and hands back one closure per form, and the tests put a bare
 * tree in place before each closure runs, so that nothing left over can pass for loaded data.
 * Trees are compared by their JSON text where values matter and by their outline where only the
 * structure does. Previews add a second tree that is set aside, and the tests follow which of the
 * two remains. The last test saves and corrects on one thread while another edits the tree.
 */
#include "foundation/json/json.h"
#include "kelm2/properties/curves/multi_curve_bezier.h"
#include "tests/kelm2/layers/layer_fixture.h"
#include "tests/kelm2/properties/other_value.h"
#include "tests/support/error_assertions.h"
#include "tests/support/memory_streams.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

#include <gmock/gmock.h>

#include <thread>

namespace kelm::test {
namespace {

using namespace layer_class;

class LayerStorageTest : public LayerTest {
public:
    // Gives the tree values that a new one lacks, such as a folded source folder and the profile
    // Gamma22, so that a load that drops them shows up in the comparison.
    void addNestedLayers()
    {
        LayerWithBlendBase& outer = add(display(), "外", kFolder);
        outer.setOpacity(0.25f);
        add(add(outer, "inner", kFolder), "levels", kLevels).setBlendMode(BlendMode::Screen);
        add(composite(), "off", kLevels).setEnabled(false);
        sourceFolder().setSourceType(SourceType::Composite);
        sourceFolder().setExpanded(false);
        display().setProfile(DisplayProfile::Gamma22);
    }

    // Covers the properties as well as the structure, so equal texts mean that all saved values
    // agree, which an outline cannot tell.
    std::string treeText()
    {
        JsonDocument document;
        manager.treeToJson(document, document.GetAllocator());
        CharString text;
        EXPECT_OK(saveRapidJSONDocToCharString(text, document));
        return text.toStdString();
    }

    // Replaces the tree for good, not as a preview, and fails the test if the load reports
    // anything. The outline shows the tree after the manager has completed it.
    std::string load(const std::string& text)
    {
        EXPECT_OK(manager.loadLayersFile(folder.write("tree.kelml", text), false));
        return outline(*manager.getRoot());
    }

    ErrorChain loadStream(std::string_view bytes)
    {
        PBufStream stream = streamOf(bytes);
        EXPECT_OK(stream.Open());
        return manager.loadFromStream(stream);
    }

    /// Saves the tree as a file, as scene settings and as a stream, and loads each of them back.
    std::vector<std::function<void()>> saveForEveryLoad()
    {
        // `path` is a local variable, so the closure below copies it. The scene and the stream are
        // members because the closures read them after this method has returned.
        const std::string path = folder.path("saved.kelml");
        EXPECT_OK(manager.saveLayersFile(path));
        manager.writeSceneSettings(scene, scene.GetAllocator());
        EXPECT_OK(stream.Open());
        EXPECT_OK(manager.saveToStream(stream));

        return {
            [this, path] { EXPECT_OK(manager.loadLayersFile(path, false)); },
            [this] { manager.loadFromSceneSettings(scene); },
            [this] { EXPECT_OK(loadStream(contentsOf(stream))); },
        };
    }

    TempFolder folder;
    JsonDocument scene;
    FakeStream stream;
};

TEST_F(LayerStorageTest, ATreeSurvivesFileSceneSettingsAndStream)
{
    addNestedLayers();
    const std::string expected = treeText();

    for (const auto& loadSaved : saveForEveryLoad()) {
        // Without this step, a load that did nothing would still leave the expected tree in place.
        ASSERT_EQ(load(kBareTree), kDefaultOutline);
        // Attached after the bare tree is loaded, so the log holds only the hooks of the load
        // under test.
        LayerLog log(manager);
        loadSaved();

        // The old tree goes without a list of names. 4 is Gamma22, and it is announced before the
        // reload.
        EXPECT_EQ(log.take(), "deleting() deleted profile(4) reloaded");
        EXPECT_EQ(treeText(), expected);
        // The source has to be the composite folder of the new tree, not a pointer left from the
        // replaced one.
        EXPECT_EQ(sourceFolder().getSource(), &composite());
    }

    // A separate JSON reader checks the file. Printing a dict lists its keys in file order, so
    // this also fixes that order and shows that only the root carries a Version. The outer folder
    // was added last, hence the index -1, and 0.25 is exact in binary, so it prints without extra
    // digits.
    EXPECT_EQ(runPython(R"(
import json, sys
tree = json.load(open(sys.argv[1], encoding="utf-8"))
outer = tree["sub-layers"][0]["sub-layers"][-1]
print(*tree, tree["Version"], tree["class"], *outer, outer["properties"]["opacity"]))",
                        {folder.path("saved.kelml")}),
              "Version class properties sub-layers 1 root class properties sub-layers 0.25\n");
}

TEST_F(LayerStorageTest, CompletesWhatAFileBrings)
{
    const auto inDisplay = [](const std::string& layers) {
        return R"({"class": "root", "sub-layers": [{"class": "zenta.displayCorrection",
                   "sub-layers": [)" +
               layers + "]}]}";
    };

    // Properties and sub-layers of the wrong JSON type count as absent, and the levels layer
    // itself is kept. The missing source folder goes in front of it and the post effects behind
    // it.
    EXPECT_EQ(load(inDisplay(R"({"class": "zenta.cc.levels", "properties": [], "sub-layers": 1})")),
              "displayCorrection[sourcefolder[sorvel composite] levels denoiser lensfx]");
    // A source folder that the file brings is not filled with the default children, and a second
    // denoiser is kept. Only lensfx is missing, so only that is added.
    EXPECT_EQ(load(inDisplay(R"({"class": "zenta.ref.sourcefolder"},
                                {"class": "zenta.pe.denoiser"}, {"class": "zenta.pe.denoiser"})")),
              "displayCorrection[sourcefolder denoiser denoiser lensfx]");
    EXPECT_EQ(load(inDisplay(R"({"class": "zenta.ref.sorvel"})")), kDefaultOutline);

    // A display correction nested deeper than the window shows one moves up with its layers.
    EXPECT_EQ(load(R"({"class": "root", "sub-layers": [{"class": "zenta.ref.sorvel",
                       "sub-layers": [{"class": "zenta.displayCorrection",
                       "sub-layers": [{"class": "zenta.cc.levels"}]}]}]})"),
              "displayCorrection[sourcefolder[sorvel composite] levels denoiser lensfx]");
}

TEST_F(LayerStorageTest, ADisplayCorrectionWithoutAProfileShowsAsInANewTree)
{
    const std::pair<const char*, DisplayProfile> cases[] = {
        {R"({"version": 1})", DisplayProfile::Srgb},
        {"[]", DisplayProfile::Srgb},
        {R"({"version": 1, "profile": 0})", DisplayProfile::None},
        {R"({"version": 1, "profile": 4})", DisplayProfile::Gamma22},
    };
    for (const auto& [properties, profile] : cases) {
        // Icc matches none of the expected values, so a profile carried over from the previous
        // tree would be noticed. A stored 0 is a real choice, None, and differs from an absent
        // profile, which gives Srgb.
        manager.setDisplayProfile(DisplayProfile::Icc);
        load(std::string(R"({"class": "root", "sub-layers": [{"class": "zenta.displayCorrection",
                            "properties": )") +
             properties + "}]}");
        EXPECT_EQ(display().getProfile(), profile) << properties;
    }
}

TEST_F(LayerStorageTest, ALayerReadWithoutANameGetsTheNameOfANewLayerOfItsKind)
{
    for (const char* classId : {kLensEffects, kDenoiser, kExposure, kFolder}) {
        load(kBareTree);
        ErrorChain error;
        const Layer* made = manager.findLayerByClass(classId); // The tree brings its post effects.
        // The bare tree already holds lensfx and the denoiser, and a second denoiser would be
        // refused, so only the other kinds are created.
        if (!made)
            made = manager.createLayer(classId, {}, error);
        ASSERT_TRUE(made) << classId;
        // Has to be a copy, since the load below replaces the tree that owns `made`.
        const CharString expected = made->getName();

        load(std::string(R"({"class": "root", "sub-layers": [{"class": "zenta.displayCorrection",
                            "sub-layers": [{"class": ")") +
             classId + R"(", "properties": {"version": 1}}]}]})");
        const Layer* const loaded = manager.findLayerByClass(classId);
        ASSERT_TRUE(loaded) << classId;
        // Guards the comparison after it, which would also pass if both names were empty.
        EXPECT_FALSE(expected.empty()) << classId;
        EXPECT_EQ(loaded->getName(), expected) << classId;
    }
}

TEST_F(LayerStorageTest, AFailureIsReportedAndKeepsTheTree)
{
    // An unchanged address at the end proves that the tree was kept, not replaced by an equal one.
    const Layer* const root = manager.getRoot();
    LayerLog log(manager);

    EXPECT_TRUE(manager.saveLayersFile(folder.path("missing/tree.kelml")));
    const std::string missing = folder.path("missing.kelml");
    EXPECT_STREQ(
        manager.loadLayersFile(missing, false).message(),
        ("Failed to open file (" + missing + ") for reading: No such file or directory").c_str());
    EXPECT_TRUE(manager.loadLayersFile(folder.write("bad.kelml", "{"), true));
    // The lengths are given because the bytes contain zeros, and a view made from the bare literal
    // would end at the first one.
    EXPECT_TRUE(loadStream({"\1\0\0\0\1\0\0\0{", 9}));
    // The second number promises two bytes of JSON, but only one follows, so this fails as a short
    // stream before any parsing matters.
    EXPECT_STREQ(loadStream({"\1\0\0\0\2\0\0\0{", 9}).message(),
                 "JSON data incomplete. Broken stream.");
    EXPECT_EQ(log.take(), "");
    EXPECT_EQ(manager.getRoot(), root);

    EXPECT_OK(loadStream({"\7\0\0\0\2\0\0\0{}", 10})) << "any version";
}

TEST_F(LayerStorageTest, JsonThatHoldsNoTreeIsRefusedByNameAndKeepsTheTree)
{
    addNestedLayers();
    const std::string before = treeText();
    // All of these are valid JSON, so a parser alone would accept them. The last one has a "root"
    // class, but inside a list and not at the top.
    const char* const others[] = {
        "{}",
        "[]",
        "17",
        R"({"Version": 1})",
        R"({"class": 7, "sub-layers": {}})",
        R"({"class": "zenta.cc.levels", "properties": {}})",
        R"({"name": "another program's settings", "layers": [{"class": "root"}]})",
    };
    for (const char* text : others) {
        SCOPED_TRACE(text);
        const std::string path = folder.write("other.kelml", text);
        for (const bool preview : {false, true}) {
            const ErrorChain error = manager.loadLayersFile(path, preview);
            EXPECT_THAT(error.message(), testing::HasSubstr(path)) << preview;
            EXPECT_THAT(error.message(), testing::HasSubstr("no layer tree")) << preview;
            EXPECT_EQ(treeText(), before) << preview;
        }
    }
}

TEST_F(LayerStorageTest, ATreeReadInPartNamesTheFileAndTheLayersLeftOut)
{
    // Three entries cannot be read: one with a name and an unknown kind, one with only an unknown
    // kind, and a bare number. The folder inside the unknown layer is lost with its parent and
    // gets no mention of its own, while the levels beside "Glow" survive.
    const std::string path = folder.write("graded.kelml", R"({"class": "root", "sub-layers": [
        {"class": "zenta.displayCorrection", "sub-layers": [
            {"class": "folder", "properties": {"name": "looks"}, "sub-layers": [
                {"class": "zenta.cc.glow", "properties": {"name": "Glow"}},
                {"class": "zenta.cc.levels"}]},
            {"class": "unknown", "sub-layers": [{"class": "folder"}]},
            5]}]})");
    for (const bool preview : {true, false}) {
        const ErrorChain error = manager.loadLayersFile(path, preview);
        // This error does not mean that the load failed: the readable layers are in place, as the
        // outline below shows.
        EXPECT_EQ(error.code(), LayerManager::kTreeLoadedInPart) << preview;
        EXPECT_EQ(error.message(), "The file (" + path +
                                       ") was loaded without the layers that cannot be read: "
                                       "\"Glow\" of the unknown kind \"zenta.cc.glow\", a layer "
                                       "of the unknown kind \"unknown\", a layer of no kind")
            << preview;
        EXPECT_EQ(
            outline(*manager.getRoot()),
            "displayCorrection[sourcefolder[sorvel composite] folder[levels] denoiser lensfx]")
            << preview;
    }
    // The text is taken from the tree without the unreadable layers, so loading it reports
    // nothing.
    EXPECT_OK(manager.loadLayersFile(folder.write("whole.kelml", treeText()), false));
}

TEST_F(LayerStorageTest, PreviewsEndWithTheFirstTreeOrThePreviewedOne)
{
    const std::string preset = folder.write("preset.kelml", kBareTree);
    addNestedLayers();
    const Layer* const root = manager.getRoot();
    SourceFolder* const firstFolder = &sourceFolder();
    LayerLog log(manager);

    // A preview can end in two ways that bring the first tree back: when it is called off, and
    // when the next preview cannot be read.
    const std::function<void()> endings[] = {
        [&] { manager.applyPendingTree(true); },
        [&] { EXPECT_TRUE(manager.loadLayersFile(folder.path("missing.kelml"), true)); },
    };
    for (const auto& endPreview : endings) {
        ASSERT_OK(manager.loadLayersFile(preset, true));
        // The second preview replaces the first, but the tree set aside must remain the one from
        // before both.
        ASSERT_OK(manager.loadLayersFile(preset, true));
        EXPECT_EQ(outline(*manager.getRoot()), kDefaultOutline);
        log.take();

        endPreview();
        EXPECT_EQ(log.take(), "deleting() deleted reloaded profile(4)");
        // The same root and source folder return, so the tree was set aside whole and not rebuilt
        // from saved data.
        EXPECT_EQ(manager.getRoot(), root);
        EXPECT_EQ(manager.getSourceEffectLink().getFolder(), firstFolder);
    }

    ASSERT_OK(manager.loadLayersFile(preset, true));
    // Drops the tree that was set aside. The call after it then finds nothing to restore, and the
    // previewed tree stays.
    manager.discardPendingTree();
    manager.applyPendingTree(true);
    EXPECT_EQ(outline(*manager.getRoot()), kDefaultOutline);
    EXPECT_EQ(manager.getSourceEffectLink().getFolder(), &sourceFolder());
}

TEST_F(LayerStorageTest, ATreeLoadedDuringAPreviewOutlastsIt)
{
    const std::string preset = folder.write("preset.kelml", kBareTree);
    addNestedLayers();
    const std::string loaded = outline(*manager.getRoot());

    for (const auto& loadDuringPreview : saveForEveryLoad()) {
        ASSERT_EQ(load(kBareTree), kDefaultOutline);
        ASSERT_OK(manager.loadLayersFile(preset, true));
        loadDuringPreview();

        // The tree from before the preview was the bare one, so bringing it back would show the
        // default outline instead of the loaded one. A real load therefore has to discard it.
        manager.applyPendingTree(true);
        EXPECT_EQ(outline(*manager.getRoot()), loaded);
    }
}

TEST_F(LayerStorageTest, EveryKindOfLayerGivesBackItsPicture)
{
    // Makes one layer of each class that the menu enables, so a class added to the menu later is
    // covered without a change here.
    for (const auto& [entry, enabled] : manager.getCreatableClasses({&display()})) {
        ErrorChain error;
        if (enabled)
            manager.createLayer(entry->classId, {&display()}, error);
    }
    manager.getRoot()->enumLayers([](Layer& layer) {
        for (Property* property : layer.getProperties()) {
            // Switched off, a layer would leave the picture alone.
            if (!property->hasFlag(PROPERTY_NOT_SAVED) && property->getName() != "enable")
                setOtherValue(*property);
        }
        return true;
    });

    // A curve read from a file of levels stops at its highest point, which lies below 1.
    std::string levels;
    // Writes each number as two bytes, the high one first: 200 becomes 0x00 0xC8.
    for (const int word : {4, 1, 3, 0, 0, 128, 96, 200, 180})
        levels += {static_cast<char>(word >> 8), static_cast<char>(word)};
    MultiCurveBezier curves;
    ASSERT_OK(curves.loadFromFile(folder.write("rising.acv", levels)));
    // Must come after the loop above, which has given this property another value.
    manager.findLayerByClass(kCurves)->findProperty<PropertyCurve>("curve_graph")->setValue(curves);

    const std::string tree = treeText();
    const auto picture = [this] {
        std::vector<TUtils::Color> pixels;
        // Steps of 1/32 are exact in float, so the loop reaches 2.5 and yields 97 pixels. Red
        // rises from -0.5 to 2.5 while blue falls from 2.5 to -0.5, so values below 0 and above 1
        // are covered in both directions.
        for (float level = -0.5f; level <= 2.5f; level += 1.0f / 32)
            pixels.push_back(correct({level, level * 0.5f, 2.0f - level}));
        return pixels;
    };
    const std::vector<TUtils::Color> before = picture();

    for (const auto& loadSaved : saveForEveryLoad()) {
        ASSERT_EQ(load(kBareTree), kDefaultOutline);
        loadSaved();
        EXPECT_EQ(treeText(), tree);
        // Compared without a tolerance, since equal values in equal layers must compute the same
        // floats.
        EXPECT_EQ(picture(), before);
    }
}

TEST_F(LayerStorageTest, SavesAndCompilesWhileAnotherThreadEdits)
{
    // The jthread asks its loop to stop and joins when the test body ends, even after a failure,
    // so the thread never outlives the manager that it uses.
    const std::jthread host([&](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            treeText();
            correct(TUtils::Color(0.5f));
        }
    });

    for (int i = 0; i < 200; ++i) {
        ErrorChain error;
        Layer* const layer = manager.createLayer(kLevels, {}, error);
        static_cast<LayerWithBlendBase*>(layer)->setOpacity(0.5f);
        // Even rounds select Rgb and odd ones Composite, so the source changes in each round after
        // the first while the other thread may be compiling the tree.
        sourceFolder().setSourceType(i % 2 ? SourceType::Composite : SourceType::Rgb);
        EXPECT_OK(manager.moveLayer(layer, &sourceFolder(), DropPosition::Below));
        // Removes the layer again, so the tree does not grow over the 200 rounds.
        manager.deleteLayers({layer}, false);
    }
}

} // namespace
} // namespace kelm::test
