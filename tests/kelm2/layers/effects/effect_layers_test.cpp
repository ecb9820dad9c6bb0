/*
 * Checks that the denoiser and lens effects layers stay in step with a simulated host: what
 * settings they push, when they ask for a run and what colour the view shows. A test typically
 * changes a property, calls settle() so that pending updates finish, then compares the host's
 * record, the layer's rows or the shown pixel. settle() also returns and clears the count of
 * requested runs, so an extra call changes what the next one reports. renderWithEffects() settles
 * by itself, which makes the count start from zero after a render.
 */
#include "imagefiles/loading/image_file_data.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/properties/reentry_guard.h"
#include "tests/kelm2/core/view/view_fixture.h"
#include "tests/kelm2/layers/effects/effects_fixture.h"
#include "tests/support/core/history_folder.h"
#include "tests/support/error_assertions.h"
#include "tests/support/temp_folder.h"

#include <cstring>
#include <thread>

namespace kelm::test {
namespace {

/// The value at a byte offset of a host's record.
template <class T, class Record>
T fieldAt(const Record& record, std::size_t offset)
{
    // Copying the bytes avoids alignment and aliasing trouble. T must be trivially copyable, and
    // offset + sizeof(T) must stay within the record.
    T value;
    std::memcpy(&value, reinterpret_cast<const char*>(&record) + offset, sizeof value);
    return value;
}

/// The keys of the layer's rows that lack `flag`, without the headings and the rollouts.
std::string rowsWithout(const Layer& layer, std::uint32_t flag)
{
    // The keys keep the order of the properties, with one space between them, so a test can
    // compare a whole panel with a single string such as "name active".
    std::string keys;
    for (const Property* property : layer.getProperties()) {
        if (!property->hasFlag(flag | PROPERTY_NOT_IN_PANEL) && !property->as<PropertyRollout>() &&
            !property->getName().view().ends_with("_label"))
            keys += (keys.empty() ? "" : " ") + property->getName().toStdString();
    }
    return keys;
}

// Gives the tests short access to the layer's side of the exchange; hostDenoiser holds the host's
// side.
class Denoiser : public EffectsTest {
public:
    std::string visibleRows() { return rowsWithout(denoiser(), PROPERTY_HIDDEN); }
    CharString message() { return property<PropertyString>(denoiser(), "disable_msg").getValue(); }
    int preset() { return property<PropertyInt>(denoiser(), "preset").getValue(); }

