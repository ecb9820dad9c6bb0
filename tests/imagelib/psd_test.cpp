/*
 * Builds small Photoshop files byte by byte, loads them and compares the resulting pixels or error
 * codes. Channel bytes go into a Layer, `group` and `above` arrange layers, `layerInfo` serialises
 * them, and the fixture's `load` wraps them with the header, colour data, resources and merged
 * image. Layer lists run from bottom to top. `show` adds the packed pixels to `load`, so a case
 * reads as a document and the pixels expected of it. The last test calls the blend functions
 * directly, without a file.
 */
#include "imagelib/psd/psd_blend_modes.h"
#include "imagelib/psd/psd_header.h"
#include "tests/imagelib/handmade_files.h"

#include <algorithm>

namespace kelm::test {
namespace {

using Pixels = std::vector<std::uint32_t>;

enum Mode { kBitmap = 0, kGrey = 1, kIndexed = 2, kRGB = 3, kCMYK = 4, kDuotone = 8, kLab = 9 };

// The length counts the bytes after it and not its own four.
std::string counted(const std::string& bytes)
{
    return bigEndian32(std::ssize(bytes)) + bytes;
}

// The count is in 16-bit units, not bytes, and no terminating zero is added: u"in" becomes 0 0 0
// 2, 0 'i', 0 'n'.
std::string utf16(std::u16string_view text)
{
    std::string bytes = bigEndian32(std::ssize(text));
    for (const char16_t unit : text)
        bytes += bigEndian16(unit);
    return bytes;
}

/// With a name, which must be skipped.
std::string resource(int id, const std::string& data)
{
    // The name with its length byte and a zero takes four bytes, and odd data gets a padding byte
    // that its count leaves out.
    return "8BIM" + bigEndian16(id) + bytesOf({2, 'h', 'i', 0}) + counted(data) +
           std::string(data.size() % 2, '\0');
}

std::string raw(std::initializer_list<int> samples)
{
    // Compression 0 means that the samples follow as they are.
    return bigEndian16(0) + bytesOf(samples);
}

/// A layer in the image's first row, unless told otherwise.
struct Layer {
    std::u16string name = {};
    // The map sorts by id, so a mask (-2) and alpha (-1) are written before colour 0.
    std::map<int, std::string> channels = {}; ///< Each starts with its compression.
    std::string key = "norm";
    int opacity = 255;
    bool clipped = false;
    bool hidden = false;
    int left = 0;
    int right = 2;
    int bottom = 1;
    std::string mask = {};
    // Whole tagged blocks, each with its own signature and length.
    std::string blocks = {};
};

std::map<int, std::string> flat(int grey, int alpha = 255)
{
    return {{0, raw({grey, grey})}, {-1, raw({alpha, alpha})}};
}

/// Covers the left pixel; the right one has the default.
std::string leftMask(int defaultColour, int flags = 0)
{
    // The rectangle is top, left, bottom, right as 0, 0, 1, 1, so a single sample in channel -2
    // fills it. The cases below use flag 2 for a disabled mask and 4 for an inverted one.
    return packed(0, 0, bigEndian32(1), bigEndian32(1), bytesOf({defaultColour, flags, 0, 0}));
}

// Brackets the members with two empty layers: a divider of type 3 below them and the folder, of
// type 1, above. The folder's blend key moves into its `lsct` block while its record says "norm",
// so the key must be copied before it is overwritten.
std::vector<Layer> group(Layer folder, std::vector<Layer> members)
{
    folder.right = 0;
    folder.blocks = "8BIMlsct" + counted(bigEndian32(1) + "8BIM" + folder.key + packed(0));
    folder.key = "norm";
    members.insert(members.begin(), {.right = 0, .blocks = "8BIMlsct" + counted(bigEndian32(3))});
    members.push_back(folder);
    return members;
}

std::vector<Layer> above(const Layer& bottom, std::vector<Layer> layers)
{
    // The list starts with the lowest layer, so the bottom one goes in front.
    layers.insert(layers.begin(), bottom);
    return layers;
}

std::string layerInfo(const std::vector<Layer>& layers)
{
    // A negative count marks the merged image's first extra channel as its transparency.
    std::string records = bigEndian16(-static_cast<int>(layers.size()));
    // Channel data follows after the records of all layers, in the same order, so the two strings
    // grow side by side.
    std::string data;
    for (const Layer& layer : layers) {
        records += bigEndian32(0) + bigEndian32(layer.left) + bigEndian32(layer.bottom) +
                   bigEndian32(layer.right) + bigEndian16(static_cast<int>(layer.channels.size()));
        for (const auto& [id, bytes] : layer.channels) {
            records += bigEndian16(id) + bigEndian32(std::ssize(bytes));
            data += bytes;
        }
        // The flag of value 2 hides a layer. After the mask come eight zero bytes: an empty list
        // of blending ranges and an empty short name padded to four bytes, as the real name is in
        // `luni`.
        records += "8BIM" + layer.key +
                   bytesOf({layer.opacity, layer.clipped, layer.hidden * 2, 0}) +
                   counted(counted(layer.mask) + packed(0, 0) + "8BIMluni" +
                           counted(utf16(layer.name)) + layer.blocks);
    }
    // The sum is rounded up to a multiple of four before it is counted: 10 bytes become (10 + 3) /
    // 4 * 4 = 12.
    return counted(zeroPadded(records + data, (records.size() + data.size() + 3) / 4 * 4));
}

/// Two pixels of grey 7 and 8 with an extra channel of 100 and 200, unless told otherwise.
struct Document {
    int mode = kGrey;
    int depth = 8;
    int channels = 2;
    int width = 2;
    std::string merged = raw({7, 8, 100, 200});
    std::string colorData = {};
    // The lengths 4 and 5 take in each literal's terminating zero. The document has one extra
    // channel, so the second name has no channel behind it.
    std::string resources = resource(1045, utf16({u"透明度", 4}) + utf16({u"Lost", 5}));
    std::vector<Layer> layers = {};
    int height = 1;
};

class PSDLoader : public LoaderTest {
protected:
    TUtils::ErrorChain load(const Document& document, const char* layerName = nullptr,
                            const char* secondName = nullptr)
    {
        // At 16 bits the layers move into an `Lr16` block behind two empty lengths. `layerInfo`
        // already starts with its length, which then serves as the block's.
        const std::string records = layerInfo(document.layers);
        const std::string section =
            document.depth == 16 ? packed(0, 0) + "8BIMLr16" + records : records + packed(0);
        const std::string path =
            folder.write("a.psd", psdHeader(document.width, document.height, document.channels,
                                            document.depth, document.mode) +
                                      counted(document.colorData) + counted(document.resources) +
                                      counted(section) + document.merged);
        return LoadImageFile(path.c_str(), layerName, secondName, sink);
    }

