/*
 * Turns a curve set into a JSON object and back. Writing descends from set to curve to point to
 * vector through free functions that report no errors. Reading descends the same way through
 * member functions, which put a replacement in place of a bad part and record the failure in
 * `error`. A later failure overwrites an earlier one, and nothing here resets the field, so a
 * second read could answer the error of the first. The result is gathered in a separate set and
 * copied to the target at the end.
 */
#include "kelm2/properties/curves/bezier_json_serializer.h"

#include "foundation/json/json.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace kelm {

using TUtils::Bezier::BezierFunction;
using TUtils::Bezier::BezierPoint;
using TUtils::Bezier::Box2d;
using TUtils::Bezier::kUnbounded;
using TUtils::Bezier::PointType;
using TUtils::Bezier::Vector2d;

namespace {

// Written to each document and compared for equality on reading, so raising it makes documents of
// the earlier number unreadable.
constexpr int kVersion = 1;

// Writer and reader share these names; changing one cuts off the documents already stored under
// it.
constexpr const char* kVersionKey = "version";
constexpr const char* kPointsKey = "points";
constexpr const char* kTypeKey = "point_type";
constexpr const char* kCentreKey = "point_center";
constexpr const char* kLeftKey = "left_vector";
constexpr const char* kRightKey = "right_vector";
constexpr const char* kYRangeKey = "y_range";

constexpr int kNoAllocator = 0;
constexpr int kNoObject = 1;
constexpr int kInvalidValue = 2;
constexpr int kInvalidVersion = 3;

JsonValue writeVector(Vector2d vector, JsonAllocator& allocator)
{
    // The JSON writer would stop at a number that is not finite.
    JsonValue array(rapidjson::kArrayType);
    // The loop variable is a double so that a whole coordinate such as 1 is stored as 1.0. Stored
    // as an integer, it would be refused by `readCoordinate`.
    for (const double coordinate : {vector.x, vector.y})
        array.PushBack(std::isfinite(coordinate) ? coordinate : 0.0, allocator);
    return array;
}

JsonValue writePoint(const BezierPoint& point, JsonAllocator& allocator)
{
    JsonValue object(rapidjson::kObjectType);
    json::addMember(object, kTypeKey, static_cast<unsigned>(point.type), allocator);
    json::addMember(object, kCentreKey, writeVector(point.centre, allocator), allocator);
    // A corner has two members and any other point four, the only counts that `toBezierPoint`
    // accepts. Handles still held by a corner are lost here.
    if (!point.isCorner()) {
        json::addMember(object, kLeftKey, writeVector(point.left, allocator), allocator);
        json::addMember(object, kRightKey, writeVector(point.right, allocator), allocator);
    }
    return object;
}

JsonValue writeCurve(const BezierFunction& curve, JsonAllocator& allocator)
{
    JsonValue points(rapidjson::kArrayType);
    for (const BezierPoint& point : curve.getPoints())
        points.PushBack(writePoint(point, allocator), allocator);

    JsonValue object(rapidjson::kObjectType);
    json::addMember(object, kPointsKey, std::move(points), allocator);

    // A curve read from an ACV file stops at its lowest and highest point, and would otherwise
    // run on past them once read back.
    const Box2d& range = curve.getRange();
    // One bounded side is enough to write both. A curve with only a lower limit of 0 stores 0 and
    // 1e20, and the second reads back as unbounded. The x range is not stored, since reading takes
    // it from the first and last point.
    if (range.min.y > -kUnbounded || range.max.y < kUnbounded)
        json::addMember(object, kYRangeKey, writeVector({range.min.y, range.max.y}, allocator),
                        allocator);
    return object;
}

/// A number written as an integer is no coordinate.
std::optional<float> readCoordinate(const JsonValue& value)
{
    return value.IsDouble() ? json::toFloat(value) : std::nullopt;
}

} // namespace

ErrorChain BezierJsonSerializer::serializeAsJson(JsonValue& out,
                                                 const MultiCurveBezier& curves) const
{
    // Checked before `out` is touched, so this failure leaves it as it was.
    if (!allocator)
        return makeError("kelm::BezierJsonSerializer::serializeAsJson", kNoAllocator,
                         "A valid allocator is required");

    out.SetObject();
    json::addMember(out, kVersionKey, kVersion, *allocator);

    // Held until the function returns, so that all channels are written under one lock.
    const auto guard = curves.lockCurves();
    for (int channel = 0; channel < MultiCurveBezier::kChannelCount; ++channel) {
        const BezierFunction* curve = curves.getCurve(channel);
        // A channel left out here keeps, on reading, the curve that a newly made set has for it.
        if (curve && !curves.isChannelDefault(channel))
            json::addMember(out, MultiCurveBezier::getChannelName(channel),
                            writeCurve(*curve, *allocator), *allocator);
    }
    return {};
}

