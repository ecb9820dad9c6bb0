// The pixel-buffer interface, and the host's image writer that reads through it.
#include "kelm2/core/api/image_writer.h"
#include "kelm2/history/history.h"
#include "tests/kelm2/core/view/view_fixture.h"
#include "tests/support/error_assertions.h"
#include "tests/support/recording_col_cor.h"

namespace kelm::test {
namespace {

using TUtils::Color;
using TUtils::MappingMode;
using TUtils::PixelBufferInterface;
using Lines = std::vector<std::string>;

/// Reads the first pixel.
class OnePixelRequest : public TUtils::PixelRequest {
public:
    int flags() const override { return 0; }
    ErrorChain prepare(int, int) override { return {}; }
    // A count and not a flag, so that readRed() also notices a request that is ended twice.
    void done() override { ++doneCount; }
    void deliver(int, int, int, void*, void*, int, int) override {}
    // Room for a single Color, so the query's rect must be one pixel.
    int bufferSize() const override { return sizeof pixel; }
    void* pixelBuffer(int) override { return &pixel; }
    void* alphaBuffer(int) override { return nullptr; }

    Color pixel{};
    int doneCount = 0;
};

// Stands in for a host's image writer. Its three settings objects and write() log into one shared
// list, so a test can check the order of calls across the interfaces.
class RecordingWriter : public TUtils::ImageWriter, public PluginBase {
public:
    struct Raw : TUtils::RawImageSettings {
        explicit Raw(RecordingWriter& writer) : writer(writer) {}
        PluginBase* getPlugin() override { return &writer; }

        void setBitDepth(int bits) override { writer.note("bits", bits); }
        void setWidth(int width) override { writer.note("width", width); }
        void setHeight(int height) override { writer.note("height", height); }
        // The cast drops the fraction: 1.0 is logged as "aspect 1", and 1.5 would be as well.
        void setPixelAspect(float aspect) override { writer.note("aspect", int(aspect)); }
        void setFullWidth(int width) override { writer.note("full width", width); }
        void setFullHeight(int height) override { writer.note("full height", height); }
        void setOptions(int options) override { writer.note("options", options); }
        void setCameraInfo(const RICameraInfo&) override { writer.calls.push_back("camera"); }
        void setSceneInfo(const RISceneInfo&) override { writer.calls.push_back("scene"); }

        void setRenderRegion(const RIRenderRegion& newRegion) override
        {
            // The log gets just the mode; the full region is kept for tests that compare the
            // rectangle.
            region = newRegion;
            writer.note("region", region.mode);
        }

        void setChannels(const TUtils::ChannelList* channels) override
        {
            // The logged number counts the channels that carry this flag, not the length of the
            // list. A null list gives 0.
            const auto isMarked = [](auto* channel) { return channel->flags() & 0x4000; };
            writer.note("channels", channels ? int(std::ranges::count_if(*channels, isMarked)) : 0);
        }

        void setRegionData(const TUtils::TNRegionData* image) override
        {
            writer.note("image", image != nullptr);
        }

        void setColorCorrections(int count, ColCor* const* correctors) override
        {
            // The two arguments must agree: a count of 1 comes with a corrector, and any other
            // count without one.
            EXPECT_EQ(count == 1, correctors && *correctors);
            writer.note("correctors", count);
        }

        RecordingWriter& writer;
        RIRenderRegion region;
    };

    struct Extra : TUtils::WriterExtraSettings {
        explicit Extra(RecordingWriter& writer) : writer(writer) {}
        PluginBase* getPlugin() override { return &writer; }
        void setExtraAttributes(const CharString& given) override
        {
            text = given;
            writer.calls.push_back("text");
        }

        void setCameraSettings(const TUtils::WriterCameraSettings& settings) override
        {
            writer.note("extra camera", settings.valid);
        }

        RecordingWriter& writer;
        CharString text;
    };

    struct Further : TUtils::WriterFurtherSettings {
        explicit Further(RecordingWriter& writer) : writer(writer) {}
        PluginBase* getPlugin() override { return &writer; }
        void setRendererInfo(const StringMap&) override { writer.calls.push_back("renderer"); }

