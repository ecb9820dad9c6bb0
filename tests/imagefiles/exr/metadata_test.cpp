/*
 * Checks that the data around the pixels of an EXR file (camera, attributes, renderer information,
 * colour space, channel information) is written and read back as intended. Most tests write
 * through ExrFile, between begin and finish or with save, and then look at the result as header
 * text, through ParsedExr, or both. The last test needs no file and hands damaged JSON straight to
 * the reader of the channel information.
 */
#include "image/color_spaces.h"
#include "imagefiles/exr/channel_info_map.h"
#include "imagefiles/loading/read_region_data_cb.h"
#include "imagefiles/renderer_info.h"
#include "tests/imagefiles/exr/exr_fixture.h"
#include "tests/support/run_program.h"

#include <numeric>

namespace kelm::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Key;
using testing::Not;
using testing::Pair;
using TUtils::CharString;
using TUtils::DataType;
using TUtils::Table;
using Kind = ExrFile::Kind;

// The numbers 3 and 21 to 29 differ from one another, so two fields swapped on the way to the file
// or back show up. The header test spells out which number belongs to which attribute, so a change
// here has to be repeated there.
RICameraInfo makeCamera()
{
    RICameraInfo camera{{}, 3, 21, 22, 23, 24, 25, 26, 27, 28, 29};
    std::iota(camera.transform.begin(), camera.transform.end(), 1.0f);
    return camera;
}

void addOneOfEachKind(RIAttributeList& list)
{
    Table<float> weights;
    weights.append(0.5f);
    Table<CharString> takes;
    takes.append("first");

    list.add(std::make_unique<RIStringAttribute>("owner", "me"));
    list.add(std::make_unique<RIScalarAttribute<double>>("gain", 1.5));
    list.add(std::make_unique<RIVectorAttribute<int, 2>>("cell", std::array{4, 5}));
    list.add(std::make_unique<RIMatrixAttribute<float, 3>>("basis", std::array<float, 9>{}));
    list.add(std::make_unique<RIArrayAttribute<float>>("weights", weights));
    list.add(std::make_unique<RIArrayAttribute<CharString>>("takes", takes));
}

using ExrMetadata = ExrTest;

TEST_F(ExrMetadata, ReachesTheHeaderAndComesBack)
{
    const auto image = makeImage({0, 0, 4, 3});
    TUtils::StringMap info = initRendererInfoTable();
    info.insert("renderTime", "12 s");
    RIAttributeList attributes;
    addOneOfEachKind(attributes);

    for (const Kind kind : kExrKinds) {
        ExrFile file(kind);
        begin(file, *image);
        EXPECT_OK(file.WTCameraInfo(makeCamera()));
        // Each value gets its type from its spelling: 12 becomes an int and the pair (1, 2.5) a
        // v2f, as the header lines below show.
        EXPECT_OK(file.WTExtraAttributes("frame=12; shift=(1, 2.5)"));
        EXPECT_OK(file.WTExtraAttributeList(attributes));
        EXPECT_OK(file.WTTovanInfo(info));
        // Tiled files alone accept a stamp text; the other kinds answer -3, and the file must
        // still be finished and readable.
        EXPECT_EQ(file.WTStampText("take 2").code(), kind == Kind::Tiled ? 0 : -3);
        finish(file, kind, *image);

        const std::string text = header();
        for (const char* line : {"cameraTransform (type m44f):\n   (1 2 3 4\n",
                                 "cameraProjection (type int): 3",
                                 "cameraAperture (type float): 21",
                                 "cameraFov (type float): 22",
                                 "cameraTargetDistance (type float): 23",
                                 "cameraNearRange (type float): 24",
                                 "cameraFarRange (type float): 25",
                                 "cameraNearClip (type float): 26",
                                 "cameraFarClip (type float): 27",
                                 "cameraFocalLength (type float): 28",
                                 "cameraFNumber (type float): 29",
                                 "tovanInfo/tovanrevision (type string): \"30045 May",
                                 "frame (type int): 12",
                                 "shift (type v2f): (1 2.5)",
                                 "owner (type string): \"me\"",
                                 "gain (type double): 1.5",
                                 "cell (type v2i): (4 5)",
                                 "basis (type m33f)",
                                 "weights (type floatvector)",
                                 "takes (type stringvector):\n    \"first\""})
            EXPECT_THAT(text, HasSubstr(line));
        EXPECT_EQ(text.find("stampText (type string): \"take 2\"") != std::string::npos,
                  kind == Kind::Tiled);

        ParsedExr parsed;
        ASSERT_OK(parsed.read(path));
        EXPECT_EQ(parsed.camera, makeCamera());
        EXPECT_THAT(parsed.rendererInfo, ElementsAre(Pair("renderTime", "12 s"),
                                                     Pair("tovanrevision", kRendererRevision)));
        // With this key out of the way, one list of expected keys serves every kind of file.
        parsed.attributes.erase("stampText");
        // Neither camera nor tovanInfo entries may turn up here, since they are taken out into the
        // two members checked above.
        EXPECT_THAT(parsed.attributes,
                    ElementsAre(Key("basis"), Key("cell"), Key("frame"), Key("gain"), Key("owner"),
                                Key("shift"), Key("takes"), Key("weights")));
    }
}

