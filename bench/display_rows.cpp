// From render pixels to the bytes that the window shows.

#include "bench/measure.h"
#include "bench/pictures.h"
#include "bench/rows.h"
#include "image/rgb24_image.h"
#include "kelm2/core/display/display_image_builder.h"
#include "kelm2/layers/display/display_profile.h"
#include "kelm2/layers/layer_class_ids.h"
#include "kelm2/layers/layer_manager.h"
#include "kelm2/properties/curves/multi_curve_bezier.h"
#include "platform/simd.h"
#include "tests/support/temp_folder.h"

#include <OpenColorIO/OpenColorIO.h>

#include <cmath>
#include <sstream>

namespace kelm::bench {
namespace {

namespace ocio = OCIO_NAMESPACE;
using TUtils::Color;

// 33 points leave 32 steps between 0 and 1, so point 16 lies at exactly 0.5.
constexpr int kCubeSize = 33;
constexpr int kLightCount = 16;

/// A look in which every output depends on every input, so that no reader can simplify it.
std::string makeCubeText()
{
    std::ostringstream text;
    // std::fixed keeps the colours in plain decimal notation, without exponents for small values.
    text << "LUT_3D_SIZE " << kCubeSize << '\n' << std::fixed;
    for (int index = 0; index < kCubeSize * kCubeSize * kCubeSize; ++index) {
        // Red runs fastest and blue slowest, the order in which a .cube file lists its points.
        // Index 34 gives 34 % 33 = 1 for red, 34 / 33 % 33 = 1 for green and 0 for blue.
        const Color steps(index % kCubeSize, index / kCubeSize % kCubeSize,
                          index / kCubeSize / kCubeSize);
        const Color in = steps / (kCubeSize - 1.0f);
        // The root of the average ties each output to all three inputs and bends the table. Black
        // stays 0 and white stays 0.8 + 0.2 = 1, so the results remain between 0 and 1. Pure red
        // becomes about (0.915, 0.115, 0.115).
        const Color out = in * 0.8f + Color(0.2f * std::sqrt(in.average()));
        text << out.r << ' ' << out.g << ' ' << out.b << '\n';
    }
    return text.str();
}

/// A picture, a layer tree, and the display thread's way from both to bytes.
class Display {
public:
    // The picture is made from the host's channels, so it relies on `host` being declared, and
    // therefore constructed, before `image`.
    explicit Display(Size size) : size(size), image(makePicture(host, size))
    {
        // The output gets its size once, before any timing starts. Both build() and
        // copyAndQuantise() write into it.
        require(output.resize(size.width, size.height), "the display image fits in memory");
    }

    void addLut()
    {
        Layer& lut = add(layer_class::kLut);
        lut.findProperty<PropertyString>("lut_file")->setValue(cubePath);
        // makeOcioSide() puts no step in front of the table, so this conversion is switched off to
        // have both sides look up the same values.
        lut.findProperty<PropertyBool>("linear2srgb")->setValue(false);
    }

    // Stacks four adjustments and then the table. The yardstick in displayGraded() does only the
    // table and the sRGB curve, so our side has more to do for the same picture.
    void addGrade()
    {
        add(layer_class::kExposure, {{"exposure", 0.3f}, {"contrast", 0.2f}});
        add(layer_class::kWhiteBalance, {{"temp", 5500}});
        add(layer_class::kHueSaturation, {{"hue", 10}, {"sat", 0.15f}});

        auto& graph = *add(layer_class::kCurves).findProperty<PropertyCurve>("curve_graph");
        // This is a copy: changes to the curves reach the layer only through the setValue() call
        // below.
        MultiCurveBezier curves = graph.getValue();
        for (int channel = 0; channel < MultiCurveBezier::kChannelCount; ++channel)
            *curves.getCurve(channel) = TUtils::Bezier::BezierFunction(0, 1, 0.02f, 0.95f);
        graph.setValue(curves);

        // The table is appended last, behind the other layers of the grade.
        addLut();
    }

    /// The whole image at zoom 1; on this thread for a null pool.
    void build(TUtils::ThreadManager* pool = nullptr)
    {
        // The corrector is made anew in each build, so its creation is part of the measured time.
        // The request receives only a bare pointer to it, hence `tree` has to live until execute()
        // returns.
        const auto tree = layers.createTreeCorrector(*image, CorrectorScope::WholeTree);

        DisplayImageRequest request;
        request.setSource(*image, test::TestCore::kRgbChannel);
        // The rectangle is in fractions of the image, not in pixels: 0 to 1 covers all of it.
        request.sourceRect = {0, 0, 1, 1};
        request.output = &output;
        request.corrector = tree.get();
        request.threadManager = pool;
        request.execute();
    }

