/*
 * Reads curve sets from JSON text and writes them back, checking the exact text, the error and the
 * state left behind. `curveOf` and `setWith` assemble the input from small pieces and `read` hands
 * it to the serializer. A table of faulty inputs then shows how far reading got, using the mask of
 * modified channels as the trace.
 */
#include "kelm2/properties/curves/bezier_json_serializer.h"

#include "tests/kelm2/properties/json_text.h"
#include "tests/support/error_assertions.h"

namespace kelm::test {
namespace {

using namespace TUtils::Bezier;

// This corner lies at x = 2 and the broken point below at x = -1. Passing the corner first gives a
// file whose points are out of order.
const std::string kCorner = R"({"point_type":0,"point_center":[2.0,0.5]})";
const std::string kBroken = R"({"point_type":1,"point_center":[-1.0,0.25],)"
                            R"("left_vector":[-0.5,1.0],"right_vector":[4.0,0.0]})";

std::string curveOf(const std::string& first, const std::string& second)
{
    return R"({"points":[)" + first + "," + second + "]}";
}

std::string setWith(const std::string& channel, const std::string& curve)
{
    return R"({"version":1,")" + channel + "\":" + curve + "}";
}

// Reading does without an allocator, which writing needs.
ErrorChain read(MultiCurveBezier& target, const std::string& text)
{
    return BezierJsonSerializer().serializeFromJson(target, parseJson(text));
}

TEST(BezierJson, ChannelsComeBackSortedAndOtherwiseAsTheyWere)
{
    int channel = 0;
    for (const char* name : {"Master", "红", "绿", "蓝"}) {
        MultiCurveBezier curves;
        ASSERT_OK(read(curves, setWith(name, curveOf(kCorner, kBroken))));
        EXPECT_EQ(curves.getModifiedChannelsMask(), 1u << channel);
        // With no y range in the text the curve gets limits of 1e20 either way, while x runs from
        // its lowest to its highest point. The channel moves on here, so the mask has to be
        // checked before.
        EXPECT_EQ(curves.getCurve(channel++)->getRange(), (Box2d{{-1, -1e20f}, {2, 1e20f}}));

        JsonDocument document;
        ASSERT_OK(BezierJsonSerializer(&document.GetAllocator()).serializeAsJson(document, curves));
        // Just the channel that was modified is written, with its points now in ascending x and no
        // y range.
        EXPECT_EQ(jsonText(document), setWith(name, curveOf(kBroken, kCorner)));
    }
}

TEST(BezierJson, WritingNeedsAnAllocator)
{
    JsonValue value;
    EXPECT_STREQ(BezierJsonSerializer().serializeAsJson(value, MultiCurveBezier()).message(),
                 "A valid allocator is required");
    // The refusal comes before anything is put into the value.
    EXPECT_TRUE(value.IsNull());
}

TEST(BezierJson, FaultsAreReportedAndWhatIsLeftIsKept)
{
    // Channel 3 is edited before each read. Its bit 8 survives if the header is refused; once the
    // version is accepted the old edit is gone, leaving 0, or 2 when channel 1 was at least partly
    // read.
    constexpr std::uint32_t kUntouched = 0b1000;
    const auto withPoint = [](const char* point) { return setWith("红", curveOf(point, kCorner)); };
    const auto withYRange = [](const char* range) {
        const std::string origin = R"({"point_type":0,"point_center":[0.0,0.0]})";
        return setWith("红",
                       R"({"points":[)" + origin + "," + kCorner + R"(],"y_range":)" + range + "}");
    };

    // Numbers without a decimal point are refused in points and ranges alike: [0,1] would hold
    // both points. 1e39 is more than a float can hold, and point type 2 lacks the handles it
    // needs. The version "1" is a string and is reported as 0.
    const struct {
        std::string json;
        int code;
        const char* message;
        std::uint32_t modified;
    } cases[] = {
        {"[]", 1, "Expected json object", kUntouched},
        {"{}", 3, "Missing version property", kUntouched},
        {R"({"version":2})", 3, "Invalid version property (2)", kUntouched},
        {R"({"version":"1"})", 3, "Invalid version property (0)", kUntouched},
        {setWith("红", "5"), 1, "Expected json object for BezierFunction conversion", 0},
        {setWith("红", R"({"points":[{}]})"), 2, "Missing or invalid curve points data", 0},
        {withPoint("{}"), 2, "Invalid value for BezierPoint conversion", 2},
        {withPoint(R"({"point_type":0,"point_center":[0,1]})"), 2,
         "Invalid value for Vector2d conversion", 2},
        {withPoint(R"({"point_type":0,"point_center":[0.5,1e39]})"), 2,
         "Invalid value for Vector2d conversion", 2},
        {withPoint(R"({"point_type":2,"point_center":[0.0,0.0]})"), 2,
         "Invalid value for Vector2d conversion", 2},
        {withYRange("[0.75,0.25]"), 2, "Invalid value for the curve's y range", 2},
        {withYRange("[0,1]"), 2, "Invalid value for the curve's y range", 2},
        {withYRange("0.5"), 2, "Invalid value for the curve's y range", 2},
    };
    for (const auto& [json, code, message, modified] : cases) {
        MultiCurveBezier curves;
        curves.getCurve(3)->movePoint(1, 1, 0.5f);

        const ErrorChain error = read(curves, json);
        EXPECT_EQ(error.code(), code) << json;
        EXPECT_STREQ(error.message(), message) << json;
        EXPECT_EQ(curves.getModifiedChannelsMask(), modified) << json;
        // A faulty point or y range leaves channel 1 starting at the origin and without y limits,
        // not with half of what was read.
        EXPECT_EQ(curves.getCurve(1)->getPoint(0).centre, Vector2d{}) << json;
        EXPECT_EQ(curves.getCurve(1)->getRange().max.y, kUnbounded) << json;
    }
}

} // namespace
} // namespace kelm::test
