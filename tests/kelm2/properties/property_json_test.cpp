/*
 * Checks how the properties of an owner are written to JSON and read back. The fixture turns both
 * directions into text: written() saves the owner and prints the document, read() parses a text
 * and hands it to the owner. Most reading tests first put a property into a known state that
 * differs from the expected result, so that a value that was kept can be told from one that was
 * set or fell back on its default. Changes and warnings are observed through the fixture's log and
 * through stderr.
 */
#include "kelm2/properties/curves/multi_curve_bezier.h"
#include "tests/kelm2/properties/json_text.h"
#include "tests/kelm2/properties/recording_owner.h"
#include "tests/support/error_assertions.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

#include <limits>

namespace kelm::test {
namespace {

using TUtils::Color;

class PropertyJson : public PropertyTest {
protected:
    // A null filter leaves out nothing beyond what the owner itself never saves.
    std::string written(const PropertyOwner::PropertySaveFilter* filter = nullptr) const
    {
        JsonDocument document;
        owner.toJSON(document, document.GetAllocator(), filter);
        return jsonText(document);
    }

    void read(const std::string& text) { owner.fromJSON(parseJson(text)); }
};

TEST_F(PropertyJson, WritesEveryTypeInListOrder)
{
    // 0.25, 0.5 and 1 are exact in binary, so their text does not depend on the precision they are
    // written with. The curve is unedited and writes nothing but its version.
    owner.addBool({"b"}, true);
    owner.addInt({"i"}, -3);
    owner.addFloat({"f"}, 0.25f);
    owner.addColor({"c"}, {1, 0.5f, 0});
    owner.addString({"s"}, SK_DIRECTORY, "预设");
    owner.addString({"empty"}, SK_TEXT);
    owner.addDouble({"d"}, 0.1);
    owner.addCurve({"curve"});

    EXPECT_EQ(written(), R"({"version":1,"b":true,"i":-3,"f":0.25,"c":[1.0,0.5,0.0],"s":"预设",)"
                         R"("empty":"","d":0.1,"curve":{"version":1}})");
}

TEST_F(PropertyJson, LeavesOutWhatIsNotSaved)
{
    // Excludes by name, on top of the kinds that are left out without a filter: rollouts, images,
    // info texts and commands.
    struct Filter : PropertyOwner::PropertySaveFilter {
        bool excludes(const Property* property) const override
        {
            return property->getName() == "filtered";
        }
    } const filter;

    owner.addRollout({"rollout", "Group"});
    owner.addImage({"image"});
    owner.addString({"info"}, SK_INFO, "text");
    owner.addCommand({"command"});
    owner.addInt({"filtered"}, 2);

    EXPECT_EQ(written(&filter), R"({"version":1})");
    EXPECT_EQ(written(), R"({"version":1,"filtered":2})");
}

TEST_F(PropertyJson, NumberThatIsNotFiniteDoesNotCutTheDocumentShort)
{
    // The JSON writer refuses NaN and would stop there, losing the rest of the text. The null in
    // its place lets the following property through.
    owner.addFloat({"f"}, 0)->setValue(std::numeric_limits<float>::quiet_NaN());
    owner.addInt({"i"}, 1);
    EXPECT_EQ(written(), R"({"version":1,"f":null,"i":1})");
}

TEST_F(PropertyJson, ReadsNumbersLeniently)
{
    bool flag = false;
    int whole = 0;
    float single = 0;
    double precise = 0;
    owner.addBool({"b"}, true, &flag);
    owner.addInt({"i"}, 7, &whole);
    owner.addFloat({"f"}, 7, &single);
    owner.addDouble({"d"}, 7, &precise);

    // A 7 means that the default was taken, a 3 that the value was left alone, as null does.
    // Fractions are cut toward zero. Spelling matters: the integer 2147483648 does not fit 32 bits
    // and gives the default even for float and double, while 1e10 is parsed as a double and
    // reaches both. 1e39 is too large for a float alone.
    const struct {
        std::string json;
        bool flag;
        int whole;
        float single;
        double precise;
    } cases[] = {
        {"2.9", true, 2, 2.9f, 2.9},
        {"-2.9", true, -2, -2.9f, -2.9},
        {"0.0", false, 0, 0, 0},
        {"true", true, 1, 1, 1},
        {"-2147483648", true, -2147483648, -2147483648.0f, -2147483648.0},
        {"2147483648", true, 7, 7, 7},
        {"1e10", true, 7, 1e10f, 1e10},
        {"1e39", true, 7, 7, 1e39},
        {R"("5")", true, 7, 7, 7},
        {"null", false, 3, 3, 3},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.json);
        // Sets values that differ from the defaults true and 7 before each key is read on its own.
        read(R"({"b": false, "i": 3, "f": 3, "d": 3})");
        for (const std::string key : {"b", "i", "f", "d"})
            read("{\"" + key + "\": " + expected.json + "}");

        EXPECT_EQ(flag, expected.flag);
        EXPECT_EQ(whole, expected.whole);
        EXPECT_EQ(single, expected.single);
        EXPECT_DOUBLE_EQ(precise, expected.precise);
    }
}

TEST_F(PropertyJson, HoldsNumbersToWhatThePanelTakes)
{
    // The second range is the one that limits: 200 lies beyond 64 and is kept, 60000 becomes 256.
    const PropertyInt* const size = owner.addInt({"size"}, 128, {}, {32, 64}, {32, 256});
    const PropertyFloat* const zoom = owner.addFloat({"zoom"}, 2, {}, {1.15f, 2});
    const PropertyDouble* const limit = owner.addDouble({"limit"}, 0, {}, {-1, 1});
    const PropertyInt* const aspect = owner.addEnum(
        {"aspect"}, 5, {}, {{PropertyEnumItem::kHeading, "Wide"}, {5, "16:9"}, {7, "21:9"}});
    // With a heading as its sole item there is no choice to check against, so 3 is accepted
    // without a warning.
    const PropertyInt* const element =
        owner.addEnum({"element"}, 0, {}, {{PropertyEnumItem::kHeading, "None available"}});
    const PropertyInt* const free = owner.addInt({"free"}, 0);

    const struct {
        std::string json;
        int size;
        float zoom;
        double limit;
        int aspect;
        int element;
        bool logged;
    } cases[] = {
        {R"({"size": 200, "zoom": 1.5, "limit": -1, "aspect": 7, "element": 3})", 200, 1.5f, -1, 7,
         3, false},
        {R"({"size": 60000, "zoom": 2.5, "limit": 1e300})", 256, 2, 1, 5, 0, true},
        {R"({"size": -60000, "zoom": 0.01, "limit": -7})", 32, 1.15f, -1, 5, 0, true},
        {R"({"aspect": 6})", 128, 2, 0, 5, 0, true},
        {R"({"aspect": -2147483648})", 128, 2, 0, 5, 0, true},
        {R"({"free": -2147483648})", 128, 2, 0, 5, 0, false},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.json);
        // Without the reset, aspect would still be 7 from the first case when later ones expect 5.
        owner.resetAllProperties();
        testing::internal::CaptureStderr();
        read(expected.json);
        const std::string logged = testing::internal::GetCapturedStderr();

        EXPECT_EQ(size->getValue(), expected.size);
        EXPECT_EQ(zoom->getValue(), expected.zoom);
        EXPECT_EQ(limit->getValue(), expected.limit);
        EXPECT_EQ(aspect->getValue(), expected.aspect);
        EXPECT_EQ(element->getValue(), expected.element);
        EXPECT_EQ(!logged.empty(), expected.logged) << logged;
    }
    // Holds because the case for free comes last; the reset of a further case would set it back to
    // 0.
    EXPECT_EQ(free->getValue(), std::numeric_limits<int>::min());

