// Puts a curve through edits that no careful user would make.
#pragma once

#include "kelm2/properties/curves/bezier_function.h"

#include <random>

namespace kelm::test {

/// One edit at a place in the unit square. Places lie on a coarse grid half of the time, so that
/// points and handles come to coincide.
inline void editAtRandom(TUtils::Bezier::BezierFunction& curve, std::mt19937& random)
{
    using namespace TUtils::Bezier;

    const auto below = [&](int limit) { return static_cast<int>(random() % limit); };
    const auto coordinate = [&] { return below(2) ? below(9) / 8.0f : below(10001) / 10000.0f; };

    const EditFlags flags{.keepRatio = below(2) == 0,
                          .local = true,
                          .moveEnds = below(4) == 0,
                          .ends = below(2) == 0};
    const int index = below(curve.getPointCount());
    const auto type = static_cast<PointType>(below(static_cast<int>(PointType::Count)));
    const float x = coordinate();
    const float y = coordinate();

    switch (below(9)) {
    case 0:
    case 1:
        curve.insertPoint(x, y, type, flags);
        break;
    case 2:
        curve.removePoint(index, flags);
        break;
    case 3:
        curve.setPointType(index, type, flags);
        break;
    case 4:
        curve.movePoint(index, x, y, flags);
        break;
    case 5:
        curve.setLeftHandle(index, x, y, flags);
        break;
    case 6:
        curve.setRightHandle(index, x, y, flags);
        break;
    case 7:
        curve.setSelection(index, static_cast<PointSelection>(below(4)));
        curve.moveSelection((x - 0.5f) / 8, (y - 0.5f) / 8, flags);
        break;
    default:
        curve.setSelectionPosition(x, y, flags);
        curve.clearSelection();
    }
}

} // namespace kelm::test
