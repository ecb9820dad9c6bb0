/*
 * Runs rendered samples through an image and reads the pixels back. Fragments come from the image
 * itself, are chained into a list by makeSamples, get their values through channel aliases by way
 * of valueOf, and go to storePixel, which hands a chosen best and main sample to the channels. The
 * later tests check that choice, the channel flags and two ready-made channel callbacks. Channels
 * are passed to the image as pointers, so each test declares them before the image and they
 * outlive it.
 */
#include "image/region_data.h"

#include "tests/support/test_image.h"

#include <gmock/gmock.h>

#include <set>

namespace kelm::test {
namespace {

using namespace TUtils;

struct Sample {
    int kind;
    float weight;
};

/// Remembers what it was last asked to store.
struct WatchingChannel : TestChannel {
    using TestChannel::TestChannel;

    // A null best fragment is recorded as -1, the same as the initial value, so `calls` tells the
    // two apart. The main fragment is dereferenced without a check: storePixel has to supply one
    // whenever it calls a channel.
    void store(int, int, void* to, Fragment* bestFragment, Fragment* mainFragment, float weight,
               int) override
    {
        ++calls;
        destination = to;
        best = bestFragment ? bestFragment->renderId : -1;
        main = mainFragment->renderId;
        bestWeight = weight;
    }

