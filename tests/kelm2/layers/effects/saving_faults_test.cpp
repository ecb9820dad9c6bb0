// What the user saves, on a disk that fills up and in a host with a decimal comma.
#include "kelm2/core/preferences/user_preferences.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/layers/display/display_correction_layer.h"
#include "kelm2/properties/curves/multi_curve_bezier.h"
#include "tests/kelm2/layers/effects/effects_fixture.h"
#include "tests/support/error_assertions.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/german_locale.h"
#include "tests/support/memory_streams.h"
#include "tests/support/temp_folder.h"

#include <clocale>

namespace kelm::test {
namespace {

/// A core with fractions in its layers and lights.
class Workspace : public EffectsTest {
public:
    // One kind of file that the user can save. `name` includes the ending, and the two curve kinds
    // differ in nothing else.
    struct FileKind {
        const char* name;
        std::function<ErrorChain(const std::string&)> save;
        std::function<ErrorChain(const std::string&)> load;
    };

    // The fractions are what a decimal comma could spoil: 2.25 might be written as "2,25", or
    // "2.25" be read back as 2.
    Workspace()
    {
        renderWithEffects();
        set(sorvel(), "svElem_mult_Key", 2.25f);
        set(sorvel(), "svElem_color_Key", Color(0.5f, 0.125f, 1e-7f));

        for (const char* classId : {layer_class::kExposure, layer_class::kCurves}) {
            ErrorChain error;
            EXPECT_NE(layers.createLayer(classId, {layers.findLayer<LayerDC_Builtin>()}, error),
                      nullptr);
        }
        set(*layers.findLayerByClass(layer_class::kExposure), "exposure", -1.75f);
        // Saving starts from a quiet system, so that no run still under way can change what is
        // written.
        settle();
    }

    // Lets the tests make a Workspace as a plain object, several in one test if need be; without a
    // body the class would stay abstract.
    void TestBody() override {}

    MultiCurveBezier curves;

    // The functions hold `this`, so they work only as long as the Workspace lives.
    const std::vector<FileKind> kinds = {
        {"look.sorvel", [this](auto& path) { return sorvel().savePreset(path); },
         [this](auto& path) { return sorvel().loadPreset(path); }},
        {"tree.kelml", [this](auto& path) { return layers.saveLayersFile(path); },
         [this](auto& path) { return layers.loadLayersFile(path, false); }},
        {"tones.acv", [this](auto& path) { return curves.saveToFile(path); },
         [this](auto& path) { return curves.loadFromFile(path); }},
        {"tones.curves", [this](auto& path) { return curves.saveToFile(path); },
         [this](auto& path) { return curves.loadFromFile(path); }},
    };
};

TEST(Saving, AFullDiskIsReportedAndHarmsNoEarlierFile)
{
    const Workspace workspace;
    for (const auto& [name, save, load] : workspace.kinds) {
        const TempFolder folder;
        // This first save tells how long a complete file is. The limits below are derived from
        // that length.
        ASSERT_OK(save(folder.path(name)));
        const std::size_t size = folder.read(name).size();
        folder.write(name, "earlier");

        // No room at all, a stop halfway, and a lack of just the last byte, which a writer that
        // ignores errors at its final flush would miss.
        for (const std::size_t room : {std::size_t{0}, size / 2, size - 1}) {
            bool failed = false;
            {
                // The limit ends with this block, so it is lifted before the results are reported
                // and the folder is read.
                const FileSizeLimit fullDisk(room);
                failed = static_cast<bool>(save(folder.path(name)));
            }
            EXPECT_TRUE(failed) << name << " in " << room;
            EXPECT_EQ(folder.read(name), "earlier");
            // A failed save must not leave a partial or temporary file beside the earlier one.
            EXPECT_EQ(folder.list(), std::vector<std::string>{name});
        }
    }
}

TEST(Saving, ADecimalCommaChangesNothingThatIsWrittenOrReadBack)
{
    // Builds a new Workspace in each call, so both passes start from the same state and may differ
    // through the locale alone.
    const auto saveAndReload = [] {
        const TempFolder folder;
        Workspace workspace;

        std::vector<std::string> texts;
        for (const auto& [name, save, load] : workspace.kinds) {
            EXPECT_OK(save(folder.path(name)));
            texts.push_back(folder.read(name));
            EXPECT_OK(load(folder.path(name)));
            workspace.settle(); // The denoiser is off until the run that a load asks for has ended.
            EXPECT_OK(save(folder.path(name)));
            // The text after a reload is kept as well: a value that was misread on loading shows
            // up here, even if the first save was right.
            texts.push_back(folder.read(name));
        }

        workspace.members.userPreferences.renderView.zoomMultiplier->setValue(1.75f);
        EXPECT_OK(workspace.core.loadUserPreferences(workspace.core.saveUserPreferences()));
        texts.push_back(workspace.core.saveUserPreferences().toStdString());

        // The host stores these with its scene: the layers, a render region and the actions.
        workspace.members.renderView.setRenderRegion({0.125, 0.25, 0.875, 1.0}, true);
        const auto saveScene = [&workspace] {
            PMemStream stream;
            EXPECT_OK(stream.Open());
            EXPECT_OK(workspace.core.saveSceneSettings(stream));
            return contentsOf(stream);
        };
        texts.push_back(saveScene());
        PBufStream scene = streamOf(texts.back());
        EXPECT_OK(workspace.core.loadSceneSettings(scene));
        workspace.settle();
        // The second save is made from what was just loaded, so it covers the reading side of the
        // scene.
        texts.push_back(saveScene());
        return texts;
    };

    // Has to be made before the locale changes, as it is the reference for the second pass.
    const std::vector<std::string> plain = saveAndReload();
    const GermanLocale german;
    EXPECT_EQ(saveAndReload(), plain);
    // The saving code must not get its result by switching the host's locale and leaving it
    // switched.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "de_DE.UTF-8");
}

} // namespace
} // namespace kelm::test
