/*
 * Follows an image through its life: creation, allocation, clearing, resizing, reset, lookup of
 * channels, and the exchange of its channel list. A test describes channels through callbacks,
 * lets makeImage or recreateRegionData build the image, changes the region, flags or list, and
 * then looks at buffers and pixels. A changed region or flag takes full effect on the buffers only
 * with the next allocation. setChannels returns true when the old layout cannot be kept, and
 * expectSeparateSlots then checks that fragments still have room for each channel.
 */
#include "image/region_data.h"

#include "tests/support/scoped_env.h"
#include "tests/support/test_image.h"

#include <gmock/gmock.h>

#include <climits>

namespace kelm::test {
namespace {

using namespace TUtils;
using testing::ElementsAre;

/// Clears to grey, and counts the pixels that it has cleared.
struct GreyChannel : TestChannel {
    using TestChannel::TestChannel;

    void clearRun(void* pixels, int count) override
    {
        std::fill_n(static_cast<Color*>(pixels), count, Color(0.5f));
        // Clearing may arrive in several runs, so the counts are added up.
        cleared += count;
    }

    int cleared = 0;
};

std::vector<std::string> namesOf(const TNRegionData& image)
{
    std::vector<std::string> names;
    for (const Channel& channel : image.getChannels())
        names.push_back(channel.name.ptr());
    return names;
}

/// Writes a value of its own into every slot of a fragment, and expects to find them all again.
void expectSeparateSlots(TNRegionData& image)
{
    Fragment* fragment = image.newFragment();
    Fragment* neighbour = image.newFragment();
    // The neighbour is written last, so its -1 would show up in the first fragment if the two lay
    // closer together than their slots need. Within one fragment, overlapping slots would let a
    // later index overwrite an earlier one.
    for (Fragment* target : {fragment, neighbour}) {
        for (int index = 0; index < image.getChannelCount(); ++index) {
            const Channel& channel = *image.getChannel(index);
            void* slot = image.getChannelValuePtr(*target, channel.alias);
            ASSERT_NE(slot, nullptr) << channel.name;
            std::fill_n(static_cast<int*>(slot), getDataTypeSize(channel.type) / 4,
                        target == fragment ? index : -1);
        }
    }
    for (int index = 0; index < image.getChannelCount(); ++index) {
        std::vector<int> value(getDataTypeSize(image.getChannel(index)->type) / 4);
        // The slots were written by alias and are read by index, so both ways have to lead to the
        // same place.
        image.copyChannelValue(*fragment, index, value.data());
        EXPECT_THAT(value, testing::Each(index));
    }
}

TEST(RegionData, NewImageIsClearedOnceThroughItsCallbacks)
{
    GreyChannel grey({"grey", DataType::Color, 200, kChannelNoSampleSlot});
    // The null entry is passed over, which leaves one channel.
    const ChannelList list{&grey, nullptr};

    auto image = recreateRegionData(5, 4, 2, nullptr, true, &list);
    EXPECT_EQ(image->getRegion(), RegionRect(0, 0, 5, 4));
    EXPECT_EQ(image->getSetupValue(), 2);
    EXPECT_EQ(image->getChannelCount(), 1);
    // These are the 5 * 4 pixels of the image; a second clearing during creation would make it 40.
    EXPECT_EQ(grey.cleared, 20);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(image.get()) % 128, 0u);

    fillChannel(*image, 0, Color(1.0f));
    image->clearBuffers();
    EXPECT_EQ(pixelAt(*image, 0, 4, 3), Color(0.5f));
    // Without a callback there is nothing to ask for grey, and clearing falls back to zeros.
    image->dropChannelCallbacks();
    image->clearBuffers();
    EXPECT_EQ(pixelAt(*image, 0, 4, 3), Color(0.0f));

