// What the curve canvas edits and shows.
#pragma once

#include "kelm2/properties/curves/multi_curve_bezier.h"
#include "utils/kelm2/kelm2_qt/src/curves/canvas/curve_view.h"

namespace kelm {

using TUtils::Bezier::BezierFunction;
using TUtils::Bezier::BezierPoint;
using TUtils::Bezier::PointSelection;
using TUtils::Bezier::PointType;

/// The point, or the handle of it, that lies under the pointer or is being dragged.
struct CurvePick {
    int channel = 0;
    int index = 0;
    PointSelection part = PointSelection::Centre;

    bool operator==(const CurvePick&) const = default;
};

struct CurveScene {
    BezierFunction& curve(int channel) { return *curves.getCurve(channel); }
    const BezierFunction& curve(int channel) const { return *curves.getCurve(channel); }
    const BezierPoint& pickedPoint() const { return curve(pick->channel).getPoint(pick->index); }

    /// The edited channels, in ascending order.
    std::vector<int> shownChannels() const
    {
        std::vector<int> channels;
        for (int channel = 0; channel < MultiCurveBezier::kChannelCount; ++channel) {
            if (channelMask & 1 << channel)
                channels.push_back(channel);
        }
        return channels;
    }

    MultiCurveBezier curves;
    int channelMask = 0; ///< Bit n is channel n.
    CurveView view;

    /// Cleared whenever points are replaced, added or removed.
    std::optional<CurvePick> pick;

    std::optional<int> hoveredChannel;
    std::optional<Vector2d> marker;  ///< The place on a curve where a new point would go.
    std::optional<QRect> rubberBand; ///< From the fixed corner to the moving one.
    bool movingPoints = false;
};

} // namespace kelm
