/*
 * Sends images as one block of bytes from getBuffer to setBuffer, and checks the layout, damaged
 * input and the stamp that shows the sender's name. getBuffer is called twice, first with null to
 * learn the size and then to fill the block. A block starts with a magic number, the host name,
 * the four edges and a channel count, followed by a type and the pixels for each channel. The
 * receiver pairs these with its own channels in order, so both sides need matching lists.
 */
#include "image/region_data.h"

#include "foundation/text/glyph_text.h"
#include "image/transfer/host_name.h"
#include "tests/support/run_program.h"
#include "tests/support/test_image.h"

#include <gmock/gmock.h>

#include <climits>
#include <cstring>

namespace kelm::test {
namespace {

using namespace TUtils;

constexpr std::size_t kNameOffset = 4;
// The name takes 32 bytes from offset 4, so the edges start at 36.
constexpr std::size_t kRectOffset = 36;

const std::vector<ChannelSpec> kChannels = {rgbChannel(), {"f", DataType::Float}};

std::string serialise(const TNRegionData& image)
{
    // The '#' filler makes bytes visible that getBuffer counts but does not write.
    std::string bytes(image.getBuffer(nullptr, 0), '#');
    EXPECT_EQ(image.getBuffer(bytes.data(), static_cast<int>(bytes.size())), 1);
    return bytes;
}

/// Hands over a block of exactly that size, so that a sanitizer sees any read beyond it.
void receive(TNRegionData& image, std::string_view bytes)
{
    const std::vector<char> block(bytes.begin(), bytes.end());
    image.setBuffer(block.data(), static_cast<int>(block.size()));
}

TEST(RegionBuffer, HasTheLayoutThatOtherMachinesRead)
{
    auto image = makeImage({10, 20, 12, 22}, kChannels);
    paintChannel(*image, 0, [](int x, int y) { return Color(x, y, 0.5f); });
    paintChannel(*image, 1, [](int x, int y) { return float(x + y); });

    // The header takes 4 + 32 + 5 * 4 = 56 bytes. The channels add 4 + 4 * 12 = 52 and 4 + 4 * 4 =
    // 20, which makes 128. The reported size is 132, so four '#' remain at the end.
    const char* script = R"(
import socket, struct, sys
data = sys.stdin.buffer.read()
magic, name, *rest = struct.unpack('<i32s5i i12f i4f', data[:128])
own = socket.gethostname().split('.')[0].lower().encode()[:31].ljust(32, b'\0')
print(hex(magic), name == own, *('%g' % v for v in rest), data[128:].decode(), end='')
)";
    EXPECT_EQ(runPython(script, {}, serialise(*image)), "0xf000002 True 10 20 12 22 2 "
                                                        "2 10 20 0.5 11 20 0.5 10 21 0.5 11 21 0.5 "
                                                        "1 30 31 31 32 ####");

    std::string small(131, '#');
    // One byte less than needed is refused outright, with nothing written.
    EXPECT_EQ(image->getBuffer(small.data(), 131), 0);
    EXPECT_EQ(small, std::string(131, '#'));