    // With false in place of true the call returns no image, and the old one has been handed over
    // to it.
    EXPECT_EQ(recreateRegionData(5, 4, 0, std::move(image), false, &list), nullptr);
}

TEST(RegionData, LeavesChannelsWithoutBuffersWhenItMust)
{
    // Several sizes look harmless once they overflow: (0 - 4) * (0 - 4) is 16, 65536 * 65536
    // becomes 0 in 32 bits, and INT_MAX - INT_MIN becomes -1.
    const struct {
        const char* why;
        RegionRect rect;
        DataType type;
        int flags;
    } cases[] = {
        {"no type", {0, 0, 4, 4}, DataType::None, 0},
        {"unknown type", {0, 0, 4, 4}, DataType{7}, 0},
        {"negative type", {0, 0, 4, 4}, DataType{-1}, 0},
        {"two negative sides", {4, 4, 0, 0}, DataType::Float, 0},
        {"2^32 pixels", {0, 0, 65536, 65536}, DataType::Float, 0},
        {"width beyond an int", {INT_MIN, 0, INT_MAX, 1}, DataType::Float, 0},
        {"keeps no pixels", {0, 0, 4, 4}, DataType::Float, kChannelNoBuffer},
        {"not owned", {0, 0, 4, 4}, DataType::Float, kChannelBufferNotOwned},
        {"optional", {0, 0, 4, 4}, DataType::Float, kChannelOptionalBuffer},
    };
    for (const auto& [why, rect, type, flags] : cases) {
        TNRegionData image;
        image.setRegionFlags(kRegionSkipOptionalBuffers);
        describeImage(image, rect, {{"channel", type, 200, flags}});
        image.allocateBuffers();
        // Clearing has to pass over a channel that has no buffer.
        image.clearBuffers();
        EXPECT_EQ(image.getChannel(0)->buffer, nullptr) << why;
    }
}

TEST(RegionData, KeepsBuffersForSmallerImagesAndReplacesThemForLargerOnes)
{
    auto image = makeImage({0, 0, 8, 8}, {rgbChannel()});
    fillChannel(*image, 0, Color(1.0f));

    image->setRegion({0, 0, 5, 7});
    image->allocateBuffers();
    // At width 5, column 4 of row 6 is pixel 34 of the 64 first allocated. The buffer is kept and
    // not cleared, so a smaller image still holds old values.
    EXPECT_EQ(pixelAt(*image, 0, 4, 6), Color(1.0f));

    image->setRegion({0, 0, 9, 9});
    // The 81 pixels do not fit into 64, so the buffer is withheld as soon as the region grows. The
    // putRectPixels call below then has nothing to write to, and its 2 must not turn up after
    // allocation.
    EXPECT_EQ(image->getChannelBuffer(0), nullptr);
    image->putRectPixels(0, 0, 9, 9, Color(2.0f), {}, 0, -1);
    image->allocateChannel(0);
    EXPECT_EQ(pixelAt(*image, 0, 8, 8), Color(0.0f));

    image->getChannel(0)->flags |= kChannelNoBuffer;
    // Allocation also works the other way: a channel that is now flagged to keep no pixels loses
    // its buffer.
    image->allocateChannel(0);
    EXPECT_EQ(image->getChannel(0)->buffer, nullptr);
}

TEST(RegionData, NeverFreesABorrowedBufferWhateverTheFlagsBecome)
{
    ChunkedBuffer lent;
    ASSERT_TRUE(lent.resize(4, 12, 1024, 2));
    TestChannels first(
        {rgbChannel(), alphaChannel(), {"lent", DataType::Color, 200, kChannelBufferNotOwned}});
    TestChannels second({rgbChannel(), alphaChannel(), {"lent", DataType::Color, 200, 0}});

    auto image = makeImage({0, 0, 2, 2}, first.list);
    image->getChannel(2)->attachBuffer(lent);
    fillChannel(*image, 2, Color(3.0f));
    // The new list lacks the flag that marked the buffer as borrowed, so freeBuffers cannot decide
    // from the present flags what it may free. The loan must survive, as its last pixel is read
    // below.
    EXPECT_FALSE(image->setChannels(second.list));
    image->freeBuffers();

    EXPECT_EQ(image->getChannel(2)->buffer, nullptr);
    EXPECT_EQ(*lent.element<Color>(3), Color(3.0f));
}

TEST(RegionData, ResetAllKeepsTheChannelsAndResetDoesNot)
{
    auto image = makeImage({0, 0, 2, 2});
    image->setSetupValue(1);

    // The region, the setup value and the buffers go, but the two channels that makeImage adds by
    // default stay.
    image->resetAll();
    EXPECT_EQ(image->getRegion(), RegionRect());
    EXPECT_EQ(image->getSetupValue(), 0);
    ASSERT_EQ(image->getChannelCount(), 2);
    EXPECT_EQ(image->getChannel(0)->buffer, nullptr);

    image->reset();
    EXPECT_EQ(image->getChannelCount(), 0);
}

TEST(RegionData, OffersOnlyItsPixelBufferInterface)
{
    auto image = makeImage({0, 0, 3, 2}, {rgbChannel(),
                                          {"rgb COLOR", DataType::None, kAliasRgb, kChannelHidden},
                                          {"z", DataType::Float, 5, kChannelNotSaved}});
    ColorElementChannelCallback settings;
    image->addInterface(&settings, false);
    EXPECT_EQ(image->getInterface(kColorMappingChannelSettingsInterfaceID), nullptr);

    // The interface comes back as an untyped pointer, so the cast holds only if this id yields
    // exactly a PixelBufferInterface.
    auto* pixels = static_cast<PixelBufferInterface*>(image->getInterface(2005120901));
    EXPECT_EQ(pixels->getPlugin(), image.get());
    // Channel 0 is called "RGB color", so both it and channel 1 match when case is ignored. The
    // later one is returned, and the alias lookup below also gives 1.
    EXPECT_EQ(pixels->findChannelByName("Rgb Color"), 1);
    EXPECT_EQ(pixels->findChannelByName(nullptr), -1);
    EXPECT_EQ(pixels->findChannelByAlias(kAliasRgb), 1);
    EXPECT_EQ(pixels->findChannelByAlias(kAliasAlpha), -1);
    EXPECT_EQ(pixels->getChannelFlags(1), 0) << "a channel without a type has no flags";
    EXPECT_EQ(pixels->getChannelFlags(2), kChannelNotSaved);
    EXPECT_EQ(pixels->getChannelInfo(2)->name, "z");
    EXPECT_FALSE(pixels->getChannelInfo(3));
}

TEST(RegionData, ShowsHiddenChannelsOnlyOnRequest)
{
    auto image = makeImage({0, 0, 1, 1}, {rgbChannel(),
                                          {"hidden", DataType::Color, 200, kChannelHidden},
                                          {"empty", DataType::Color, 201, kChannelNoBuffer},
                                          alphaChannel()});
    const auto visibleWith = [&](const std::optional<std::string>& setting) {
        // The variable is set only inside this lambda, so enumVisibleChannels has to read it on
        // each call. Its presence counts, not its value: "0" shows the hidden channel too. The
        // channel without pixels stays out either way.
        const ScopedEnv variable("TOVAN_KELM_SHOW_HIDDEN_CHANNELS", setting);
        std::vector<int> indices;
        image->enumVisibleChannels([&](const Channel&, int index) { indices.push_back(index); });
        return indices;
    };
    EXPECT_THAT(visibleWith(std::nullopt), ElementsAre(0, 3));
    EXPECT_THAT(visibleWith("0"), ElementsAre(0, 1, 3));
}

TEST(SetChannels, FollowsTheListAndKeepsSurvivingPixels)
{
    const ChannelSpec depth{"depth", DataType::Float, 20};
    const ChannelSpec glow{"glow", DataType::Color, 21};
    const ChannelSpec light{"light", DataType::Color, 22};
    TestChannels before({rgbChannel(),
                         alphaChannel(),
                         depth,
                         {"gone", DataType::Vector2, kAliasNone},
                         glow,
                         light});
    TestChannels after({rgbChannel(),
                        alphaChannel(),
                        glow,
                        {"new", DataType::Rgba, 1000},
                        light,
                        {"light", DataType::Color, 23},
                        depth});

    auto image = makeImage({0, 0, 2, 2}, before.list);
    fillChannel(*image, 0, Color(1.0f));
    fillChannel(*image, 2, 2.0f);
    fillChannel(*image, 4, Color(4.0f));
    fillChannel(*image, 5, Color(5.0f));

    // False means that the layout could be kept, although channels came, went and changed places.
    ASSERT_FALSE(image->setChannels(after.list));
    EXPECT_THAT(namesOf(*image),
                ElementsAre("RGB color", "Alpha", "glow", "new", "light", "light", "depth"));
    EXPECT_EQ(pixelAt(*image, 0, 1, 1), Color(1.0f));
    EXPECT_EQ(pixelAt(*image, 2, 1, 1), Color(4.0f));
    EXPECT_EQ(pixelAt<ColorRgba>(*image, 3, 1, 1), ColorRgba{});
    // Two channels now bear the name "light", and only one may inherit the old pixels. The sum is
    // 5 whichever it is; it would be 10 if both did and 0 if neither did.
    EXPECT_EQ(pixelAt(*image, 4, 1, 1) + pixelAt(*image, 5, 1, 1), Color(5.0f));
    EXPECT_EQ(pixelAt<float>(*image, 6, 1, 1), 2.0f);
    for (int index = 0; index < image->getChannelCount(); ++index) {
        EXPECT_EQ(image->getChannel(index)->callback, after.list[index]);
        EXPECT_EQ(image->getChannel(index)->alias, after.list[index]->alias()) << index;
    }
    EXPECT_EQ(image->findChannelByAlias(23), 5);
    expectSeparateSlots(*image);

    // A Color and a Float change places here, so each must still find a slot as wide as its own
    // type.
    image->swapChannels(2, 6);
    expectSeparateSlots(*image);
}

TEST(SetChannels, ReportsALayoutThatCannotBeKept)
{
    const auto with = [](const ChannelSpec& third) {
        return std::vector{rgbChannel(), alphaChannel(), third};
    };
    const struct {
        const char* change;
        std::vector<ChannelSpec> channels;
        bool differs;
    } cases[] = {
        {"data type", with({"z", DataType::Color, 20}), true},
        {"colour correction", with({"z", DataType::Float, 20, kChannelNotColorCorrected}), true},
        {"pixels kept", with({"z", DataType::Float, 20, kChannelNoBuffer}), true},
        {"visibility", with({"z", DataType::Float, 20, kChannelHidden}), false},
        {"first two missing", {{"other", DataType::Float, 21}}, true},
    };
    for (const auto& [change, channels, differs] : cases) {
        SCOPED_TRACE(change);
        auto before = std::make_unique<TestChannels>(with({"z", DataType::Float, 20}));
        auto image = makeImage({0, 0, 2, 2}, before->list);
        TestChannels after(channels);
        before.reset(); // The host need not keep the last render's callbacks.

        EXPECT_EQ(image->setChannels(after.list), differs);
        // Whatever was reported, the image stays usable: alpha is still at index 1 even in the
        // case whose list has neither of the first two channels.
        EXPECT_EQ(image->findChannelByAlias(kAliasAlpha), 1);
        expectSeparateSlots(*image);
    }
}

TEST(SetChannels, AKeptChannelTakesItsNewAlias)
{
    TestChannels channels({rgbChannel(), alphaChannel(), {"z", DataType::Float, 20}});
    auto image = makeImage({0, 0, 2, 2}, channels.list);
    channels[2].channelAlias = 21;

    // The callback is the same object and only its alias has changed, so the image has to ask for
    // the alias again, and 20 must stop leading anywhere.
    EXPECT_FALSE(image->setChannels(channels.list));
    EXPECT_EQ(image->findChannelByAlias(21), 2);
    EXPECT_EQ(image->findChannelByAlias(20), -1);
}

TEST(SetChannels, ForgetsACallbackThatIsBackWithAWiderType)
{
    TestChannels channels({rgbChannel(), alphaChannel(), {"z", DataType::Float, 20}});
    auto image = makeImage({0, 0, 2, 2}, channels.list);
    channels[2].type = DataType::Rgba;

    // The callback now expects wider pixels than the Float ones that the channel was made with, so
    // it is detached as well as reported. Left in place, it could write beyond them.
    EXPECT_TRUE(image->setChannels(channels.list));
    EXPECT_EQ(image->getChannel(2)->callback, nullptr);
}

} // namespace
} // namespace kelm::test