    Pixels show(const Document& document, const char* layerName, const char* secondName)
    {
        // Without this, a load that delivers nothing could pass on the pixels of the previous
        // case.
        sink.pixels.clear();
        EXPECT_OK(load(document, layerName, secondName));
        return sink.packedPixels();
    }
};

TEST_F(PSDLoader, ConvertsEachColourModeAndDepth)
{
    // The palette holds 256 reds, then the greens, then the blues, so index 7 is (1, 2, 0) and
    // index 8 is (0, 0, 3).
    std::string palette(768, '\0');
    palette[7] = 1, palette[256 + 7] = 2, palette[512 + 8] = 3;
    const std::string duotone =
        resource(1066, bigEndian16(1) + bigEndian16(1) + std::string(10, 'x') + bigEndian16(1) +
                           "\x80\x80\x80");

    // A set bit is black. Of a 16-bit sample the high byte counts, so 0x01FF gives 1. The
    // big-endian floats are 2, -1 and 0.5, which end as FF, 00 and 7F. In the PackBits row 0x80
    // does nothing, and -9 asks for 10 copies where one fits. CMYK samples are stored inverted:
    // red is 255 * 128 / 255 = 128 and green 128 * 128 / 255 = 64.
    const struct {
        const char* kind;
        Document document;
        Pixels pixels;
    } cases[] = {
        {"bitmap", {kBitmap, 1, 1, 2, raw({0x80})}, {0xFF000000, 0xFFFFFFFF}},
        {"16 bits", {kGrey, 16, 1, 2, raw({1, 255, 2, 0})}, {0xFF010101, 0xFF020202}},
        {"32 bits",
         {kRGB, 32, 3, 1, raw({0x40, 0, 0, 0, 0xBF, 0x80, 0, 0, 0x3F, 0, 0, 0})},
         {0xFFFF007F}},
        {"PackBits with an idle byte and an overlong run",
         {kGrey, 8, 1, 2, bytesOf({0, 1, 0, 5, 0x80, 0, 5, -9, 6})},
         {0xFF050505, 0xFF060606}},
        {"indexed", {.mode = kIndexed, .colorData = palette}, {0xFF010200, 0xFF000003}},
        {"CMYK", {kCMYK, 8, 4, 1, raw({255, 128, 0, 128})}, {0xFF804000}},
        {"Lab", {kLab, 8, 3, 1, raw({128, 168, 108})}, {0xFFA95C9A}},
        {"duotone without colours", {.mode = kDuotone}, {0xFF070707, 0xFF080808}},
        {"duotone", {kDuotone, 8, 1, 2, raw({0, 1}), {}, duotone}, {0xFF767676, 0xFF000000}},
    };
    for (const auto& [kind, document, pixels] : cases)
        EXPECT_EQ(show(document, "Composite", nullptr), pixels) << kind;
}

TEST_F(PSDLoader, NamesChooseThePictureAndItsAlpha)
{
    // `in` has no alpha channel and covers the left column opaquely. `out` spans columns -1 and 0
    // and is hidden.
    Document document{
        .layers =
            group({.name = u"Ü", .key = "mul ", .hidden = true},
                  {{.name = u"in", .channels = {{0, raw({50})}}, .right = 1},
                   {.name = u"out", .channels = flat(9), .hidden = true, .left = -1, .right = 1}})};
    // Without a second name the merged picture comes out opaque. For the group, `Default` gives
    // its own coverage, while an extra channel's name puts 100 and 200 in its place and the
    // uncovered pixel turns white. The hidden group is shown when asked for by name, but its
    // hidden member is not, and asking for that member itself yields the merged picture.
    const struct {
        const char* layerName;
        const char* secondName;
        Pixels pixels;
    } cases[] = {
        {nullptr, nullptr, {0xFF070707, 0xFF080808}},
        {"Ü", nullptr, {0xFF070707, 0xFF080808}},
        {nullptr, "Default", {0x64070707, 0xC8080808}},
        {"Composite", "透明度", {0x64070707, 0xC8080808}},
        {"Composite", "Lost", {0xFF070707, 0xFF080808}},
        {"Ü", "Default", {0xFF323232, 0}},
        {"Ü", "透明度", {0x64323232, 0xC8FFFFFF}},
        {"in", "TovanSingleLayer", {0xFF323232, 0}},
        {"out", "TovanSingleLayer", {0xFF070707, 0xFF080808}},
    };
    for (const auto& [layerName, secondName, pixels] : cases)
        EXPECT_EQ(show(document, layerName, secondName), pixels) << &pixels - &cases[0].pixels;

    // A plain layer asked for with `Default`, which goes with groups, fails with the same code as
    // an unknown name.
    EXPECT_EQ(load(document, "in", "Default").code(), 2);
    EXPECT_EQ(load(document, "nobody", "TovanSingleLayer").code(), 2);
}

TEST_F(PSDLoader, ComposesTheMembersOfAGroup)
{
    const Layer base{.channels = flat(128)};
    const Layer multiplied{.channels = flat(128), .key = "mul "};
    const auto masked = [](std::map<int, std::string> channels, int value) {
        channels[-2] = raw({value});
        return channels;
    };
    // Multiplying 128 by 128 gives 128 * 128 / 255 = 64, or 0x40, and opacity 128 with fill 128
    // gives the same 0x40 as alpha. In the isolated group white multiplies an empty backdrop and
    // stays white; passed through, it would meet the black below and turn black. The masked
    // pass-through group does reach the layer below, but only at the left pixel, so the right one
    // keeps 0x80.
    const struct {
        const char* feature;
        std::vector<Layer> members;
        Pixels pixels;
    } cases[] = {
        {"blend key", {base, multiplied}, {0xFF404040, 0xFF404040}},
        {"fill opacity",
         {{.channels = flat(255), .opacity = 128, .blocks = "8BIMiOpa" + counted(packed(128))}},
         {0x40FFFFFF, 0x40FFFFFF}},
        {"inverted mask",
         {{.channels = masked(flat(9), 0), .mask = leftMask(255, 4)}},
         {0xFF090909, 0}},
        {"disabled mask",
         {{.channels = masked(flat(9), 0), .mask = leftMask(0, 2)}},
         {0xFF090909, 0xFF090909}},
        {"mask without pixels", {{.channels = flat(9), .mask = leftMask(0)}}, {0, 0}},
        {"clipping above a hidden clipped layer",
         {{.channels = {{0, raw({128})}}, .right = 1},
          {.channels = flat(0), .clipped = true, .hidden = true},
          {.channels = flat(128), .key = "mul ", .clipped = true}},
         {0xFF404040, 0}},
        {"isolated group",
         above({.channels = flat(0)}, group({}, {{.channels = flat(255), .key = "mul "}})),
         {0xFFFFFFFF, 0xFFFFFFFF}},
        {"masked pass-through group",
         above(base, group({.channels = masked({}, 255), .key = "pass", .mask = leftMask(0)},
                           {multiplied})),
         {0xFF404040, 0xFF808080}},
        {"pass-through opacity",
         group({.key = "pass", .opacity = 128}, {{.channels = flat(255)}}),
         {0x80FFFFFF, 0x80FFFFFF}},
    };
    for (const auto& [feature, members, pixels] : cases)
        EXPECT_EQ(show({.layers = group({.name = u"g"}, members)}, "g", "Default"), pixels)
            << feature;
}

TEST_F(PSDLoader, DecodesLayerChannelsOfEachCompression)
{
    // The first case is a three-byte PackBits row, whose header 1 announces two plain bytes.
    // Compression 3 stores differences: 1, then 1 + 2 = 3. At 16 bits they add as whole words,
    // 0x01FF + 0x0101 = 0x0300, so the carry reaches the high byte. Broken or missing data leaves
    // zeros, which show as opaque black.
    const struct {
        int depth;
        std::string channel;
        Pixels pixels = {0xFF010101, 0xFF030303};
    } cases[] = {
        {8, bytesOf({0, 1, 0, 3, 1, 1, 3})},
        {8, bigEndian16(2) + zlibStream("\1\3")},
        {8, bigEndian16(3) + zlibStream("\1\2")},
        {16, bigEndian16(3) + zlibStream("\1\xFF\1\1")},
        {8, bigEndian16(2) + "not zlib", {0xFF000000, 0xFF000000}},
        {8, raw({1}), {0xFF010101, 0xFF000000}},
    };
    for (const auto& [depth, channel, pixels] : cases) {
        const Document document{
            .depth = depth, .channels = 1, .layers = {{.name = u"a", .channels = {{0, channel}}}}};
        EXPECT_EQ(show(document, "a", "TovanSingleLayer"), pixels);
    }
}

TEST_F(PSDLoader, DissolveFollowsItsOwnFixedSequence)
{
    // The expected row is computed apart from the loader: a pixel is kept where 128 / 255, about
    // 0.502, exceeds the next draw, a multiple of 0.001 from 0 to 1.
    const std::string pattern = runPython(R"(
state = 737893334
for _ in range(64):
    state = (state * 214013 + 2531011) % 2**32
    print(int(128 / 255 > (state >> 16 & 0x7FFF) % 1001 / 1000), end=""))");

    // Neither layer has channels, so the pixels that are kept come out as opaque black.
    const Layer wide{.right = 64};
    const Layer dissolving{.key = "diss", .opacity = 128, .right = 64};
    // The same draws must apply whether a single layer dissolves or a whole group does.
    for (const auto& members : {std::vector{dissolving}, group(dissolving, {wide})}) {
        const Document document{.width = 64,
                                .merged = zeroPadded({}, 2 + 2 * 64),
                                .layers = group({.name = u"g"}, members)};
        std::string shown;
        // A pixel that is partly transparent or coloured becomes `?`, which matches nothing in the
        // pattern.
        for (const std::uint32_t pixel : show(document, "g", "Default"))
            shown += pixel == 0xFF000000 ? '1' : pixel == 0 ? '0' : '?';
        EXPECT_EQ(shown, pattern);
    }
}

TEST_F(PSDLoader, RefusesWithTheRightCode)
{
    // Each round wraps the previous list, so 300 folders lie inside one another.
    std::vector<Layer> nested;
    for (int depth = 0; depth < 300; ++depth)
        nested = group({.name = u"a"}, nested);

    // Code 5 goes with a mode, depth or compression that is not taken. A document has two channels
    // unless told otherwise, too few for RGB, and a layer ends at column 2, which a left edge of 3
    // passes.
    const struct {
        const char* fault;
        Document document;
        const char* layerName;
        int code;
    } cases[] = {
        {"duotone without a name", {.mode = kDuotone}, nullptr, 5},
        {"multichannel", {.mode = 7}, nullptr, 5},
        {"layers of 32 bits", {.depth = 32}, "a", 5},
        {"layers of a bitmap", {.mode = kBitmap, .depth = 1, .layers = {{}}}, "a", 5},
        {"one bit of grey", {.depth = 1}, nullptr, 5},
        {"merged compression 4", {.merged = bytesOf({0, 4, 1, 1, 1, 1})}, nullptr, 5},
        {"two channels of RGB", {.mode = kRGB}, nullptr, 3},
        {"short palette", {.mode = kIndexed, .colorData = "abc"}, nullptr, 3},
        {"resource signature", {.resources = "8BIX" + packed(0, 0)}, nullptr, 2},
        {"inverted rectangle", {.layers = {{.left = 3}}}, "a", 3},
        {"block beyond the file", {.layers = {{.blocks = "8BIMlyid" + packed(-1, 0)}}}, "a", 3},
        {"enormous layer", {.layers = group({.name = u"a"}, {{.right = INT32_MAX}})}, "a", 2},
        {"endless nesting", {.layers = nested}, "a", 3},
    };
    for (const auto& [fault, document, layerName, code] : cases)
        EXPECT_EQ(load(document, layerName, "Default").code(), code) << fault;
}

TEST_F(PSDLoader, SurvivesDamageAnywhereInItsLayers)
{
    // Under the group lies a layer of two rows, whose first row is a run one byte longer than the
    // row and whose second row the file leaves empty: a decoder that writes past a row shows it.
    const std::string tallGrey = bigEndian16(1) + bigEndian16(2) + bigEndian16(0) + "\xFE\x40";
    // The run byte 0xFE asks for 257 - 254 = 3 copies of 0x40 in a row of two. Alpha, with id -1,
    // is written before the grey, which therefore ends the layer's data.
    const Layer tall{
        .name = u"tall", .channels = {{-1, raw({255, 255, 255, 255})}, {0, tallGrey}}, .bottom = 2};
    const Layer clipped{.channels = {{0, bytesOf({0, 1, 0, 3, 1, 1, 3})}, {-2, raw({9})}},
                        .clipped = true,
                        .mask = leftMask(0)};
    const Layer zipped{.channels = {{0, bigEndian16(3) + zlibStream("\1\2")}}};
    const Document document{
        .channels = 1,
        .merged = raw({7, 8, 9, 10}),
        .layers = above(tall, group({.name = u"g", .key = "diss"}, {zipped, clipped})),
        .height = 2};
    // The undamaged file must load both ways first, or the loop would have nothing sound to
    // compare with.
    ASSERT_OK(load(document, "g", "Lost"));
    const Pixels shown = show(document, "tall", "TovanSingleLayer");
    ASSERT_EQ(shown, (Pixels{0xFF404040, 0xFF404040, 0xFF000000, 0xFF000000}));

    // The tall layer's channel data comes first, then that of the layers above it.
    const std::string bytes = folder.read("a.psd");
    // The run is the last two bytes of `tallGrey`, after its compression and row lengths. The
    // group's divider and folder have no channels, so the data of the two members follows
    // directly.
    const std::size_t tallRuns = bytes.find(tallGrey) + tallGrey.size() - 2;
    const std::size_t othersStart = tallRuns + 2;
    const std::size_t othersEnd = othersStart + zipped.channels.at(0).size() +
                                  clipped.channels.at(-2).size() + clipped.channels.at(0).size();
    // The header stays whole; each later byte is tried with its lowest bit flipped and with all
    // its bits inverted.
    for (std::size_t offset = PSDHeader::kSize; offset < bytes.size(); ++offset) {
        for (const char flipped : {'\x01', '\xFF'}) {
            SCOPED_TRACE(testing::Message() << "byte " << offset << " ^ " << int(flipped & 0xFF));
            std::string damaged = bytes;
            damaged[offset] ^= flipped;
            const std::string path = folder.write("b.psd", damaged);
            const bool groupLoaded = !LoadImageFile(path.c_str(), "g", "透明度", sink);

            // The group's load used the same sink, and its pixels must not pass for the layer's.
            sink.pixels.clear();
            const bool loaded = !LoadImageFile(path.c_str(), "tall", "TovanSingleLayer", sink);
            const Pixels pixels = sink.packedPixels();
            // For damage outside the two ranges below either outcome is accepted, and only the
            // sink's own checks apply.
            if (offset >= othersStart && offset < othersEnd) {
                // Damaged pixels are decoded as far as they go, and leave other layers whole.
                EXPECT_TRUE(groupLoaded);
                EXPECT_TRUE(loaded);
                EXPECT_EQ(pixels, shown);
            } else if (offset >= tallRuns && offset < othersStart) {
                // A damaged run fills at most its own row.
                ASSERT_TRUE(loaded);
                EXPECT_EQ(std::vector(pixels.begin() + 2, pixels.end()),
                          std::vector(shown.begin() + 2, shown.end()));
            }
        }
    }
}

TEST(PSDBlendModes, OpaquePixelsMixByTheirKey)
{
    // The backdrop has hue 210°, saturation 0.5 and lightness 0.5; the source 0°, 0.6 and 0.5.
    const ImgPixel backdrop{0.25f, 0.5f, 0.75f, 1};
    const ImgPixel source{0.8f, 0.2f, 0.2f, 1};
    // `mul ` gives 0.25 * 0.8 = 0.2 in red, and `idiv` 1 - (1 - 0.25) / 0.8 = 0.0625, with the
    // other channels clamped to 0. `dkCl` and `lgCl` choose a whole pixel, not single channels.
    // `hue ` takes only the source's hue, and 0° with saturation and lightness 0.5 is (0.75, 0.25,
    // 0.25). `fsub` is expected to act as `norm`.
    const struct {
        char key[5];
        Rgba colour;
    } cases[] = {
        {"norm", {0.8f, 0.2f, 0.2f}},
        {"fsub", {0.8f, 0.2f, 0.2f}},
        {"dark", {0.25f, 0.2f, 0.2f}},
        {"mul ", {0.2f, 0.1f, 0.15f}},
        {"idiv", {0.0625f, 0, 0}},
        {"lbrn", {0.05f, 0, 0}},
        {"dkCl", {0.8f, 0.2f, 0.2f}},
        {"lite", {0.8f, 0.5f, 0.75f}},
        {"scrn", {0.85f, 0.6f, 0.8f}},
        {"div ", {1, 0.625f, 0.9375f}},
        {"lddg", {1, 0.7f, 0.95f}},
        {"lgCl", {0.25f, 0.5f, 0.75f}},
        {"over", {0.4f, 0.2f, 0.6f}},
        {"sLit", {0.4f, 0.35f, 0.6375f}},
        {"hLit", {0.7f, 0.2f, 0.3f}},
        {"vLit", {0.625f, 0, 0.375f}},
        {"lLit", {0.85f, 0, 0.15f}},
        {"pLit", {0.6f, 0.4f, 0.4f}},
        {"hMix", {1, 0, 0}},
        {"diff", {0.55f, 0.3f, 0.55f}},
        {"smud", {0.65f, 0.5f, 0.65f}},
        {"hue ", {0.75f, 0.25f, 0.25f}},
        {"sat ", {0.2f, 0.5f, 0.8f}},
        {"colr", {0.8f, 0.2f, 0.2f}},
        {"lum ", {0.25f, 0.5f, 0.75f}},
    };
    for (auto [key, colour] : cases) {
        const PSDBlendFunction blend = findPSDBlendFunction(fourCC(key));
        // The table leaves alpha at zero, while opaque on opaque must give 1.
        colour[3] = 1;
        EXPECT_THAT(blend(backdrop, source).rgba, isNear(colour, 1e-5f)) << key;
        // Two fully transparent pixels must give plain zeros although their colours differ, so no
        // division by a zero alpha may show.
        EXPECT_THAT(blend({0, 1, 0.5f, 0}, {1, 0, 0.5f, 0}).rgba, isNear({0, 0, 0, 0})) << key;
    }

    // At lightness 0.2 the backdrop's hue and saturation give (0.1, 0.2, 0.3). Half alpha averages
    // that with the backdrop: (0.25 + 0.1) / 2 = 0.175.
    EXPECT_THAT(findPSDBlendFunction(fourCC("lum "))(backdrop, {0.2f, 0.2f, 0.2f, 0.5f}).rgba,
                isNear({0.175f, 0.35f, 0.525f, 1}, 1e-5f));
}

} // namespace
} // namespace kelm::test
