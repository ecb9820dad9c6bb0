// The JSON form of a curve set.
#pragma once

#include "foundation/json/json_fwd.h"
#include "foundation/vocabulary.h"
#include "kelm2/properties/curves/multi_curve_bezier.h"

namespace kelm {

/// Made for one conversion. A part that cannot be read is replaced and its error recorded, and the
/// conversion goes on.
class BezierJsonSerializer {
public:
    /// Only writing needs the document's allocator.
    explicit BezierJsonSerializer(JsonAllocator* allocator = nullptr) : allocator(allocator) {}

    /// Makes `out` an object of "version" and a member for each channel that is not default.
    ErrorChain serializeAsJson(JsonValue& out, const MultiCurveBezier& curves) const;

    /// `target` stays as it was unless `value` is an object of the right version; from there on
    /// it takes what could be read, even when an error is answered.
    ErrorChain serializeFromJson(MultiCurveBezier& target, const JsonValue& value);

    /// On failure: the default curve, a point of zeros, and (0, 0).
    TUtils::Bezier::BezierFunction toBezierFunction(const JsonValue& value);
    TUtils::Bezier::BezierPoint toBezierPoint(const JsonValue& value);
    TUtils::Bezier::Vector2d toVector2d(const JsonValue& value);

    const ErrorChain& getError() const { return error; }

private:
    TUtils::Bezier::Vector2d readVector(const JsonValue& point, const char* key);
    void readYRange(const JsonValue& value, TUtils::Bezier::Box2d& range);

    JsonAllocator* allocator;
    ErrorChain error;
};

} // namespace kelm