        RecordingWriter& writer;
    };

    PluginBase* getPlugin() override { return this; }

    PluginInterface* getInterface(InterfaceID id) override
    {
        // A test shortens the offered list to play a writer that lacks an interface; an id that is
        // not in it gives null.
        const auto found = std::ranges::find(offered, id, &PluginInterface::getInterfaceID);
        return found == offered.end() ? nullptr : *found;
    }

    ErrorChain write(const char* target, int frame, PixelBufferInterface& pixels, int, int) override
    {
        note(target, frame);
        for (int index = 0; index < pixels.getChannelCount(); ++index) {
            // The channel count still includes channels that are withheld from the writer; those
            // have no info and are left out of the reported names.
            if (const auto info = pixels.getChannelInfo(index))
                reported.push_back(info->name.toStdString());
        }
        return result;
    }

    void note(const std::string& call, int value)
    {
        calls.push_back(call + " " + std::to_string(value));
    }

    // The settings objects refer back to this writer and the offered list points at its members,
    // so a copy of the writer would still log into the original.
    Raw raw{*this};
    Extra extra{*this};
    Further further{*this};
    std::vector<PluginInterface*> offered{&raw, &extra, &further};
    ErrorChain result;

    Lines calls;
    Lines reported;
};

/// The tree doubles; there is no display transform. Files are 6 by 5, with a channel in front.
class ShownPixels : public ViewTest {
public:
    // Gives the rendered image the channels RGB at 0, Alpha at 1, Light at 2 and Coverage at 3. In
    // the loaded file "Extra" comes first, which moves RGB to index 1.
    ShownPixels()
    {
        gain = 2.0f;
        addChannel("Light");
        addChannel("Coverage", TUtils::DataType::Color, TUtils::kAliasAlphaLike);
        members.imgCache.setLoader([](ImageFileData& image, const char*, TUtils::ThreadManager*) {
            describeImage(image, {0, 0, 6, 5}, {{"Extra"}, rgbChannel(), alphaChannel()});
            fillChannel(image, 1, Color(0.375f));
            return ErrorChain();
        });
    }

    void renderGrey()
    {
        render(8, 4, Color(0.25f));
        paint(kLight, Color(0.125f));
    }

    void showFile()
    {
        view.loadImageFile("file");
        // Completes the load that the line before started, so that the tests read the file's
        // pixels and not the previous image.
        finishLoading(members.imgCache);
    }

    /// The red of the first pixel, which both ways of reading must agree on; -1 when they fail.
    float readRed(int channel, MappingMode mode, TUtils::ColCorList callbacks = {})
    {
        OnePixelRequest request;
        request.query = {
            .channel = channel, .rect = {0, 0, 1, 1}, .callbacks = callbacks, .mode = mode};
        lastError = pixels.getChannelPixelsAsync(request);
        // Must hold for failed reads too: a caller that waits for done() would otherwise wait
        // forever.
        EXPECT_EQ(request.doneCount, 1);
        EXPECT_EQ(request.threadManager, nullptr);
        // The request is the caller's, so the core must not leave a callback list of its own in
        // it.
        EXPECT_EQ(request.query.callbacks.data(), callbacks.data());

        Color pixel{};
        EXPECT_EQ(pixels.getChannelPixelsToBuffer(request.query,
                                                  std::as_writable_bytes(std::span(&pixel, 1))),
                  !lastError);
        // Also compared after a failure, when both pixels are expected to have kept their initial
        // zeros.
        EXPECT_EQ(pixel, request.pixel);
        return lastError ? -1.0f : pixel.r;
    }