    // Changes three fields of the host's current record, keeps the others, and renders so that the
    // layer takes them over. Radius 5 with strength 0.5 ends as preset 1, radius 7 with strength 1
    // as preset 4.
    void renderWithHostSettings(float radius, float strength, int hardwareMode)
    {
        auto settings = hostDenoiser.get();
        settings.radius = radius;
        settings.strength = strength;
        settings.hardwareMode = hardwareMode;
        hostDenoiser.set(settings);
        renderWithEffects();
    }
};

TEST_F(Denoiser, ShowsTheDenoisedImageAndMixesItWithoutARun)
{
    EXPECT_FALSE(denoiser().isEnabled());
    renderWithEffects();
    EXPECT_EQ(denoiser().getName(), "降噪器");
    EXPECT_TRUE(isNear(shown(), {0.3f, 0.35f, 0.4f}));

    denoiser().setOpacity(0.5f);
    // Opacity is mixed in by the layer itself, so no run is requested. The result lies halfway
    // between the denoised 0.3 and the rendered 0.6: 0.3 * 0.5 + 0.6 * 0.5 = 0.45.
    EXPECT_EQ(settle(), 0);
    EXPECT_TRUE(isNear(shown(), {0.45f, 0.525f, 0.6f}));

    set(denoiser(), "active", false);
    // Unlike opacity, the switch belongs to the host's record, so turning it either way costs one
    // run.
    EXPECT_EQ(settle(), 1);
    EXPECT_EQ(denoiser().getName(), "降噪器(off)");
    EXPECT_FALSE(denoiser().isEnabled() || hostDenoiser.get().active);

    set(denoiser(), "active", true);
    EXPECT_EQ(settle(), 1);
    EXPECT_TRUE(denoiser().isEnabled());

    // The reset takes the denoised result away from the layer, which then turns itself off
    // although nobody touched its switch.
    core.resetPostEffectUpdate();
    EXPECT_FALSE(denoiser().isEnabled());
}

TEST_F(Denoiser, ExchangesItsSettingsWithTheHost)
{
    renderWithHostSettings(5, 0.5f, 1);
    EXPECT_EQ(preset(), 1);
    // The strength and radius rows stay hidden while a preset determines them; they appear further
    // down, once the host's values give preset 4.
    EXPECT_EQ(visibleRows(), "name opacity active preset hwAccelerate");

    set(denoiser(), "preset", 3);
    set(denoiser(), "hwAccelerate", false);
    settle();
    // A copy of the record is read by byte offset, which checks the layout the host sees and not
    // just the member names. Preset 3 puts 15 at offset 12, the radius.
    const auto pushed = hostDenoiser.get();
    EXPECT_EQ(fieldAt<float>(pushed, 8), 2.0f);
    EXPECT_EQ(fieldAt<float>(pushed, 12), 15.0f);
    // The first element fixes the pair type for the braced ones after it. The offset is printed on
    // failure because the loop would otherwise hide which field differs.
    for (const auto& [offset, value] : {std::pair{60, -1}, {64, 0}, {88, 1}, {104, 1}, {112, 0}})
        EXPECT_EQ(fieldAt<int>(pushed, offset), value) << offset;

    renderWithHostSettings(7, 1, 1);
    EXPECT_EQ(preset(), 4);
    EXPECT_EQ(visibleRows(), "name opacity active preset strength radius hwAccelerate");

    // Hardware mode 3 leaves just the name and the switch in the panel. The hidden radius still
    // reaches the host when it is set, and the mode must survive that push.
    renderWithHostSettings(7, 1, 3);
    EXPECT_EQ(visibleRows(), "name active");
    set(denoiser(), "radius", 8.0f);
    settle();
    EXPECT_EQ(hostDenoiser.get().radius, 8.0f);
    EXPECT_EQ(hostDenoiser.get().hardwareMode, 3);
}

TEST_F(Denoiser, ComesBackWithItsOwnSettingsAfterAPreview)
{
    const TempFolder folder;
    renderWithEffects();
    set(denoiser(), "preset", 3);
    // The file holds preset 3 while the layer goes on with preset 1, so the radius tells the two
    // trees apart: 15 for the file, 5 for the layer's own.
    ASSERT_OK(layers.saveLayersFile(folder.path("strong.kelml")));
    set(denoiser(), "preset", 1);
    settle();

    ASSERT_OK(layers.loadLayersFile(folder.path("strong.kelml"), true));
    settle();
    EXPECT_EQ(hostDenoiser.get().radius, 15.0f);

    // Ends the preview by going back to the earlier tree; its settings have to be pushed again, or
    // the host would keep the radius of 15.
    layers.applyPendingTree(true);
    settle();
    EXPECT_EQ(hostDenoiser.get().radius, 5.0f);
    EXPECT_TRUE(isNear(shown(), {0.3f, 0.35f, 0.4f}));
}

// The fixture's host starts with the denoiser active. The first render must therefore not let the
// host's value overwrite the off that came from the file.
TEST_F(Denoiser, ATreeLoadedBeforeTheFirstRenderKeepsItsSwitch)
{
    const TempFolder folder;
    set(denoiser(), "active", false);
    ASSERT_OK(layers.saveLayersFile(folder.path("off.kelml")));
    ASSERT_OK(layers.loadLayersFile(folder.path("off.kelml"), false));

    renderWithEffects();
    EXPECT_FALSE(property<PropertyBool>(denoiser(), "active").getValue());
    EXPECT_EQ(denoiser().getName(), "降噪器(off)");
    EXPECT_FALSE(denoiser().isEnabled() || hostDenoiser.get().active);
}

TEST_F(Denoiser, StaysOffWhileTheUserWantsItOff)
{
    const TempFolder folder;
    // Each step is something that could turn the layer on again by accident. The steps run in
    // sequence on the same fixture, so a later one starts from the state the earlier ones left.
    const struct {
        const char* after;
        std::function<void()> step;
    } cases[] = {
        {"a render", [&] { renderWithEffects(); }},
        {"a run for its settings", [&] { set(denoiser(), "radius", 8.0f); }},
        {"a saved and loaded tree",
         [&] {
             ASSERT_OK(layers.saveLayersFile(folder.path("off.kelml")));
             ASSERT_OK(layers.loadLayersFile(folder.path("off.kelml"), false));
         }},
    };
    renderWithEffects();
    // This hides the layer and leaves its "active" switch alone, so the host goes on denoising and
    // the result is there when the layer is shown again.
    denoiser().setEnabled(false);
    for (const auto& [after, step] : cases) {
        SCOPED_TRACE(after);
        step();
        settle();
        // The extra render brings a fresh valid result, the moment at which a layer that was
        // merely waiting would come back on.
        renderWithEffects();
        EXPECT_FALSE(denoiser().isEnabled());
        EXPECT_TRUE(isNear(shown(), kRenderColor)) << "the render as it came";
    }

    denoiser().setEnabled(true);
    // No settle() is needed before this check: the denoised image already exists and showing it
    // takes no run.
    EXPECT_TRUE(isNear(shown(), {0.3f, 0.35f, 0.4f}));

    // Both changes are made before settling, so the layer has to notice the switch being turned on
    // even though the value ends where it began.
    denoiser().setEnabled(false);
    set(denoiser(), "active", false);
    set(denoiser(), "active", true);
    settle();
    EXPECT_TRUE(denoiser().isEnabled()) << "switching the effect on asks to see it";
}

TEST_F(Denoiser, SaysWhyItIsUnavailable)
{
    EXPECT_EQ(message(), "No image available.");

    // With another alias the channel is no longer found as the one the denoiser needs, so the next
    // render reports the layer as unavailable.
    channel(elementChannel).channelAlias = 1002;
    renderWithEffects();
    EXPECT_EQ(denoiser().getName(), "降噪器: 不可用");
    EXPECT_EQ(message(), "请添加 TN降噪器 RE 并重新渲染.");
    EXPECT_EQ(visibleRows(), "name disable_msg");

    // Enabling is refused while the effect is unavailable, so the layer cannot claim to show a
    // result that does not exist.
    denoiser().setEnabled(true);
    EXPECT_FALSE(denoiser().isEnabled());
}

TEST_F(Denoiser, AHistoryImageSwitchesTheHostsDenoiserOffButKeepsTheUsersChoice)
{
    // Stands in for reading a file: it describes a 4 by 4 image with an RGB and a data channel,
    // whatever the path. Returning an empty ErrorChain reports success.
    members.imgCache.setLoader([](ImageFileData& image, const char*, TUtils::ThreadManager*) {
        describeImage(image, {0, 0, 4, 4}, {rgbChannel(), {"Data", TUtils::DataType::Color, 101}});
        return ErrorChain();
    });
    renderWithEffects();

    // A second image, so that the host's off comes back to the layer once more.
    for (const char* path : {"earlier", "earliest"}) {
        members.renderView.loadImageFile(path);
        finishLoading(members.imgCache);
        settle();
    }
    EXPECT_EQ(message(), "仅对当前渲染图像可用的去噪器.");
    // The host is switched off but the property stays on. If the host's off were written into the
    // property, a saved layer file would carry it and the next render would stay without
    // denoising.
    EXPECT_FALSE(denoiser().isEnabled() || hostDenoiser.get().active);
    EXPECT_TRUE(property<PropertyBool>(denoiser(), "active").getValue())
        << "as a layer file saves it";

    renderWithEffects();
    EXPECT_EQ(denoiser().getName(), "降噪器");
    EXPECT_TRUE(hostDenoiser.get().active);
    EXPECT_TRUE(isNear(shown(), {0.3f, 0.35f, 0.4f}));
}

/// Renders whose history copies the view can show in their place.
class DenoiserWithHistory : protected HistoryFolders, public EffectsTest, protected HistoryDriver {
public:
    // Bases are built in the order of the class head, so the folders and the fixture exist before
    // HistoryDriver receives them. Another order would hand it parts that are not built yet.
    DenoiserWithHistory() : HistoryDriver(*this, folder.path()) {}
};

TEST_F(DenoiserWithHistory, ComesBackWithTheLiveRender)
{
    renderWithEffects();
    const int earlier = save()->id;
    renderWithEffects();
    const int live = save()->id;
    ASSERT_TRUE(isNear(shown(), {0.3f, 0.35f, 0.4f}));

    // The earlier copy comes first so that the denoiser has to leave the live render; loading the
    // copy of the live one must then bring the denoised image back.
    for (const int id : {earlier, live}) {
        history.loadIntoFrameBuffer(id);
        finishLoading();
        settle();
    }
    EXPECT_TRUE(denoiser().isEnabled()) << denoiser().getName();
    EXPECT_TRUE(isNear(shown(), {0.3f, 0.35f, 0.4f})) << "denoised";
}

TEST_F(Denoiser, HearsTheUserWhileAnotherThreadChangesIt)
{
    renderWithEffects();

    // The guard is held on the test's thread while another thread sets the property. A guard that
    // ignored threads would swallow the change, and settle() would return 0.
    const ReentryGuard hostThreadsGuard(&denoiser());
    // Joining at once means the change is complete before settle() looks for pending work.
    std::thread([this] { set(denoiser(), "preset", 1); }).join();
    EXPECT_EQ(settle(), 1);
    EXPECT_EQ(hostDenoiser.get().radius, 5.0f);
}

class LensEffects : public EffectsTest {
public:
    // Turns the denoiser off so that shown() is the plain render plus glare, then discards the
    // pushes made so far. A later takePushes() thus returns what the test itself caused.
    void startWithGlare()
    {
        renderWithEffects();
        set(denoiser(), "active", false);
        set(lens(), "glare_on", true);
        settle();
        hostLens.takePushes();
    }