// Goes from file to colour space and back: the chromaticities are recognised as ACEScg on reading,
// and on saving the colour space of the image decides which ones are written, if any.
TEST_F(ExrMetadata, ChromaticitiesOfAnotherColourSpaceComeInAndGoOut)
{
    constexpr char kAp1[] = "red   (0.713 0.293)\n    green (0.165 0.83)\n    blue  (0.128 0.044)"
                            "\n    white (0.32168 0.33767)";
    constexpr char kRec709[] = "red   (0.64 0.33)\n    green (0.3 0.6)\n    blue  (0.15 0.06)\n"
                               "    white (0.3127 0.329)";
    makeFile({"--pattern", "constant:color=0.5,0.25,1", "2x2", "3", "-d", "half",
              "--attrib:type=float[8]", "chromaticities",
              "0.713,0.293,0.165,0.830,0.128,0.044,0.32168,0.33767"});
    TUtils::TNRegionData image;
    RISceneInfo sceneInfo;
    ReadRegionDataCb callback(image, nullptr, nullptr, &sceneInfo, false);
    ExrFile input;
    ASSERT_OK(input.open(path));
    ASSERT_OK(input.ParseFile(callback));
    ASSERT_OK(input.Close());
    // The setup value carries the colour space; the loop below sets it to choose what save writes.
    EXPECT_EQ(image.getSetupValue(), TUtils::kColorSpaceAcesCg);

    const struct {
        int colorSpace;
        const char* chromaticities; ///< Null for none.
    } cases[] = {{TUtils::kColorSpaceAcesCg, kAp1},
                 {TUtils::kColorSpaceLinearSrgb, kRec709},
                 {TUtils::kColorSpaceRaw, nullptr}};
    for (const auto& [colorSpace, chromaticities] : cases) {
        image.setSetupValue(colorSpace);
        for (const Kind kind : {Kind::ScanLine, Kind::MultiPart}) {
            save(kind, image);
            const std::string printed = header();
            if (chromaticities)
                EXPECT_THAT(printed, HasSubstr(chromaticities)) << colorSpace;
            else
                EXPECT_THAT(printed, Not(HasSubstr("chromaticities"))) << colorSpace;
        }
    }
}

// Texts that name attributes on which the structure of the file depends, such as its data window
// or compression, must not spoil the file. Whatever the attribute calls answer, the file is
// finished, and its region and a pixel are compared.
TEST_F(ExrMetadata, NoAttributeCostsTheImage)
{
    const auto image = makeImage({0, 0, 20, 20}, {rgbChannel()});
    paintPattern(*image);
    RIAttributeList unnamed;
    unnamed.add(std::make_unique<RIStringAttribute>("", "text"));

    for (const Kind kind : kExrKinds) {
        const bool tiled = kind == Kind::Tiled;
        for (const std::string text :
             {"compression=1", "dataWindow=(0,0,999,999)", "type=sky", "tiles=4", "chunkCount=many",
              "pixelAspectRatio=0.0", "displayWindow=(5,5,1,1)"}) {
            ExrFile file(kind);
            begin(file, *image);
            // Tiled files refuse each of these texts with -1 apart from type=sky, while the other
            // kinds answer 0 throughout.
            EXPECT_EQ(file.WTExtraAttributes(text).code(), tiled && text != "type=sky" ? -1 : 0);
            EXPECT_STREQ(file.WTExtraAttributeList(unnamed).message(),
                         tiled ? "Error writing attribute " : "");
            finish(file, kind, *image);

            ParsedExr parsed;
            ASSERT_OK(parsed.read(path)) << text;
            EXPECT_EQ(parsed.pixelRect, image->getRegion()) << text;
            // The last value is the blue of the bottom right pixel: 20 x 20 pixels of three floats
            // give 1200 values, and index 1199 belongs to (19, 19).
            EXPECT_EQ(parsed.channels.at(0).values.back(), pixelAt(*image, 0, 19, 19).b) << text;
        }
    }
}

