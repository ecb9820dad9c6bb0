// The canvas's edits of the points of one curve.
#pragma once

#include "utils/kelm2/kelm2_qt/src/curves/canvas/curve_scene.h"

namespace kelm {

/// In the editor the end points move freely and have outer handles.
constexpr TUtils::Bezier::EditFlags kEditorFlags{.moveEnds = true, .ends = true};

// These act on the selected points, and answer whether they changed any.

bool setSelectedPointsType(BezierFunction& curve, PointType type);
bool resetSelectedTangents(BezierFunction& curve);

/// An end point stays, and is only deselected.
bool deleteSelectedPoints(BezierFunction& curve);

void selectAllPoints(BezierFunction& curve, bool withEnds);

/// A point that is selected by one of its handles becomes selected as a whole.
void releaseHandles(BezierFunction& curve);

/// Adds an automatic point and returns its index. Beyond the curve's domain the nearer end point
/// moves out to `place` instead.
int addPoint(BezierFunction& curve, Vector2d place);

/// What lies under `pointer`: sets the pick, the hovered channel and the marker.
void findHovered(CurveScene& scene, Vector2d pointer);

/// The shown curves with a margin.
Box2d getFittingRange(const CurveScene& scene);

/// The present range, widened on each side where a selected point is near the edge or beyond.
Box2d getRangeAroundSelection(const CurveScene& scene);

} // namespace kelm