    testing::internal::CaptureStderr();
    read(R"({"size": 60000})");
    // The word test is the type name that PlainOwner returns, not its display name.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kelm: test \"size\": 60000 is out of range, 256 is kept\n");
}

TEST_F(PropertyJson, ColoursAndTextsFallBackOnTheDefault)
{
    const PropertyColor* color = owner.addColor({"c"}, Color(1));
    const PropertyString* text = owner.addString({"s"}, SK_TEXT, "default");

    // Components that are absent or not numbers come from the default 1, not from the previous 9.
    // A fourth component is ignored, and values above 1 are not clamped.
    const std::pair<std::string, Color> cases[] = {
        {"[0.5]", {0.5f, 1, 1}},
        {"[2, 3, 4, 5]", {2, 3, 4}},
        {R"([0, "x", false])", {0, 1, 0}},
        {"0.5", {1, 1, 1}},
    };
    for (const auto& [json, expected] : cases) {
        read(R"({"c": [9, 9, 9], "s": "other"})");
        read("{\"c\": " + json + ", \"s\": " + json + "}");
        EXPECT_EQ(color->getValue(), expected) << json;
        EXPECT_EQ(text->getValue(), "default") << json;
    }
}

TEST_F(PropertyJson, ReadingAnObjectAnnouncesOneChange)
{
    const PropertyInt* first = owner.addInt({"twin"}, 0);
    const PropertyInt* second = owner.addInt({"twin"}, 0);
    owner.addCurve({"curve"});
    takeLog();

    // An array at the top level is not an object to read, so nothing is announced.
    read("[1]");
    EXPECT_EQ(takeLog(), Log{});

    // Both twin keys go to the first property of that name and the later one wins, which leaves
    // the second property at 0. The unknown key and the unusable curve add no announcement.
    read(R"({"version": 3, "twin": 1, "unknown": 5, "twin": 2, "curve": 4})");
    EXPECT_EQ(takeLog(), changeOf("null"));
    EXPECT_EQ(first->getValue(), 2);
    EXPECT_EQ(second->getValue(), 0);
    {
        const PropertyNotifyHold hold(owner);
        read("{}");
        EXPECT_EQ(takeLog(), Log{});
    }
    // Reading an object without a version did not overwrite the 3.
    EXPECT_EQ(owner.getLoadedVersion(), 3);
}