// The revision given as "old" loses to kRendererRevision, and the number 1.5 is dropped because it
// is not a string. A name that ends right after the prefix is no entry of the renderer information
// and stays a plain attribute.
TEST_F(ExrMetadata, ImportsOnlyWhatItUnderstands)
{
    const auto image = makeImage({0, 0, 4, 3});
    ExrFile file(Kind::Tiled);
    begin(file, *image);
    EXPECT_OK(file.WTExtraAttributes(
        "tovanInfo/tovanrevision=old; tovanInfo/number=1.5; tovanInfo/=bare; cameraProjection=1;"
        "cameraTransform=(1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1); cameraAperture=1.0; cameraFov=1;"
        "cameraTargetDistance=1.0; cameraNearRange=1.0; cameraFarRange=1.0; cameraNearClip=1.0;"
        "cameraFarClip=1.0; cameraFocalLength=1.0; cameraFNumber=1.0"));
    finish(file, Kind::Tiled, *image);

    ParsedExr parsed;
    ASSERT_OK(parsed.read(path));
    // One value of the wrong type gives up the whole camera: cameraFov=1 is an int, where a camera
    // is written with a float. The other camera values do not fall back into the plain attributes
    // either.
    EXPECT_FALSE(parsed.camera) << "the field of view is an int";
    EXPECT_THAT(parsed.rendererInfo, ElementsAre(Pair("tovanrevision", kRendererRevision)));
    EXPECT_THAT(parsed.attributes, ElementsAre(Key("tovanInfo/")));
}

TEST_F(ExrMetadata, ChannelInformationIsJsonWhateverTheNames)
{
    const auto image = makeImage({0, 0, 4, 3}, {{"beauty", DataType::Color, 126},
                                                {"gone", DataType::Color, 1, 0x2},
                                                {"a\"b\\c\t光", DataType::Vector2, 7, 0x40},
                                                {"distance", DataType::Float, 117}});
    save(Kind::ScanLine, *image);

    // Cuts the JSON out of the printed header, from its opening quote to the first quote that ends
    // a line, and lets a real JSON parser judge the escaping.
    constexpr char kScript[] = R"(
import json, sys
text = sys.stdin.buffer.read().decode().split('tovanChannelInfo (type string): "')[1]
for name, c in sorted(json.loads(text.split('"\n')[0]).items()):
    print(ascii(name), c["alias"], c["index"], hex(c["flags"]), c["type"])
)";
    // The channel "gone", with flag 0x2, is left out and uses up no index. The others gain the
    // flag 0x4000, so 0x40 becomes 0x4040. Aliases 126 and 117 are listed as "RGB color" and "Z"
    // instead of by their own names, and sorting puts capitals first, hence index 2 before index
    // 1.
    EXPECT_EQ(runPython(kScript, {}, header()), R"('RGB color' 126 0 0x4000 2
'Z' 117 2 0x4000 1
'a"b\\c\t\u5149' 7 1 0x4040 3
)");
}

// A damaged member costs itself but not the intact one before it, so one entry stays wherever
// `good` precedes the fault. The flags of 4294967296 are 2 to the 32nd, one more than 32 bits
// hold, and the 100000 open brackets would drive a parser that calls itself for each of them very
// deep.
TEST(ExrChannelInfo, IgnoresDamageMemberByMember)
{
    const std::string good = R"("a":{"alias":1,"index":2,"flags":3,"type":5})";
    const struct {
        const char* fault;
        std::string text;
        int entries;
    } cases[] = {
        {"no JSON", "}{", 0},
        {"root is an array", "[1, 2]", 0},
        {"member is a number", "{" + good + R"(,"b":4})", 1},
        {"alias is a text", "{" + good + R"(,"b":{"alias":"126","index":0,"flags":0}})", 1},
        {"flags beyond an int", R"({"b":{"alias":1,"index":0,"flags":4294967296}})", 0},
        {"cut short", "{" + good + R"(,"b":{"al)", 1},
        {"nested without end", "{" + good + R"(,"b":)" + std::string(100000, '['), 1},
    };
    for (const auto& [fault, text, entries] : cases) {
        ChannelInfoMap map;
        readChannelInfoJSON(map, text);
        EXPECT_EQ(std::distance(map.begin(), map.end()), entries) << fault;
    }
}

} // namespace
} // namespace kelm::test