    image->setRegion({0, 0, 16384, 16384}); // 16 bytes each: 2^32.
    EXPECT_EQ(image->getBuffer(nullptr, 0), 0);
    EXPECT_EQ(image->getBuffer(small.data(), 131), 0);
}

TEST(RegionBuffer, CarriesChannelsOfSeveralChunksAndOfNone)
{
    const std::vector<ChannelSpec> channels = {
        {"none", DataType::Float, 50, kChannelNoBuffer}, rgbChannel(), {"ids", DataType::Int}};
    // The region has 690 - 3 = 687 rows, more than the 682 that a chunk of this width holds, and
    // its left edge is negative.
    auto sent = makeImage({-5, 3, 4091, 690}, channels);
    ASSERT_EQ(sent->getChannelBuffer(1)->getChunkCount(), 2);
    paintPattern(*sent);

    auto received = makeImage({0, 0, 1, 1}, channels);
    receive(*received, serialise(*sent));
    EXPECT_EQ(received->getRegion(), sent->getRegion());
    EXPECT_EQ(findPatternMismatch(*received), "");
}

TEST(RegionBuffer, StopsAtAChannelOfAnotherType)
{
    auto sent = makeImage({0, 0, 3, 3}, channelsOfEveryType());
    paintPattern(*sent);
    std::vector<ChannelSpec> channels = channelsOfEveryType();
    channels[2].type = DataType::Int;
    auto received = makeImage({0, 0, 1, 1}, channels);

    receive(*received, serialise(*sent));
    EXPECT_EQ(channelBytes(*received, 1), channelBytes(*sent, 1));
    // Reading ends at the mismatch instead of skipping it: channel 3 has the same type on both
    // sides, yet its 9 pixels of 8 bytes stay zero.
    EXPECT_EQ(channelBytes(*received, 3), std::vector<std::byte>(9 * 8));
}

TEST(RegionBuffer, TruncatedBufferFillsOnlyTheChannelsThatItHolds)
{
    auto sent = makeImage({0, 0, 2, 2}, kChannels);
    paintPattern(*sent);
    const std::string bytes = serialise(*sent);

    for (std::size_t size = 0; size <= 128; ++size) {
        SCOPED_TRACE(size);
        auto received = makeImage({0, 0, 1, 1}, kChannels);
        receive(*received, bytes.substr(0, size));

        // Below 56 bytes the header is incomplete and the image keeps its old size and buffers.
        // From there on the new size counts, and a channel is filled only when all its bytes are
        // present: the first at 56 + 52 = 108, the second at 128. The four spare bytes at the end
        // are not needed.
        EXPECT_EQ(received->getWidth(), size < 56 ? 1 : 2);
        EXPECT_EQ(channelBytes(*received, 0) == channelBytes(*sent, 0), size >= 108);
        EXPECT_EQ(received->getChannel(1)->buffer != nullptr, size < 56 || size == 128);
    }
}

TEST(RegionBuffer, DistrustsTheHeader)
{
    // An inverted rectangle has to be caught by its sides, as -2 * -2 gives the same 4 pixels as
    // the good one. The two large regions are accepted, but the old buffer goes and none of 9000 *
    // 9000 pixels is allocated for data that the block does not hold.
    const struct {
        const char* fault;
        std::array<std::int32_t, 5> rectAndCount;
        bool ignored;
    } cases[] = {
        {"inverted", {2, 2, 0, 0, 2}, true},
        {"width beyond an int", {INT_MIN, 0, INT_MAX, 1, 2}, true},
        {"2^32 pixels", {0, 0, 65536, 65536, 2}, true},
        {"more pixels than data", {0, 0, 9000, 9000, 2}, false},
        {"many pixels in no channel", {0, 0, 9000, 9000, -1}, false},
    };
    const std::string good = serialise(*makeImage({0, 0, 2, 2}, kChannels));
    for (const auto& [fault, rectAndCount, ignored] : cases) {
        std::string bytes = good;
        std::memcpy(&bytes[kRectOffset], rectAndCount.data(), sizeof rectAndCount);
        auto received = makeImage({0, 0, 1, 1}, kChannels);
        receive(*received, bytes);

        EXPECT_EQ(received->getWidth() == 1, ignored) << fault;
        EXPECT_EQ(received->getChannel(0)->buffer != nullptr, ignored) << fault;
    }

    auto received = makeImage({0, 0, 1, 1}, kChannels);
    receive(*received, "\x03" + good.substr(1));
    EXPECT_EQ(received->getWidth(), 1) << "another magic";
}

TEST(HostNameStamp, ColourFollowsTheName)
{
    // In each colour the largest component is 0.18 and the smallest 0. The last name has a byte
    // above 127, whose value must not depend on whether char is signed.
    const std::pair<const char*, Color> cases[] = {
        {"", {0.18f, 0, 0.0165f}},
        {"node-01", {0.0000f, 0.1800f, 0.0398f}},
        {"node-02", {0.1800f, 0.0000f, 0.1151f}},
        {"farm7", {0.0602f, 0.1800f, 0.0000f}},
        {"z\xFCrich", {0.1800f, 0.0000f, 0.1612f}},
    };
    for (const auto& [name, expected] : cases) {
        for (int component = 0; component < 3; ++component)
            EXPECT_NEAR(hostNameColor(name)[component], expected[component], 1e-4) << name;
    }
}

TEST(HostNameStamp, ShowsTheSenderWhereTheChannelWantsIt)
{
    struct Placement : StampPlacementInterface {
        PluginBase* getPlugin() override { return nullptr; }
        StampPlacement getPlacement() const override { return value; }
        StampPlacement value{};
    };
    const std::string name = "a-render-node-with-a-long-name-1";
    const std::string shown = name.substr(0, 31);
    const ChannelSpec stamp{"machine", DataType::Color, kAliasHostName};
    const TextBitmap line = renderTextBitmap(shown, 10000);
    // The width of 36 is the 40 columns of the image less a margin of 2 on either side.
    const TextBitmap wrapped = renderTextBitmap(shown, 36);
    ASSERT_GT(wrapped.height, line.height);

    std::string bytes = serialise(*makeImage({100, 100, 140, 125}, {stamp}));
    bytes.replace(kNameOffset, 32, name); // Without a terminator.

    // Text on the right ends before column 39, so one column stays free; a line wider than 39 gets
    // a negative start and loses its beginning. No placement at all gives the same result as
    // Right, and a value outside the two named ones starts the line at column 2.
    const struct {
        std::optional<StampPlacement> placement;
        const TextBitmap& text;
        int left;
    } cases[] = {
        {std::nullopt, line, 39 - line.width},
        {StampPlacement::Right, line, 39 - line.width},
        {StampPlacement::Wrapped, wrapped, 2},
        {StampPlacement{2}, line, 2},
    };
    for (const auto& [placement, text, left] : cases) {
        Placement offered;
        TestChannels channels({stamp});
        auto image = makeImage({0, 0, 1, 1}, channels.list);
        if (placement) {
            offered.value = *placement;
            channels[0].addInterface(&offered, false);
        } else {
            // Without callbacks there is nobody to ask for a placement, which exercises the
            // default.
            image->dropChannelCallbacks();
        }
        receive(*image, bytes);

        auto expected = makeImage({0, 0, 40, 25}, {stamp});
        const RegionRect textRect(left, 2, left + text.width, 2 + text.height);
        const std::vector<std::uint8_t>& ink = text.pixels;
        paintChannel(*expected, 0, [&](int x, int y) {
            return textRect.contains(x, y) && ink[textRect.indexOf(x, y)] ? Color(1.0f)
                                                                          : hostNameColor(shown);
        });
        EXPECT_TRUE(channelBytes(*image, 0) == channelBytes(*expected, 0))
            << "text from column " << left;
    }
}

TEST(HostNameStamp, SparesAChannelOfSmallerPixels)
{
    auto image = makeImage({0, 0, 40, 20}, {{"machine", DataType::Float, kAliasHostName}});
    paintPattern(*image);
    // The alias asks for a stamp, but a Color is wider than a Float pixel and would spill into its
    // neighbours, so the pixels must arrive as they were sent.
    receive(*image, serialise(*image));
    EXPECT_EQ(findPatternMismatch(*image), "");
}

} // namespace
} // namespace kelm::test