    // The order of these members matters, since each is initialised in turn: `layers` refers into
    // `host`, `cubePath` writes its file into `folder`, and `image` needs the host's channels.
    test::TestCore host;
    LayerManager& layers = host.members.layerManager;
    const test::TempFolder folder;
    // The table is written once, during construction. The layer and OpenColorIO both read this
    // file, so the two sides share one look.
    const std::string cubePath = folder.write("look.cube", makeCubeText());

    const Size size;
    const Image image;
    RGB24Image output;

private:
    Layer& add(const char* classId, const std::vector<std::pair<const char*, float>>& values = {})
    {
        // The tree stays locked from the search for the parent until the given values are set.
        const auto guard = layers.lockTree();
        Layer& layer = layers.findLayerByClass(layer_class::kDisplayCorrection)
                           ->appendChild(layers.createLayerInstance(classId, classId));
        // Each key must name a float property of the class, because the result of the search is
        // used without a check.
        for (const auto& [key, value] : values)
            layer.findProperty<PropertyFloat>(key)->setValue(value);
        return layer;
    }
};

/// OpenColorIO's processor for the display's table, in place on a copy of the picture.
Side makeOcioSide(const Display& display, bool withSrgb)
{
    // The group applies its transforms in the order in which they are appended: first the table,
    // then the curve.
    const auto group = ocio::GroupTransform::Create();
    const auto table = ocio::FileTransform::Create();
    table->setSrc(display.cubePath.c_str());
    table->setInterpolation(ocio::INTERP_LINEAR);
    group->appendTransform(table);

    if (withSrgb) {
        const auto curve = ocio::ExponentWithLinearTransform::Create();
        // These are the constants of the sRGB curve. Gamma 1 and offset 0 in the fourth place
        // leave alpha as it is.
        curve->setGamma({2.4, 2.4, 2.4, 1});
        curve->setOffset({0.055, 0.055, 0.055, 0});
        // The forward direction decodes sRGB to linear light, so encoding for a display takes the
        // inverse: 0.5 becomes about 0.735.
        curve->setDirection(ocio::TRANSFORM_DIR_INVERSE);
        group->appendTransform(curve);
    }

    // A raw config is enough here, since the group names its transforms itself and needs no colour
    // spaces. Building the processor is preparation and is not timed.
    const auto processor = ocio::Config::CreateRaw()->getProcessor(group)->getDefaultCPUProcessor();
    // The side keeps the processor alive but only refers to the display, which must therefore
    // outlive it.
    return [processor, &display] {
        // apply() overwrites its pixels, so each repetition starts from a new copy. Otherwise the
        // second one would grade colours that are already graded. Only apply() is timed, not the
        // copying.
        std::vector<Color> colors = copyColors(*display.image, test::TestCore::kRgbChannel);
        ocio::PackedImageDesc pixels(colors.data(), display.size.width, display.size.height, 3);
        return timeOf([&] { processor->apply(pixels); });
    };
}

// Turns floats into bytes by scaling with 256 and cutting off the fraction, which gives each byte
// value an equally wide range. 0.25 becomes 64 and 0.5 becomes 128, while 1.0 would give 256 and
// is held at 255. Values below 0 become 0. The limits come before the cast because converting a
// float outside the byte's range is undefined.
KELM_WIDE_KERNEL void quantise(const float* __restrict in, std::uint8_t* __restrict out, int count)
{
    for (int i = 0; i < count; ++i) {
        const float scaled = in[i] * 256.0f;
        const float positive = scaled > 0.0f ? scaled : 0.0f;
        out[i] = static_cast<std::uint8_t>(positive < 255.0f ? positive : 255.0f);
    }
}

// The least that a display has to do: fetch the pixels, clamp them and store bytes, with no curve
// and no layers. It works on the calling thread, as build() does without a pool.
void copyAndQuantise(Display& display)
{
    const int width = display.size.width;
    // One row serves as the buffer for the whole picture, so the copy stays small enough to remain
    // near the processor.
    std::vector<Color> row(width);
    for (int y = 0; y < display.size.height; ++y) {
        std::copy_n(&test::pixelAt(*display.image, 0, 0, y), width, row.data());
        quantise(components(row.data()), reinterpret_cast<std::uint8_t*>(display.output.getRow(y)),
                 3 * width);
    }
}

// `__restrict` promises that the two ranges do not overlap, which lets the loop run on several
// values at once. Callers must keep to that.
KELM_WIDE_KERNEL void addValues(float* __restrict sums, const float* __restrict values, int count)
{
    for (int i = 0; i < count; ++i)
        sums[i] += values[i];
}

} // namespace

void displaySrgb(benchmark::State& state)
{
    Display display(k4K);
    compare(state, timed([&] { display.build(); }), timed([&] { copyAndQuantise(display); }));
}

void displayLut(benchmark::State& state)
{
    Display display(k4K);
    // With no display profile, the table is the only colour step on our side, which matches a
    // yardstick built without the sRGB curve.
    display.layers.setDisplayProfile(DisplayProfile::None);
    display.addLut();
    compare(state, timed([&] { display.build(); }), makeOcioSide(display, false));
}

void displayGraded(benchmark::State& state)
{
    Display display(k4K);
    display.addGrade();
    compare(state, timed([&] { display.build(); }), makeOcioSide(display, true));
}

// Here the yardstick is our own build on one thread. A ratio of 0.33 means that the pool makes it
// about three times as fast.
void displayThreads(benchmark::State& state)
{
    Display display(k4K);
    display.addGrade();
    compare(state, timed([&] { display.build(&display.host.pool); }),
            timed([&] { display.build(); }));
}

void displayScaling(benchmark::State& state)
{
    Display large(k8K);
    Display small(kFullHd);
    large.addGrade();
    small.addGrade();

    // 8K has 33,177,600 pixels and Full HD 2,073,600, so the growth is 16. The small build's time
    // is multiplied by it, and a ratio of 1 means that cost rises exactly with the number of
    // pixels. If the small one takes 10 ms and the large one 176 ms, the ratio is 1.1.
    const double growth = static_cast<double>(countPixels(k8K)) / countPixels(kFullHd);
    compare(state, timed([&] { large.build(); }),
            [&] { return growth * timeOf([&] { small.build(); }); });
}

void sorvelMix(benchmark::State& state)
{
    test::TestCore host;
    host.addChannel("Sorvel", TUtils::DataType::Color, TUtils::kAliasSorvel);
    // Read after the Sorvel channel is added and before the lights are, so it is the index of the
    // first light. prepareHost() expects a total, hence the sum in the next call.
    const int firstLight = host.channels.count();
    prepareHost(host, firstLight + kLightCount, TUtils::kAliasLight);
    renderPicture(host, kFullHd);

    // The reference is used by both sides, so the image stays locked until the comparison and the
    // final check are over.
    const TUtils::TNRegionData& image = *host.core.lockImage();
    Layer& layer = *host.members.layerManager.findLayerByClass(layer_class::kSorvel);
    const auto corrector = layer.makeCorrector(image);
    require(corrector != nullptr, "the layer finds the lights");

    const int width = kFullHd.width;
    const int height = kFullHd.height;
    std::vector<Color> mixed(width);
    const auto mix = [&] {
        // begin() and end() enclose the rows of each pass and count towards its cost.
        corrector->begin(ColCor::kApplyForDisplay, image.getSetupValue());
        for (int y = 0; y < height; ++y)
            corrector->apply(mixed.data(), nullptr, width, 0, y, ColCor::kApplyForDisplay);
        corrector->end(ColCor::kApplyForDisplay);
    };

    // Both sides reuse one row buffer. After a pass it holds the bottom row, which is what the
    // check at the end looks at.
    std::vector<Color> sums(width);
    const auto sum = [&] {
        for (int y = 0; y < height; ++y) {
            std::ranges::fill(sums, Color(0));
            // The lights are the last channels of the host, so the loop can run to the end of the
            // list.
            for (int light = firstLight; light < host.channels.count(); ++light)
                addValues(components(sums.data()), components(&test::pixelAt(image, light, 0, y)),
                          3 * width);
        }
    };

    compare(state, timed(mix), timed(sum));
    // Compares the last pixel of the bottom row, so a mix that left out a light would not pass as
    // fast. The tolerance allows for rounding, since 48 values can be added in different orders.
    require(std::abs(mixed.back().sum() - sums.back().sum()) < 1e-3f, "both sums agree");
    host.core.unlockImage();
}

} // namespace kelm::bench
