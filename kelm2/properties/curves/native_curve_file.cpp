// The native form of curves and curve sets, ".bcurve": little-endian records.
#include "kelm2/properties/curves/bezier_base_control.h"

#include "foundation/streams/stream.h"
#include "kelm2/properties/curves/read_or_rewind.h"

#include <cmath>
#include <optional>
#include <utility>

namespace TUtils::Bezier {

namespace {

// The readers accept this number alone, so a record of any other version is refused.
constexpr std::int32_t kVersion = 0x10000;

struct SetHeader {
    std::int32_t magic = 0;
    std::int32_t version = 0;
    std::int32_t curveCount = 0;
};

/// Followed by its points.
struct CurveHeader {
    std::int32_t magic = 0;
    std::int32_t version = 0;
    float sampleStep = 0;
    Box2d range;
    float hitTolerance = 0;
    Vector2d hitScale;
    std::int32_t pointCount = 0;
};

// The structs go to the stream as whole values, so their sizes and field order are the format. A
// set of one curve with two points takes 12 + 44 + 2 * 32 = 120 bytes.
static_assert(sizeof(SetHeader) == 12 && sizeof(CurveHeader) == 44 && sizeof(BezierPoint) == 32);

bool isUsable(const CurveHeader& header)
{
    const auto [min, max] = header.range;
    const bool finite = std::isfinite(header.sampleStep) && std::isfinite(header.hitTolerance) &&
                        min.isFinite() && max.isFinite() && header.hitScale.isFinite();

    // A range without extent passes, and so does a sample step of zero or less, which
    // SampleTable::validate answers by leaving the table invalid.
    return header.magic == kelm::BEZIER_CURVE_MAGIC && header.version == kVersion && finite &&
           min.x <= max.x && min.y <= max.y && header.pointCount >= 2;
}

bool isFinite(const BezierPoint& point)
{
    return point.centre.isFinite() && point.left.isFinite() && point.right.isFinite();
}

std::optional<BezierFunction> readCurve(PStream& stream)
{
    CurveHeader header;
    if (stream.ReadValue(header) || !isUsable(header))
        return std::nullopt;

    // The list grows with what the stream delivers, whatever the count claims.
    std::vector<BezierPoint> points;
    while (std::ssize(points) < header.pointCount) {
        BezierPoint point;
        // Finiteness is checked before the order, because a NaN compares false with everything and
        // would pass the test below.
        if (stream.ReadValue(point) || !isFinite(point))
            return std::nullopt;
        // Equal x is allowed: 0, 0.5, 0.5, 1 loads, while 0, 0.5, 0.4 is refused.
        if (!points.empty() && point.centre.x < points.back().centre.x)
            return std::nullopt;
        points.push_back(point);
    }

    BezierFunction curve(std::move(points), header.range, header.sampleStep);
    curve.setHitTolerance(header.hitTolerance);
    curve.setHitScale(header.hitScale);
    return curve;
}

std::optional<std::vector<BezierFunction>> readSet(PStream& stream)
{
    SetHeader header;
    if (stream.ReadValue(header) || header.magic != kelm::BEZIER_SET_MAGIC ||
        header.version != kVersion || header.curveCount < 0)
        return std::nullopt;

    std::vector<BezierFunction> curves;
    while (std::ssize(curves) < header.curveCount) {
        // One refused curve refuses the whole set, while a count of 0 gives an empty one.
        auto curve = readCurve(stream);
        if (!curve)
            return std::nullopt;
        curves.push_back(std::move(*curve));
    }
    return curves;
}

} // namespace

ErrorChain BezierFunction::write(PStream& stream) const
{
    const CurveHeader header{.magic = kelm::BEZIER_CURVE_MAGIC,
                             .version = kVersion,
                             .sampleStep = getSampleStep(),
                             .range = range,
                             .hitTolerance = hitTolerance,
                             .hitScale = hitScale,
                             .pointCount = getPointCount()};

    // Writing stops at the first error, which may leave an incomplete record in the stream.
    if (auto error = stream.WriteValue(header))
        return error;
    for (const BezierPoint& point : points) {
        if (auto error = stream.WriteValue(point))
            return error;
    }
    return {};
}

bool BezierFunction::read(PStream& stream)
{
    // The curve is built aside and taken over only when complete, so a refused record leaves this
    // one as it was.
    auto curve = readOrRewind(stream, readCurve);
    if (!curve)
        return false;

    *this = std::move(*curve);
    return true;
}

ErrorChain BezierBaseControl::writeNative(PStream& stream) const
{
    // Held throughout, so that the count in the header matches the curves that follow.
    const std::scoped_lock guard(lock);
    if (auto error =
            stream.WriteValue(SetHeader{kelm::BEZIER_SET_MAGIC, kVersion, getCurveCount()}))
        return error;
    for (const auto& curve : curves) {
        if (auto error = curve->write(stream))
            return error;
    }
    return {};
}

bool BezierBaseControl::readNative(PStream& stream)
{
    // readSet goes through readCurve, not BezierFunction::read, so a refusal in the third curve
    // takes the stream back to the set's header in one step.
    auto loaded = readOrRewind(stream, readSet);
    if (!loaded)
        return false;

    replaceCurves(std::move(*loaded));
    return true;
}

} // namespace TUtils::Bezier
