// The readers of what a user sets up: lookup tables, curves, layers, presets and preferences.

#include "foundation/json/json.h"
#include "foundation/json/json_io.h"
#include "foundation/xml/xml.h"
#include "image/rgb24_image.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/layers/color/lut/lut_table.h"
#include "kelm2/layers/layer_manager.h"
#include "kelm2/layers/sources/sorvel_layer.h"
#include "kelm2/layers/sources/source_folder.h"
#include "kelm2/properties/curves/multi_curve_bezier.h"
#include "tests/fuzz/reader.h"
#include "tests/support/core/test_core.h"
#include "tests/support/memory_streams.h"
#include "tests/support/temp_folder.h"

#include <cmath>

namespace kelm::test {

namespace {

using TUtils::Color;

// Values below, inside, at the ends of and far beyond the range from 0 to 1, and two that are not
// finite. They serve as inputs to tables and curves, and as the colours of the host's render.
constexpr float kProbes[] = {0.0f, 0.3f, 1.0f, -2.0f, 1e30f, INFINITY, NAN};

/// A finished render with two lights. Nothing runs in the background, so that a finding belongs to
/// the input at hand.
class Host : public TestCore {
public:
    // Made on first use and shared by the readers below, so an input meets the state that earlier
    // ones left behind. A reader that needs a certain source has to select it again.
    static Host& get()
    {
        static Host host;
        return host;
    }

    // Both lookups are dereferenced unchecked, so the tree must hold a source folder and, once the
    // type is switched, the layer itself. The switch therefore comes first.
    LayerRef_Sorvel& selectSorvel()
    {
        layers.findLayer<SourceFolder>()->setSourceType(SourceType::Sorvel);
        return *layers.findLayer<LayerRef_Sorvel>();
    }

    void addEveryLayer()
    {
        for (const LayerClassEntry& entry : makeLayerRegistry(members.localization)) {
            // Fresh for each class and then dropped: a class that cannot be created does not keep
            // the others out.
            ErrorChain refusal;
            layers.createLayer(entry.classId, {}, refusal);
        }
    }

    // Calls the drawing steps directly, because the constructor turns the update threads off and
    // nothing else would run them. A crash thus happens while its own input is still being read.
    void show()
    {
        RenderView& view = members.renderView;
        view.copyShownChannel(TUtils::ComponentOrder::RedFirst, TUtils::MappingMode::Display);

        RGB24Image picture;
        Rect area;
        view.renderSlot(picture, area, {0, 0, kViewSide, kViewSide}, nullptr, 0, nullptr);
        view.renderRegionToImage();
        view.renderRegionToView();
        listener.take();
    }

    LayerManager& layers = members.layerManager;

private:
    static constexpr int kViewSide = 16;