TEST_F(PropertyJson, CurvesComeBackFromTheObjectAndFromBase64)
{
    MultiCurveBezier edited;
    edited.getCurve(2)->insertPoint(0.3f, 0.6f, TUtils::Bezier::PointType::Automatic);
    edited.updateTangents();

    const TempFolder folder;
    ASSERT_OK(edited.saveToFile(folder.path("set.bcurve")));
    // Encodes the bytes of the saved file; the empty end keeps a newline out of the JSON string.
    const std::string base64 =
        runPython("import base64, sys; print(base64.b64encode(sys.stdin.buffer.read()).decode(), "
                  "end='')",
                  {}, folder.read("set.bcurve"));

    PropertyCurve* property = owner.addCurve({"curve"});
    property->setValue(edited);
    const MultiCurveBezier& loaded = property->getValue();

    // Both texts are built before the loop starts, so written() still sees the edited curves that
    // the first pass wipes.
    for (const std::string& json : {written(), R"({"curve": ")" + base64 + "\"}"}) {
        // Text that cannot be decoded resets the curves, so the mask 4, the bit of channel 2, must
        // come from the next read.
        read(R"({"curve": "not Base64"})");
        EXPECT_EQ(loaded.getModifiedChannelsMask(), 0u);

        read(json);
        EXPECT_EQ(loaded.getModifiedChannelsMask(), 4u) << json;
        EXPECT_TRUE(MultiCurveBezier::curvesEqual(loaded.getCurve(2), edited.getCurve(2))) << json;
    }
}

} // namespace
} // namespace kelm::test