ErrorChain BezierJsonSerializer::serializeFromJson(MultiCurveBezier& target, const JsonValue& value)
{
    constexpr const char* kWhere = "kelm::BezierJsonSerializer::serializeFromJson";
    if (!value.IsObject())
        return makeError(kWhere, kNoObject, "Expected json object");

    const JsonValue* version = json::findMember(value, kVersionKey);
    if (!version)
        return makeError(kWhere, kInvalidVersion, "Missing version property");
    // An empty optional differs from any number, so a version that cannot be read as an integer is
    // refused here too, and the message shows it as 0.
    if (json::toInt(*version) != kVersion)
        return makeError(kWhere, kInvalidVersion, "Invalid version property (%u)",
                         version->IsUint() ? version->GetUint()
                                           : unsigned(json::toInt(*version).value_or(0)));

    // Starts as a new set, so channels that `value` does not name replace those of `target`
    // instead of leaving them alone.
    MultiCurveBezier loaded;
    for (int channel = 0; channel < MultiCurveBezier::kChannelCount; ++channel) {
        if (const auto* curve = json::findMember(value, MultiCurveBezier::getChannelName(channel)))
            *loaded.getCurve(channel) = toBezierFunction(*curve);
    }

    target.copyFrom(loaded);
    // Empty when each part could be read; otherwise the last failure, with the target already
    // changed.
    return error;
}

BezierFunction BezierJsonSerializer::toBezierFunction(const JsonValue& value)
{
    constexpr const char* kWhere = "kelm::BezierJsonSerializer::toBezierFunction";
    if (!value.IsObject()) {
        error = makeError(kWhere, kNoObject, "Expected json object for BezierFunction conversion");
        return {};
    }

    const auto elements = json::getElements(value, kPointsKey);
    // A segment needs two points, so a shorter list gives the default curve.
    if (elements.size() < 2) {
        error = makeError(kWhere, kInvalidValue, "Missing or invalid curve points data");
        return {};
    }

    std::vector<BezierPoint> points;
    // A bad element still adds a point of zeros, so the count holds. Centres at x = 0.5,
    // unreadable and 1 end up as 0, 0.5 and 1 after the sort, and the x range then starts at 0.
    for (const JsonValue& element : elements)
        points.push_back(toBezierPoint(element));
    // `evaluate` needs ascending x, and the range below takes its x limits from the front and
    // back, so the sort must come first. Being stable, it keeps the stored order of points with
    // equal x, which decides the segments they join.
    std::ranges::stable_sort(points, {}, [](const BezierPoint& point) { return point.centre.x; });

    Box2d range{{points.front().centre.x, -kUnbounded}, {points.back().centre.x, kUnbounded}};
    if (const JsonValue* bounds = json::findMember(value, kYRangeKey))
        readYRange(*bounds, range);
    return {std::move(points), range};
}

/// Keeps the range unbounded in y when `value` holds no lower and upper bound.
void BezierJsonSerializer::readYRange(const JsonValue& value, Box2d& range)
{
    if (const auto elements = json::toElements(value); elements.size() == 2) {
        const auto low = readCoordinate(elements[0]);
        const auto high = readCoordinate(elements[1]);
        // Both bounds are checked before either is assigned, so a bad pair cannot leave the range
        // half changed. Equal bounds pass, while 1.0 and 0.0 are refused.
        if (low && high && *low <= *high) {
            range.min.y = *low;
            range.max.y = *high;
            return;
        }
    }

    error = makeError("kelm::BezierJsonSerializer::readYRange", kInvalidValue,
                      "Invalid value for the curve's y range");
}

BezierPoint BezierJsonSerializer::toBezierPoint(const JsonValue& value)
{
    // The count is not matched to the type: a corner with four members has its handles ignored,
    // and another type with two gets zero handles and an error from `readVector`.
    if (!value.IsObject() || (value.MemberCount() != 2 && value.MemberCount() != 4)) {
        error = makeError("kelm::BezierJsonSerializer::toBezierPoint", kInvalidValue,
                          "Invalid value for BezierPoint conversion");
        return {};
    }

    BezierPoint point;
    point.type = static_cast<PointType>(json::getInt(value, kTypeKey).value_or(0));
    point.centre = readVector(value, kCentreKey);
    if (!point.isCorner()) {
        point.left = readVector(value, kLeftKey);
        point.right = readVector(value, kRightKey);
    }
    return point;
}

Vector2d BezierJsonSerializer::readVector(const JsonValue& point, const char* key)
{
    const JsonValue* vector = json::findMember(point, key);
    // A missing key is passed on as a JSON null, so that `toVector2d` alone records the error.
    return vector ? toVector2d(*vector) : toVector2d(JsonValue());
}

Vector2d BezierJsonSerializer::toVector2d(const JsonValue& value)
{
    if (const auto elements = json::toElements(value); elements.size() == 2) {
        const auto x = readCoordinate(elements[0]);
        const auto y = readCoordinate(elements[1]);
        // One bad coordinate discards the pair: [0, 0.5] gives (0, 0) with an error, because its
        // first number is an integer.
        if (x && y)
            return {*x, *y};
    }

    error = makeError("kelm::BezierJsonSerializer::toVector2d", kInvalidValue,
                      "Invalid value for Vector2d conversion");
    return {};
}

} // namespace kelm