    Host()
    {
        addChannel("Sorvel", TUtils::DataType::Color, TUtils::kAliasSorvel);
        addChannel("Key", TUtils::DataType::Color, TUtils::kAliasLight);
        addChannel("Fill", TUtils::DataType::Color, TUtils::kAliasLight);
        members.renderView.setViewSize(kViewSide, kViewSide);
        // Each pair of probes becomes one pixel, 7 * 7 in all: x = 1, y = 3 gives red 0.3, green
        // -2 and blue 0.5. Infinity and NaN thereby reach the display code as well.
        render(std::size(kProbes), std::size(kProbes),
               [](int x, int y) { return Color(kProbes[x], kProbes[y], 0.5f); });
        members.renderView.enableUpdateThreads(false);
    }
};

void readXml(const FuzzInput& input)
{
    // The file is parsed by a new parser for each setting. The lookup runs after a refusal too,
    // and so meets whatever tree the parse left.
    for (const int options : {0, PXML::kStrict}) {
        PXML xml;
        xml.ParseFileStrict(input.path, options).ignore();
        xml.findNextSibling(xml.findNode("look/LUT"), "size");
    }
}

Seeds seedXml(const std::string&)
{
    // Holds a declaration, a comment, both kinds of quotes, named and numeric entities, an empty
    // element and a CDATA section. The names follow the path that readXml looks up, so an
    // unchanged seed gets that far.
    return {"<?xml version=\"1.0\"?><!-- a --><look a=\"&lt;&#65;\" b='2'><LUT><size>&amp;2</size>"
            "<empty/><![CDATA[<]]></LUT></look>"};
}

void readLut(const FuzzInput& input)
{
    LutTable table;
    table.load(input.path).ignore();
    for (const float probe : kProbes) {
        for (const bool encoded : {false, true}) {
            // Made anew for each call, so that no result becomes the input of the next. The table
            // is applied even when loading was refused.
            Color pixel(probe, 0.5f, 1.0f);
            table.apply(&pixel, 1, encoded, encoded);
        }
    }
}

// A count of zero or less gives an empty string.
std::string repeated(const char* text, int count)
{
    std::string all;
    while (count-- > 0)
        all += text;
    return all;
}

Seeds seedCube(const std::string&)
{
    // The upper limits differ by channel, so that mixing up channels makes a difference.
    const std::string domain = "TITLE \"a\"\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 2 3\n";
    // A one-dimensional table of size 2 has two rows; a three-dimensional one has 2 * 2 * 2 = 8.
    return {domain + "LUT_1D_SIZE 2\n0 0 0\n1 1 1\n",
            domain + "LUT_3D_SIZE 2\n" + repeated("0 0.5 1\n", 8)};
}

Seeds seed3dl(const std::string&)
{
    // Four grid points on the first line call for 4 * 4 * 4 = 64 rows.
    return {"0 100 200 1023\n" + repeated("0 512 4095\n", 64)};
}

Seeds seedLook(const std::string&)
{
    // Size 2 means 2 * 2 * 2 = 8 entries of three values, hence 24 groups of digits.
    return {"<look><LUT><size>\"2\"</size><data>\"" + repeated("0000803F", 24) +
            "\"</data></LUT></look>"};
}

void readCurves(const FuzzInput& input)
{
    MultiCurveBezier curves;
    if (curves.loadFromFile(input.path))
        return;

    curves.updateTangents();
    for (int channel = 0; channel < MultiCurveBezier::kChannelCount; ++channel) {
        auto& curve = *curves.getCurve(channel);
        // Sampling covers 0 to 1 only, so probes such as -2 and 1e30 ask for values outside it. It
        // has to be set before evaluateSampled is called.
        curve.setSampling(16, 0.0f, 1.0f);
        for (const float probe : kProbes) {
            curve.evaluateSampled(probe);
            curves.getSpline(channel).valueAt(probe);
        }
    }

    // Both formats are written whichever one was read, so curves from one file type also meet the
    // other's writer.
    for (const char* format : {"acv", "bcurve"}) {
        PMemStream stream;
        curves.serialize(stream, true, format).ignore();
    }
}

MultiCurveBezier makeBentCurves()
{
    MultiCurveBezier curves;
    curves.getCurve(0)->insertPoint(0.25f, 0.5f, TUtils::Bezier::PointType::Corner);
    // The tangents depend on the points, so they are worked out again after the insertion.
    curves.updateTangents();
    return curves;
}

// Serves both curve formats: the extension of `path` is all that differs between the two calls.
Seeds seedCurves(const std::string& path)
{
    requireOk(makeBentCurves().saveToFile(path));
    return {readFile(path)};
}

void readLayers(const FuzzInput& input)
{
    Host& host = Host::get();
    if (host.layers.loadLayersFile(input.path, false))
        return;

    host.show();
    PMemStream stream;
    requireOk(stream.Open());
    host.layers.saveToStream(stream).ignore();
}

Seeds seedLayers(const std::string& path)
{
    Host& host = Host::get();
    Seeds seeds;
    // Each save replaces the file at `path`, so its text is taken at once. The three seeds build
    // on each other: every layer, then the Sorvel source, then that source converted to a
    // composite.
    const auto save = [&] {
        requireOk(host.layers.saveLayersFile(path));
        seeds.push_back(readCompactly(path));
    };

    host.addEveryLayer();
    // Relies on addEveryLayer having made a curves layer, as the result is dereferenced unchecked.
    Layer& curvesLayer = *host.layers.findLayerByClass(layer_class::kCurves);
    curvesLayer.findProperty<PropertyCurve>("curve_graph")->setValue(makeBentCurves());
    save();
    LayerRef_Sorvel& sorvel = host.selectSorvel();
    save();
    requireOk(sorvel.convertToComposite());
    save();
    return seeds;
}

void readPreset(const FuzzInput& input)
{
    if (!Host::get().selectSorvel().loadPreset(input.path))
        Host::get().show();
}

Seeds seedPreset(const std::string& path)
{
    requireOk(Host::get().selectSorvel().savePreset(path));
    return {readFile(path)};
}

/// Once as it is, and once in a frame that fits the text, as a mutated one hardly does.
void readScene(const FuzzInput& input)
{
    constexpr std::size_t kFrameSize = 8;
    PBufStream plain = streamOf(input.bytes);
    Host::get().core.loadSceneSettings(plain).ignore();

    PMemStream framed;
    // Drops the old frame, the first eight bytes. The smaller of the two sizes keeps substr from
    // throwing: an input of five bytes gives an empty text.
    const std::string text = input.bytes.substr(std::min(kFrameSize, input.bytes.size()));
    requireOk(framed.Open());
    writeJSONToStream(1, text.c_str(), framed).ignore();
    // Writing leaves the position at the end, where there would be nothing to load.
    requireOk(framed.Seek(0));
    Host::get().core.loadSceneSettings(framed).ignore();
    Host::get().show();
}

Seeds seedScene(const std::string&)
{
    Host& host = Host::get();
    // Switched on and given a rectangle, so that the saved scene has a render region for mutations
    // to change.
    host.members.renderView.enableRenderRegion->setValue(true);
    host.members.renderView.setRenderRegion({0.25, 0.5, 1.0, 1.0}, true);

    PMemStream stream;
    requireOk(stream.Open());
    requireOk(host.core.saveSceneSettings(stream));
    return {contentsOf(stream)};
}

void readPreferences(const FuzzInput& input)
{
    Host& host = Host::get();
    // Passed as a C string, so the text ends at the input's first zero byte.
    if (host.core.loadUserPreferences(input.bytes.c_str()))
        return;

    RenderView& view = host.members.renderView;
    // Starts from a fixed zoom, so that the steps after it do not depend on earlier inputs.
    view.setZoom(1.0);
    view.zoomIn();
    view.panByViewPixels({3, -3});
    host.show();
    host.core.saveUserPreferences();
}

Seeds seedPreferences(const std::string&)
{
    return {Host::get().core.saveUserPreferences().toStdString()};
}

constexpr Reader::Form kText = Reader::Form::Text;

// Readers that share a function differ in the extension of the path they get, and in their seeds.
// Entries without a form count as binary.
constexpr Reader kReaders[] = {
    {"xml", ".xml", readXml, seedXml},
    {"cube", ".cube", readLut, seedCube, kText},
    {"3dl", ".3dl", readLut, seed3dl, kText},
    {"look", ".look", readLut, seedLook},
    {"acv", ".acv", readCurves, seedCurves},
    {"bcurve", ".bcurve", readCurves, seedCurves},
    {"layers", ".kelml", readLayers, seedLayers, kText},
    {"sorvel", ".sorvel", readPreset, seedPreset, kText},
    {"scene", ".scene", readScene, seedScene, kText},
    {"preferences", ".json", readPreferences, seedPreferences, kText},
};

} // namespace

// Parses and writes the text again, which drops the white space between tokens. It aborts on
// invalid JSON, so it suits only files known to be sound. It stands outside the unnamed namespace
// because the menu reader calls it too.
std::string readCompactly(const std::string& path)
{
    JsonDocument document;
    CharString text;
    requireOk(loadRapidJSONDocFromFile(document, path));
    requireOk(saveRapidJSONDocToCharString(text, document));
    return text.toStdString();
}

std::span<const Reader> getSettingsReaders()
{
    return kReaders;
}

} // namespace kelm::test