    // The key must name a property of the lens layer, since the result of the lookup is
    // dereferenced directly.
    bool isDisabled(const char* key)
    {
        return lens().findProperty(key)->hasFlag(PROPERTY_DISABLED);
    }
};

TEST_F(LensEffects, AddsTheWeightedGlare)
{
    // Marks the last aperture pixel before the first run, so that the check of
    // picture.pixels.back() proves the host's picture was copied through to its end.
    hostLens.aperture.back() = 0.75f;
    startWithGlare();
    EXPECT_TRUE(isNear(shown(), {0.9f, 1.05f, 1.2f}));

    set(lens(), "glare_weight", 2.0f);
    // The layer weights the glare itself: 0.6 + 0.3 * 1 = 0.9 before and 0.6 + 0.3 * 2 = 1.2 now.
    // Hence no run, and the host's own glareWeight stays at 1 below.
    EXPECT_EQ(settle(), 0);
    EXPECT_TRUE(isNear(shown(), {1.2f, 1.4f, 1.6f}));

    set(lens(), "glare_size", 50.0f);
    EXPECT_EQ(settle(), 1);
    EXPECT_EQ(hostLens.get().glareSize, 50.0f);
    EXPECT_EQ(hostLens.get().glareWeight, 1.0f);

    const auto picture = property<PropertyImage>(lens(), "aperture_image").getValue();
    ASSERT_TRUE(picture.hasPixels());
    EXPECT_EQ(std::tie(picture.width, picture.height, picture.displayWidth, picture.displayHeight),
              std::tuple(312, 312, 234, 234));
    EXPECT_EQ(picture.pixels.back(), Color(0.75f));

    set(lens(), "glare_on", false);
    // With the glare off there is nothing to add, so enabling the layer by hand has no effect.
    lens().setEnabled(true);
    EXPECT_FALSE(lens().isEnabled());
}

TEST_F(LensEffects, NamesTheLayersThatTheGlareIsMadeWithout)
{
    startWithGlare();
    // shown() is called for its side effect of building and applying the tree's corrector before
    // the row is read. A hidden row counts as no message, whatever text it still holds.
    const auto missed = [this] {
        shown();
        const auto& row = property<PropertyString>(lens(), "missed_input");
        return row.hasFlag(PROPERTY_HIDDEN) ? std::string() : row.getValue().toStdString();
    };
    EXPECT_EQ(missed(), "");

    ErrorChain error;
    Layer* const grade = layers.createLayer(layer_class::kExposure, {}, error);
    ASSERT_NE(grade, nullptr);
    grade->setName("grade");
    // Moves the one "grade" layer directly after a sibling. The tree lock ends with the lambda,
    // before missed() evaluates the tree.
    const auto place = [&](const Layer& sibling) {
        const auto guard = layers.lockTree();
        ASSERT_TRUE(sibling.getParent()->insertChildAfter(*grade, &sibling));
    };

    // Only a loaded tree puts a layer between the two effects; below and above them the glare
    // is made with it.
    for (const Layer* sibling :
         {static_cast<Layer*>(&sourceFolder()), static_cast<Layer*>(&lens())}) {
        // After the source folder the layer lies below the denoiser, after the lens effects it
        // lies above both; neither place separates the two effects.
        place(*sibling);
        EXPECT_EQ(missed(), "");
    }

    place(denoiser());
    const std::string said = "The glare is made without the layers between the denoiser and the "
                             "lens effects (\"grade\"): they change the picture, not the glare.";
    EXPECT_EQ(missed(), said);

    // A disabled layer changes no picture, so it must drop out of the message and return when
    // enabled.
    grade->setEnabled(false);
    EXPECT_EQ(missed(), "");
    grade->setEnabled(true);
    EXPECT_EQ(missed(), said);
    set(lens(), "glare_on", false);
    EXPECT_EQ(missed(), "");
}

TEST_F(LensEffects, WithoutInteractiveOnlyUpdatePushes)
{
    startWithGlare();
    set(lens(), "interactive", false);
    set(lens(), "glare_size", 50.0f);
    settle();
    EXPECT_TRUE(hostLens.takePushes().empty());

    property<PropertyInt>(lens(), "update").trigger();
    settle();
    // One trigger makes two pushes: the first with the glare off, the second with it on and the
    // size that was held back until now.
    const auto pushes = hostLens.takePushes();
    ASSERT_EQ(pushes.size(), 2u);
    EXPECT_EQ(std::tuple(pushes[0].glareOn, pushes[1].glareOn, pushes[1].glareSize),
              std::tuple(0, 1, 50.0f));
    EXPECT_EQ(pushes[1].hardwareAccelerated, 1);

    effects.pauseUpdates();
    property<PropertyInt>(lens(), "update").trigger();
    // This run uses mode 2 and is started by the fixture, not by the layer; it leaves 0 in the
    // field that the second push above had at 1.
    runOwnEffects(2);
    EXPECT_EQ(hostLens.get().hardwareAccelerated, 0);
}

TEST_F(LensEffects, AStaleResultKeepsBothLayersOff)
{
    renderWithEffects();
    set(lens(), "glare_on", true);
    settle();

    // The hook flags the marker channel while the run is under way. The first pass turns both
    // layers off, the second shows that a valid result brings both back.
    for (const bool stale : {true, false}) {
        duringRun = [&](TUtils::PostEffectsRun& run) {
            run.image->getChannel(markerChannel)->flags = stale ? 0x100 : 0;
        };
        set(lens(), "glare_size", 10.0f);
        EXPECT_EQ(settle(), 1);
        EXPECT_EQ(denoiser().isEnabled(), !stale);
        EXPECT_EQ(lens().isEnabled(), !stale);
    }
}

TEST_F(LensEffects, ATreeSavedWhileTheLayersWaitForAResultKeepsThemOn)
{
    // The flag is captured by value because the stored hook outlives this call.
    const auto markStale = [this](bool stale) {
        duringRun = [this, stale](TUtils::PostEffectsRun& run) {
            run.image->getChannel(markerChannel)->flags = stale ? 0x100 : 0;
        };
    };
    // Both cases end with the layers off for want of a result, not by the user's choice.
    // `rendering` tells the loop that a render is still open and has to be finished.
    const struct {
        const char* wait;
        std::function<void()> leaveOff;
        bool rendering;
    } cases[] = {
        {"for a valid result",
         [&] {
             set(lens(), "glare_on", true);
             settle();
             markStale(true);
             set(lens(), "glare_size", 10.0f);
             settle();
             ASSERT_FALSE(denoiser().isEnabled());
         },
         false},
        {"for the first result",
         [&] {
             set(lens(), "glare_on", true);
             settle();
             set(lens(), "glare_on", false);
             beginRender(kWidth, kHeight); // No run is made during a render.
             set(lens(), "glare_on", true);
         },
         true},
    };
    const TempFolder folder;
    for (const auto& [wait, leaveOff, rendering] : cases) {
        SCOPED_TRACE(wait);
        // An empty record and a bare tree keep the settings of the previous case out of this one.
        hostLens.set({});
        ASSERT_OK(layers.loadLayersFile(folder.write("bare.kelml", kBareTree), false));
        settle();
        markStale(false);
        renderWithEffects();

        leaveOff();
        ASSERT_FALSE(lens().isEnabled());
        // Saving has to come before the render is finished, as finishing it would end the wait
        // that the file is meant to capture.
        ASSERT_OK(layers.saveLayersFile(folder.path("waiting.kelml")));
        if (rendering)
            core.renderFinished();
        settle();

        markStale(false);
        ASSERT_OK(layers.loadLayersFile(folder.path("waiting.kelml"), false));
        set(lens(), "glare_size", 20.0f);
        settle();
        EXPECT_TRUE(lens().isEnabled());
        EXPECT_TRUE(denoiser().isEnabled());
    }
}

// The names match, and so may the alias, but both channels hold floats instead of colours. A null
// corrector means the layer contributes nothing.
TEST_F(LensEffects, ChannelsOfAnotherTypeCountAsMissing)
{
    const auto image = makeImage({0, 0, 2, 2}, {{"Glare", TUtils::DataType::Float},
                                                {"Denoised", TUtils::DataType::Float, 144}});
    EXPECT_EQ(lens().makeCorrector(*image), nullptr);
    EXPECT_EQ(denoiser().makeCorrector(*image), nullptr);
}

// Byte offsets in the host's lens record. glare_weight is absent because the layer applies it
// itself. use_filter_image stands last, out of offset order, so the other bindings are checked
// before it is toggled.
constexpr std::pair<const char*, int> kOffsets[] = {
    {"bloom_weight", 12},
    {"saturation", 16},
    {"glare_on", 20},
    {"glare_size", 28},
    {"cold_warm", 40},
    {"glare_use_obstacle_image", 44},
    {"glare_threshold", 48},
    {"interactive", 52},
    {"hardware_accelerated", 56},
    {"enable_blades", 60},
    {"sides", 64},
    {"blades_rotation", 68},
    {"streak_blur", 80},
    {"glare_image_path", 88},
    {"glare_obstacle_image_path", 96},
    {"filter_rotation", 104},
    {"use_occlusion", 108},
    {"occlusion_symmetric", 112},
    {"occlusion_percent", 116},
    {"occlusion_rotation", 120},
    {"occlusion_arc", 124},
    {"use_grating", 128},
    {"grating_length", 132},
    {"grating_slope", 136},
    {"grating_strength", 140},
    {"grating_density", 144},
    {"grating_zoom", 148},
    {"use_scratch", 152},
    {"scr_pattern", 156},
    {"scr_symmetric", 160},
    {"scr_multiglare_count", 164},
    {"scr_seed", 168},
    {"scr_density", 172},
    {"scr_strength", 176},
    {"scr_slope_variance", 180},
    {"scr_width_variance", 184},
    {"scr_length", 188},
    {"scr_zoom", 192},
    {"scr_rotation", 196},
    {"use_dust", 200},
    {"dust_pattern", 204},
    {"dust_radius_variance", 208},
    {"dust_strength", 212},
    {"dust_density", 216},
    {"dust_zoom", 220},
    {"dust_rotation", 224},
    {"dust_jitter", 228},
    {"obst_image_zoom", 232},
    {"obst_image_rotation", 236},
    {"obst_image_strength", 240},
    {"use_filter_image", 32},
};

// Sets one property and proves that its field alone changed among the listed ones, then sends both
// records back through importSettings(). The value must differ from the current one, or neither
// comparison would show anything.
template <class Class, class Value>
void checkBinding(EffectsTest& host, Class& property, const Value& value, int offset)
{
    SettingsLensEffects before;
    SettingsLensEffects after;
    ASSERT_TRUE(host.core.isPostEffectActive(before));
    property.setValue(value);
    host.core.isPostEffectActive(after);

    for (const auto& [key, other] : kOffsets) {
        // Four bytes are compared for each entry, whatever its type; for the two paths these are
        // the first four bytes of a pointer.
        const bool changed = fieldAt<int>(before, other) != fieldAt<int>(after, other);
        EXPECT_EQ(changed, other == offset) << key;
    }
    // Strings are compared by content through the stored pointer. Switches are stored as 0 or 1,
    // and the one at offset 32 is inverted: use_filter_image set to true is stored as 0.
    if constexpr (std::is_same_v<Value, CharString>)
        EXPECT_STREQ(fieldAt<const char*>(after, offset), value.ptr());
    else if constexpr (std::is_same_v<Value, bool>)
        EXPECT_EQ(fieldAt<int>(after, offset), offset == 32 ? !value : value);
    else
        EXPECT_EQ(fieldAt<Value>(after, offset), value);

    // Importing the old record must undo the change before the new one is imported; otherwise the
    // last check would pass without any import working.
    host.lens().importSettings(before);
    EXPECT_NE(property.getValue(), value);
    host.lens().importSettings(after);
    EXPECT_EQ(property.getValue(), value);
}

TEST_F(LensEffects, EachPropertyHasItsOwnPlaceInTheRecord)
{
    for (const auto& [key, offset] : kOffsets) {
        SCOPED_TRACE(key);
        Property* const found = lens().findProperty(key);
        ASSERT_NE(found, nullptr);

        // Values are derived from the offset, so a field written to the wrong place is
        // recognisable: glare_size at 28 gets 28.5. Switches are negated and paths receive their
        // own key as text.
        if (auto* toggle = found->as<PropertyBool>())
            checkBinding(*this, *toggle, !toggle->getValue(), offset);
        else if (auto* integer = found->as<PropertyInt>())
            checkBinding(*this, *integer, offset, offset);
        else if (auto* number = found->as<PropertyFloat>())
            checkBinding(*this, *number, static_cast<float>(offset) + 0.5f, offset);
        else
            checkBinding(*this, *found->as<PropertyString>(), CharString(key), offset);
    }
}

TEST_F(LensEffects, EnablesOnlyTheControlsThatHaveAnEffect)
{
    EXPECT_EQ(rowsWithout(lens(), PROPERTY_DISABLED),
              "opacity missed_input glare_on aperture_image");

    set(lens(), "glare_on", true);
    set(lens(), "use_scratch", true);
    EXPECT_FALSE(isDisabled("scr_length") || isDisabled("sides_label"));
    EXPECT_TRUE(isDisabled("dust_zoom") && isDisabled("glare_image_path"));

    set(lens(), "scr_pattern", 1);
    EXPECT_TRUE(isDisabled("scr_symmetric") && isDisabled("scr_multiglare_count") &&
                isDisabled("scr_length") && isDisabled("scr_length_label"));
    EXPECT_FALSE(isDisabled("scr_density") || isDisabled("scr_seed"));

    set(lens(), "use_filter_image", true);
    EXPECT_EQ(rowsWithout(lens(), PROPERTY_DISABLED),
              "opacity missed_input glare_on glare_size glare_weight glare_threshold "
              "filter_rotation saturation hardware_accelerated interactive update "
              "glare_image_path aperture_image");
    // Asked for separately because rowsWithout() leaves rollouts out of its list.
    EXPECT_TRUE(isDisabled("lens_dust_rollout") && isDisabled("use_dust"));
}

TEST_F(LensEffects, EveryRolloutIsClosedAndEverySectionHasItsState)
{
    // Works as a stack of open rollouts. One with an empty label is an end mark and must be named
    // after the innermost open one, so "x" is closed by "x_end".
    std::vector<std::string> open;
    int sections = 0;
    int checkBoxes = 0;
    for (const Property* row : lens().getProperties()) {
        // If two rows shared a key, the lookup would return the same row for both and one of the
        // comparisons would fail.
        EXPECT_EQ(lens().findProperty(row->getName().ptr()), row) << "a key is used twice";

        const auto* const rollout = row->as<PropertyRollout>();
        if (rollout && rollout->getLabel().empty()) {
            ASSERT_FALSE(open.empty());
            EXPECT_EQ(rollout->getName(), open.back() + "_end");
            open.pop_back();
        } else if (rollout) {
            open.push_back(rollout->getName().toStdString());
            sections += rollout->getCollapsedProperty() != nullptr;
            checkBoxes += rollout->getEnableProperty() != nullptr;
        }
    }
    EXPECT_TRUE(open.empty());
    EXPECT_EQ(sections, 6);
    EXPECT_EQ(checkBoxes, 4);
}

} // namespace
} // namespace kelm::test