    int calls = 0;
    void* destination = nullptr;
    int best = -1;
    int main = -1;
    float bestWeight = -1.0f;
};

/// Each fragment has its place in the list as its render id.
FragmentList makeSamples(TNRegionData& image, const std::vector<Sample>& samples)
{
    FragmentList list{&image};
    // `end` points at the link to fill next, first the head of the list and then the `next` of the
    // newest fragment. Order is kept without a special case for the first sample, and no samples
    // leave an empty list.
    Fragment** end = &list.first;
    int index = 0;
    for (const Sample& sample : samples) {
        *end = image.newFragment();
        (*end)->kind = sample.kind;
        (*end)->weight = sample.weight;
        (*end)->renderId = index++;
        end = &(*end)->next;
    }
    return list;
}

// The caller vouches that Value is the type of the channel and that the alias has an address,
// since a null pointer would be dereferenced here. Looking up an alias can also change the
// fragment's flags.
template <typename Value>
Value& valueOf(Fragment& fragment, int alias)
{
    return *static_cast<Value*>(fragment.owner->getChannelValuePtr(fragment, alias));
}

TEST(Fragments, CarryARenderIntoTheImageAndAreReused)
{
    TestChannels channels({rgbChannel(),
                           {"z", DataType::Float, 12},
                           {"id", DataType::Int, 192},
                           {"user", DataType::Vector2, 1000}});
    auto image = makeImage({10, 20, 140, 150}, channels.list);

    // Returns the addresses of each pixel's record and of its data, in drawing order, so that two
    // passes can be compared address by address.
    const auto render = [&](float pass) {
        std::vector<const void*> memory;
        for (int y = 20; y < 150; ++y) {
            for (int x = 10; x < 140; ++x) {
                const FragmentList samples = makeSamples(*image, {{0, 1.0f}});
                Fragment& fragment = *samples.first;
                // In the second pass this memory still held the colours of the first, so the check
                // shows that a new fragment is reset and not just handed out.
                EXPECT_EQ(valueOf<Color>(fragment, kAliasRgb), Color{});
                EXPECT_EQ(fragment.depth, 0.0f);
                valueOf<Color>(fragment, kAliasRgb) = Color(x, y, pass);
                valueOf<float>(fragment, 5) = pass;
                valueOf<float>(fragment, 12) = fragment.depth;
                valueOf<int>(fragment, 192) = x * y;
                valueOf<Vector2>(fragment, 1000) = {-pass, pass};
                image->storePixel(x, y, samples);
                memory.insert(memory.end(), {&fragment, fragment.data});
            }
        }
        return memory;
    };

    const std::vector<const void*> firstPass = render(1.0f);
    // Two addresses for each of the 130 x 130 pixels, 33800 in all, and no duplicates: until the
    // reset, no fragment shares its memory with another.
    EXPECT_EQ(std::set(firstPass.begin(), firstPass.end()).size(), 2u * 130 * 130);
    image->resetFragments();
    EXPECT_TRUE(render(2.0f) == firstPass);

    // Coordinates are those of the region, not offsets into it: x runs from 10 to 139 and y from
    // 20 to 149. The values come from the second pass, and the id at (11, 100) is 11 * 100 = 1100.
    EXPECT_EQ(pixelAt(*image, 0, 139, 21), Color(139, 21, 2));
    EXPECT_EQ(pixelAt<float>(*image, 1, 10, 149), 2.0f);
    EXPECT_EQ(pixelAt<int>(*image, 2, 11, 100), 1100);
    EXPECT_EQ(pixelAt<Vector2>(*image, 3, 139, 149), (Vector2{-2, 2}));
}

TEST(Fragments, AreFoundByAlias)
{
    // Two channels share alias 50, one has a negative alias, and the last has no slot, so that its
    // alias 60 finds nothing although the channel is in the list.
    TestChannels channels({{"a", DataType::Float, 50},
                           {"b", DataType::Float, 50},
                           {"c", DataType::Float, -7},
                           {"none", DataType::Color, 60, kChannelNoSampleSlot}});
    auto image = makeImage({0, 0, 1, 1}, channels.list);
    Fragment& f = *image->newFragment();

    const std::pair<int, void*> fixed[] = {
        {1, &f.value1},   {2, &f.value2}, {3, &f.value3}, {4, &f.value4}, {5, &f.depth},
        {6, &f.renderId}, {7, &f.normal}, {8, &f.value8}, {9, nullptr},   {10, &f.weight},
        {11, &f.value11}, {60, nullptr},  {0, nullptr},   {1000, nullptr}};
    // All four bits are set beforehand so that a lookup that clears one shows. The fixed aliases
    // and the unknown ones leave them alone; the two lookups of channel slots below clear 0x6,
    // which turns 0xF into 0x9.
    f.flags = 0xF;
    for (const auto& [alias, address] : fixed)
        EXPECT_EQ(image->getChannelValuePtr(f, alias), address) << alias;
    EXPECT_EQ(f.flags, 0xF);

    EXPECT_EQ(image->getChannelValuePtr(f, 50), f.data + 4) << "the later channel wins";
    EXPECT_EQ(image->getChannelValuePtr(f, -7), f.data + 8);
    EXPECT_EQ(f.flags, 0x9);

    // `f` was allocated before this channel joined, so its record has no value for channel 4, just
    // as channel 3 has no slot. Both must be answered with the default colour, and the 9 put into
    // `value` proves that it is overwritten.
    TestChannel late({"late", DataType::Color, 70});
    image->addChannel(&late);
    valueOf<float>(*image->newFragment(), 50) = 1.0f;
    for (const int slotless : {3, 4}) {
        Color value(9.0f);
        image->copyChannelValue(f, slotless, &value);
        EXPECT_EQ(value, Color{});
    }
}

TEST(Fragments, StartFromTheDefaultsAlsoWhenRecycled)
{
    struct FarChannel : TestChannel {
        using TestChannel::TestChannel;
        // A new fragment is of kind 0 here, so its default is 100 + 0. The value differs from
        // Color{}, which tells this callback's default from the plain one used once the callbacks
        // are dropped.
        void defaultSample(void* value, int kind) override
        {
            *static_cast<Color*>(value) = Color(100.0f + kind);
        }
    } far({"far", DataType::Color, 50});
    auto image = makeImage({0, 0, 1, 1}, ChannelList{&far});

    // The second record is not aligned for the pointer that links it once it is free.
    Fragment* used = makeSamples(*image, {{0, 1.0f}, {0, 1.0f}}).first->next;
    image->freeFragment(used);
    Fragment* recycled = image->newFragment();
    EXPECT_EQ(recycled, used);
    // makeSamples had given this record the id 1, so -1 shows a reset. The flags are compared
    // before valueOf, because looking up a channel slot clears bit 0x2.
    EXPECT_EQ(recycled->renderId, -1);
    EXPECT_EQ(recycled->flags, 2);
    EXPECT_EQ(valueOf<Color>(*recycled, 50), Color(100.0f));

    // Without its callback the channel keeps its slot, as the lookup of alias 50 still succeeds,
    // but its default falls back to Color{}. Storing a pixel must work in this state too.
    image->dropChannelCallbacks();
    image->allocateBuffers();
    image->storePixel(0, 0, makeSamples(*image, {{0, 1.0f}}));
    EXPECT_EQ(valueOf<Color>(*image->newFragment(), 50), Color{});
}

TEST(StorePixel, ChoosesTheBestAndTheMainSample)
{
    const struct {
        const char* what;
        std::vector<Sample> samples;
        int best, main;
        float weight;
    } cases[] = {
        {"heaviest", {{0, 0.2f}, {0, 0.7f}, {0, 0.1f}}, 1, 0, 0.7f},
        {"earlier on a tie", {{0, 0.1f}, {0, 0.5f}, {0, 0.5f}}, 1, 0, 0.5f},
        {"negative weight", {{-3, 9.0f}, {0, -4.0f}}, 1, 0, -4.0f},
        {"no candidate, last main", {{-2, 9.0f}, {-3, 9.0f}, {-2, 1.0f}}, -1, 2, 0.0f},
    };
    // In these cases the best sample is the heaviest of kind 0, the first one on a tie, and a
    // weight of -4 still wins when it has no rival. The main sample is the last of kind -2, or the
    // first in the list when there is none. Without a candidate the best is null and its weight 0.
    for (const auto& [what, samples, best, main, weight] : cases) {
        WatchingChannel channel({"watching"});
        auto image = makeImage({0, 0, 1, 1}, ChannelList{&channel});
        image->storePixel(0, 0, makeSamples(*image, samples));
        EXPECT_EQ(std::tie(channel.best, channel.main, channel.bestWeight),
                  std::tie(best, main, weight))
            << what;
    }
}

TEST(StorePixel, CallsEachChannelAsItsFlagsSay)
{
    struct Storage : ChannelStorageInterface {
        PluginBase* getPlugin() override { return nullptr; }
        // Packs the arguments into the pixel, so that reading the buffer back shows what the
        // storage was given.
        void storePixel(int, int, void* destination, const FragmentList&, int count,
                        std::span<const Channel> channels, int pixelIndex) override
        {
            *static_cast<Color*>(destination) = Color(count, channels.size(), pixelIndex);
        }
    } storage;
    WatchingChannel bufferless({"bufferless", DataType::Color, 50, kChannelNoBuffer});
    WatchingChannel custom({"custom", DataType::Color, 51, kChannelCustomStorage});
    WatchingChannel unable({"unable", DataType::Color, 52, kChannelCustomStorage});
    // Neither of the last two channels can be stored: `unable` asks for custom storage but gets no
    // interface, and `unattached` expects a buffer from outside that nobody supplies.
    WatchingChannel unattached({"unattached", DataType::Color, 53, kChannelBufferNotOwned});
    custom.addInterface(&storage, false);
    auto image =
        makeImage({10, 20, 13, 22}, ChannelList{&bufferless, &custom, &unable, &unattached});
    const FragmentList samples = makeSamples(*image, {{0, 1.0f}, {0, 1.0f}});

    // An empty list stores nothing, and neither do the four positions just outside the region, one
    // on each side. The right and bottom edges, 13 and 22, do not belong to it.
    image->storePixel(12, 21, {image.get(), nullptr});
    for (const auto& [x, y] : {std::pair{9, 20}, {13, 20}, {10, 19}, {10, 22}})
        image->storePixel(x, y, samples);
    EXPECT_EQ(bufferless.calls, 0);

    image->storePixel(12, 21, samples);
    EXPECT_EQ(bufferless.calls, 1);
    EXPECT_EQ(bufferless.destination, nullptr);
    // Two samples, four channels, and pixel index (21 - 20) * 3 + (12 - 10) = 5 in rows of three.
    EXPECT_EQ(pixelAt(*image, 1, 12, 21), Color(2, 4, 5));
    EXPECT_EQ(custom.calls + unable.calls + unattached.calls, 0);
}

TEST(Fragments, ComparingAppendsAMissingMainSample)
{
    TNRegionData image;
    FragmentList empty{&image};
    FragmentList plain = makeSamples(image, {{0, 1.0f}});

    // Comparing changes its arguments: each list gains a main sample at its end. The second round
    // finds it there and must not append another, which the null `next` confirms.
    for (int round = 0; round < 2; ++round)
        EXPECT_FALSE(image.fragmentsDiffer(empty, plain, 1.0f));
    for (const Fragment* added : {empty.first, plain.first->next}) {
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->kind, Fragment::kKindMain);
        EXPECT_EQ(added->next, nullptr);
    }
}

TEST(ColorElement, DividesTheBestSampleByItsWeight)
{
    ColorElementChannelCallback element;
    element.useMainSample = false;
    auto image = makeImage({0, 0, 1, 1}, ChannelList{&element});

    // With weight 0.25 the colour (1, 2, 3) becomes (4, 8, 12). A weight of zero gives black
    // instead of a division by zero, and so does a list without a best sample. The buffer is
    // filled with -1 first, so black must have been written.
    for (const auto& [sample, expected] : {std::pair{Sample{0, 0.25f}, Color(4, 8, 12)},
                                           {{0, 0.0f}, Color{}},
                                           {{-2, 1.0f}, Color{}}}) {
        const FragmentList samples = makeSamples(*image, {sample});
        valueOf<Color>(*samples.first, 1000) = Color(1, 2, 3);
        fillChannel(*image, 0, Color(-1.0f));
        image->storePixel(0, 0, samples);
        EXPECT_EQ(pixelAt(*image, 0, 0, 0), expected);
    }
}

TEST(ColorElement, DerivesRatioChannels)
{
    const int ratios[][3] = {{110, 108, 101}, {111, 107, 101}, {112, 105, 101},
                             {119, 102, 118}, {121, 103, 120}, {130, 129, 101}};
    for (const auto& [quotient, numerator, denominator] : ratios) {
        ColorElementChannelCallback element;
        // The alias has to be set before the image is made, since the sample's slot is looked up
        // under it.
        element.channelAlias = quotient;
        TestChannels channels(
            {{"above", DataType::Color, numerator}, {"below", DataType::Color, denominator}});
        channels.list.append(&element);
        auto image = makeImage({0, 0, 2, 1}, channels.list);

        const FragmentList samples = makeSamples(*image, {{0, 1.0f}});
        valueOf<Color>(*samples.first, quotient) = Color(7.0f);
        valueOf<Color>(*samples.first, numerator) = Color(1, 2, 3);
        valueOf<Color>(*samples.first, denominator) = Color(4, 0, 2);
        image->storePixel(0, 0, samples);
        // The same samples are stored twice, first as they are and then as a ratio: 1 / 4 = 0.25
        // and 3 / 2 = 1.5. Green would divide by zero and keeps the element's own 7.
        element.ratioChannels = true;
        image->storePixel(1, 0, samples);

        EXPECT_EQ(pixelAt(*image, 2, 0, 0), Color(7.0f)) << quotient;
        EXPECT_EQ(pixelAt(*image, 2, 1, 0), Color(0.25f, 7.0f, 1.5f)) << quotient;
    }
}

TEST(ColorElement, MapsColoursOnlyOnceTheHostSwitchesThatOn)
{
    struct Mapper : ColorMapper {
        Color map(const Color& color, double u, double v, int) override
        {
            return Color(color.r, u, v);
        }
    } mapper;
    ColorElementChannelCallback element;
    Color color(1.0f);

    element.mapColour(color, &mapper, 2, 3);
    EXPECT_EQ(color, Color(1.0f));
    EXPECT_EQ(element.flags(), 0x2004);

    // static_cast checks nothing, so the id must be the one that belongs to this interface.
    // Switching the mapping on trades bit 0x4 of the flags for 0x8.
    static_cast<ColorMappingChannelSettings*>(element.getInterface(201509031756))
        ->setColorMapping(true);
    // A null mapper is allowed and leaves the colour as it is; the next call puts u and v into
    // green and blue.
    element.mapColour(color, nullptr, 4, 5);
    element.mapColour(color, &mapper, 2, 3);
    EXPECT_EQ(color, Color(1, 2, 3));
    EXPECT_EQ(element.flags(), 0x2008);

    element.colorCorrected = false;
    element.hostSwitches = {true, false, true, true, true};
    EXPECT_EQ(element.flags(), 0x3C78);
}

TEST(HideableColorChannel, TellsItsSwitchesAndIsNeverStoredInto)
{
    HideableColorChannelCallback effect;
    auto image = makeImage({0, 0, 1, 1}, ChannelList{&effect});
    // The buffer starts at 1, so a store of any other colour would show.
    fillChannel(*image, 0, Color(1.0f));
    image->storePixel(0, 0, makeSamples(*image, {{0, 1.0f}}));
    EXPECT_EQ(pixelAt(*image, 0, 0, 0), Color(1.0f));

    EXPECT_EQ(effect.flags(), 0x4005);
    effect.hidden = true;
    EXPECT_EQ(effect.flags(), 0x4105);
    // Hiding added 0x100; these three switches together add 0x20280, which makes 0x24385 of
    // 0x4105.
    effect.bufferSupplied = effect.notSaved = effect.extraFlag = true;
    EXPECT_EQ(effect.flags(), 0x24385);
}

} // namespace
} // namespace kelm::test