    static constexpr int kLight = 2;
    PixelBufferInterface& pixels = *core.getPixelBufferInterface();
    ErrorChain lastError;
    RecordingWriter writer;
};

TEST_F(ShownPixels, AreCorrectedAsTheirChannelAsks)
{
    EXPECT_EQ(pixels.getPlugin()->getInterface(2005120901), &pixels);
    EXPECT_EQ(readRed(0, MappingMode::Output), -1.0f);
    EXPECT_STREQ(lastError.message(), "Missing region data");
    EXPECT_EQ(pixels.getChannelCount(), 0);
    EXPECT_EQ(pixels.findChannelByName("Alpha"), -1);

    renderGrey();
    RecordingColCor tripling(3.0f);
    ColCor* const own[] = {&tripling};
    // The tree's gain applies: 0.25 * 2 = 0.5. Light is not corrected and stays at 0.125.
    EXPECT_EQ(readRed(kRgbChannel, MappingMode::Output), 0.5f);
    EXPECT_EQ(readRed(kLight, MappingMode::Output), 0.125f);
    EXPECT_EQ(readRed(kRgbChannel, MappingMode::Uncorrected), 0.25f);
    // With callbacks given, the expected value contains both the tree's gain and the caller's
    // corrector: 0.25 * 2 * 3 = 1.5.
    EXPECT_EQ(readRed(kRgbChannel, MappingMode::Uncorrected, own), 1.5f);
    // The valid indices are 0 to 3, so 4 is the first one that is missing.
    EXPECT_EQ(readRed(4, MappingMode::Output, own), -1.0f);
    EXPECT_STREQ(lastError.message(), "Specified channel missing (4)");

    showFile();
    // Looked up by alias because RGB is at index 1 in the file. 0.375 * 2 = 0.75.
    EXPECT_EQ(readRed(pixels.findChannelByAlias(TUtils::kAliasRgb), MappingMode::Output), 0.75f);

    members.layerManager.setDisplayProfile(DisplayProfile::Srgb);
    renderGrey();
    // The sRGB curve turns 0.125 into 1.055 * 0.125^(1/2.4) - 0.055, about 0.3886. With the tree's
    // gain it would be about 0.537, so this also shows that Light is still not doubled.
    EXPECT_NEAR(readRed(kLight, MappingMode::Display), 0.3886f, 0.002f);
}

TEST_F(ShownPixels, AReadWhoseCorrectorCannotBeBuiltStillEnds)
{
    class Unbuildable : public FakeLayer {
    public:
        using FakeLayer::FakeLayer;

        std::unique_ptr<LayerColorCorrector> makeCorrector(const TUtils::TNRegionData&) override
        {
            // The exception must come back to the reader as an error. readRed() checks as well
            // that the request is ended exactly once.
            throw std::bad_alloc();
        }
    };

    renderGrey();
    LayerManager& layers = members.layerManager;
    {
        // Held just while the layer is appended; the block ends before the read below begins.
        const auto guard = layers.lockTree();
        layers.findLayer<LayerDC_Builtin>()->appendChild(std::make_unique<Unbuildable>(
            layers, "unbuildable", LayerKind::ColorCorrection, nullptr));
    }

    EXPECT_EQ(readRed(kRgbChannel, MappingMode::Output), -1.0f);
}

TEST_F(ShownPixels, AreLentToAWriterAndTakenBackAfterAFailure)
{
    renderGrey();
    writer.result = makeError("writer", 7, "Disk full");
    EXPECT_EQ(core.writeImage("out", writer, 0, 0, 1).code(), 7);

    // The last three entries come after the failed write: channels, image and correctors are taken
    // back, so the writer keeps no pointer to pixels that it was only lent.
    EXPECT_EQ(
        writer.calls,
        (Lines{"extra camera 1", "text",          "bits 32",    "options 0",    "region -1",
               "camera",         "scene",         "renderer",   "width 8",      "height 4",
               "full width 8",   "full height 4", "aspect 1",   "correctors 1", "channels 4",
               "image 1",        "out -1",        "channels 0", "image 0",      "correctors 0"}));
    EXPECT_EQ(writer.reported.size(), 4u);
}

TEST_F(ShownPixels, AWriterGetsTheRegionAndOnlyTheShownChannel)
{
    renderGrey();
    view.setShownChannel(kLight);
    view.enableRenderRegion->setValue(true);
    view.setRenderRegion({0.25, 0.5, 1.0, 1.0}, true);
    // With just the raw settings on offer, the calls for the other two interfaces drop out and the
    // log begins with the raw options.
    writer.offered = {&writer.raw};

    ASSERT_OK(core.writeImage("out", writer, TovanKELM2Core::kWriteShownChannelOnly, 0, 0));
    EXPECT_EQ(writer.calls.front(), "options 0");
    // The region is given as fractions of the 8x4 image: x = 0.25 * 8 = 2, y = 0.5 * 4 = 2, width
    // = 0.75 * 8 = 6, height = 0.5 * 4 = 2.
    EXPECT_EQ(writer.raw.region, (RIRenderRegion{0, 2, 2, 6, 2}));
    // RGB is withheld, while the two alpha channels stay readable beside the shown one. The
    // restriction must be lifted again after the write.
    EXPECT_EQ(writer.reported, (Lines{"Alpha", "Light", "Coverage"}));
    EXPECT_EQ(pixels.getRestrictedChannel(), -1);
}

TEST_F(ShownPixels, AFileGivesTheWriterTheAttributesItCameWith)
{
    constexpr char kFileText[] = "chromaticities=(0.7347,0.2653,0,1,0.0001,-0.077,0.32168,0.33767)";
    // Captures by reference, so this loader may run only while the test body does.
    members.imgCache.setLoader([&](ImageFileData& image, const char*, TUtils::ThreadManager*) {
        describeImage(image, {0, 0, 6, 5}, {rgbChannel()});
        image.outputSettings.extraAttributes = kFileText;
        return ErrorChain();
    });
    OutputSettings settings;
    settings.extraAttributes = "take=3";
    core.setOutputSettings(settings);

    renderGrey();
    ASSERT_OK(core.writeImage("out", writer, 0, 0, 0));
    // A rendered image takes its attributes from the core's output settings; once a file is shown,
    // the file's own text must replace them unchanged.
    EXPECT_EQ(writer.extra.text.view(), "take=3");
    showFile();
    ASSERT_OK(core.writeImage("out", writer, 0, 0, 0));
    EXPECT_EQ(writer.extra.text.view(), kFileText);
}

TEST_F(ShownPixels, KeepTheirOwnSizeAndChannelInCompareMode)
{
    renderGrey();
    History& history = members.history;
    history.setCompareMode(CompareMode::Horizontal);
    history.setCompareSlot(1, history.addHistoryImg("file"), false, false);
    finishLoading(members.imgCache);
    view.setShownChannel(view.getRGBChannel());
    // Makes sure that the comparison has changed the size of the view; otherwise the size check
    // below would prove nothing.
    ASSERT_NE(view.getImageSize(), (Size{8, 4}));

    EXPECT_EQ((Size{pixels.getWidth(), pixels.getHeight()}), (Size{8, 4}));
    ASSERT_OK(core.writeImage("out", writer, TovanKELM2Core::kWriteShownChannelOnly, 0, 0));
    // Whole entries are compared, so "full height 4" does not count here.
    EXPECT_EQ(std::ranges::count(writer.calls, "height 4"), 1);
    EXPECT_EQ(writer.reported, (Lines{"RGB color", "Alpha", "Coverage"}));
}

TEST_F(ShownPixels, AWriterGetsNoCorrectorWithoutAnImage)
{
    ASSERT_OK(core.writeImage("out", writer, 0, 0, 0));
    // The writer is called even without an image. The first of these entries comes from before the
    // write, the last three from taking everything back.
    EXPECT_EQ(Lines(writer.calls.end() - 5, writer.calls.end()),
              (Lines{"correctors 0", "out -1", "channels 0", "image 0", "correctors 0"}));
}

TEST_F(ShownPixels, AWriterWithoutRawSettingsIsRefused)
{
    writer.offered = {&writer.extra, &writer.further};
    const ErrorChain error = core.writeImage("out", writer, 0, 0, 0);
    EXPECT_EQ(error.code(), 5);
    EXPECT_STREQ(error.message(), "Image writter doesn't support EXT_RAW_IMAGE_SETTINGS");
    // The extra settings are handed over before the raw ones are asked for. After the refusal
    // nothing more happens: no renderer information, no write and nothing to take back.
    EXPECT_EQ(writer.calls, (Lines{"extra camera 1", "text"}));
}

} // namespace
} // namespace kelm::test
