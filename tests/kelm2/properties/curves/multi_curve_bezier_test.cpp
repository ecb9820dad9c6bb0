/*
 * Checks how a set of four Bezier curves reports edits, copies itself and places automatic
 * handles, and how the natural spline does its sums. The tests edit curves through the pointers
 * from getCurve, so the set has to notice changes made behind its back. The handle tests call
 * updateTangents after their edits and before they read any handle.
 */
#include "kelm2/properties/curves/multi_curve_bezier.h"

#include <gtest/gtest.h>

namespace kelm::test {
namespace {

using namespace TUtils::Bezier;

TEST(MultiCurveBezier, EditedOrSelectedChannelsCountAsModified)
{
    MultiCurveBezier curves;
    EXPECT_TRUE(curves.isChannelDefault(MultiCurveBezier::kAllChannels));

    // A mere selection makes channel 0 count as modified, while the hit tolerance on channel 1
    // does not, so bits 0 and 3 give 0b1001.
    curves.getCurve(0)->setSelection(0, PointSelection::Centre);
    curves.getCurve(1)->setHitTolerance(0.3f);
    curves.getCurve(3)->movePoint(1, 1, 0.5f);
    EXPECT_EQ(curves.getModifiedChannelsMask(), 0b1001u);

    curves.resetChannel(3);
    EXPECT_EQ(curves.getModifiedChannelsMask(), 0b0001u);
    EXPECT_FALSE(curves.isChannelDefault(MultiCurveBezier::kAllChannels));
}

TEST(MultiCurveBezier, CopiesAreDeepAndAlwaysHaveFourChannels)
{
    MultiCurveBezier source;
    source.getCurve(2)->movePoint(1, 1, 0.5f);
    source.setActiveCurve(2);
    // Removing 3 and then 0 shifts the edited curve from index 2 to 1, and the active index with
    // it.
    source.removeCurve(3);
    source.removeCurve(0);
    source.setUiState(SharedArray<std::uint8_t>(3));
    source.getHistogram(1).peak = 9;

    MultiCurveBezier copy;
    // Taken before the copy to show that copyFrom fills the existing curves: this pointer still
    // has index 1 afterwards.
    const BezierFunction* red = copy.getCurve(1);
    copy.copyFrom(source);
    source.resetChannel(MultiCurveBezier::kAllChannels);

    EXPECT_EQ(copy.getCurveCount(), 4);
    EXPECT_EQ(copy.getModifiedChannelsMask(), 0b0010u);
    EXPECT_EQ(copy.getActiveCurve(), 1);
    EXPECT_EQ(copy.getChannelIndex(red), 1);
    // A curve of another set gives 4, one past the last channel index.
    EXPECT_EQ(copy.getChannelIndex(source.getCurve(1)), 4);
    EXPECT_EQ(copy.getUiState().data(), source.getUiState().data());
    EXPECT_EQ(copy.getHistogram(1).peak, 0);

    copy.copyHistograms(source);
    EXPECT_EQ(copy.getHistogram(1).peak, 9);
    EXPECT_EQ(copy.getHistogram(1).buckets, source.getHistogram(1).buckets);
}

TEST(MultiCurveBezier, AutomaticHandlesFollowTheSplineAndReachAThird)
{
    MultiCurveBezier curves;
    BezierFunction& curve = *curves.getCurve(0);
    curve.insertPoint(0.5f, 0.5f, PointType::Automatic);
    curve.setSelection(2, PointSelection::Centre);
    curves.updateTangents(&curve);

    // Midway between its ends a three-knot spline has the slope of their chord.
    const BezierPoint& point = curve.getPoint(1);
    // Handles are offsets from their centre, hence the minus for the left one. A third of a
    // segment 0.5 wide is 1 / 6.
    for (const Vector2d handle : {-point.left, point.right, curve.getPoint(0).right}) {
        EXPECT_NEAR(handle.x, 1 / 6.0f, 1e-6f);
        EXPECT_NEAR(handle.y, 1 / 6.0f, 1e-6f);
    }
    EXPECT_NEAR(curve.getPoint(2).left.x, -0.2828427f, 1e-6f) << "selected, so left alone";
}

TEST(MultiCurveBezier, AutomaticHandlesStayWithinTheHeightsOfTheirNeighbours)
{
    // The spline through (0, 0), (0.5, 0.9) and (1, 1) has the slope 1 in the middle, which would
    // take the right handle to 0.9 + 1 / 6; the slope 0.6 takes it to 1.
    MultiCurveBezier curves;
    BezierFunction& bend = *curves.getCurve(0);
    bend.insertPoint(0.5f, 0.9f, PointType::Automatic);
    curves.updateTangents(&bend);
    EXPECT_NEAR(bend.getPoint(1).right.x, 1 / 6.0f, 1e-6f);
    EXPECT_NEAR(bend.getPoint(1).right.y, 0.1f, 1e-6f);
    // The left handle takes the same slope, -0.6 / 6 = -0.1, so the two stay in line.
    EXPECT_NEAR(bend.getPoint(1).left.y, -0.1f, 1e-6f);

    // A point dragged beside the end.
    BezierFunction& squeezed = *curves.getCurve(1);
    squeezed.insertPoint(0.3f, 0.2f, PointType::Automatic);
    squeezed.insertPoint(0.6f, 0.5f, PointType::Automatic);
    squeezed.movePoint(2, 0.999f, 0.5f);
    curves.updateTangents(&squeezed);
    ASSERT_NEAR(squeezed.getPoint(2).centre.x, 0.999f, 1e-6f);
    // Steps of 0.0001 put about ten samples into the last segment, which is only 0.001 wide.
    for (int i = 0; i <= 10000; ++i) {
        const float y = squeezed.evaluate(i / 10000.0f);
        ASSERT_GE(y, 0) << i;
        ASSERT_LE(y, 1) << i;
    }
}

TEST(CurveSpline, IsTheNaturalSplineThroughItsKnots)
{
    // By hand: the second derivatives are 0, -4, 4 and 0.
    const CurveSpline spline({{0, 0}, {1, 1}, {2, 0}, {3, 1}});
    EXPECT_NEAR(spline.valueAt(0.5f), 0.75f, 1e-6f);
    EXPECT_NEAR(spline.valueAt(2.5f), 0.25f, 1e-6f);
    EXPECT_NEAR(spline.slopeAt(0), 5 / 3.0f, 1e-6f);
    // The slope 5 / 3 at 0 changes by the mean second derivative, -2, over a width of 1.
    EXPECT_NEAR(spline.slopeAt(1), -1 / 3.0f, 1e-6f);
    EXPECT_NEAR(spline.slopeAt(3), 5 / 3.0f, 1e-6f);
}

TEST(CurveSpline, SegmentsWithoutWidthAreFlat)
{
    const CurveSpline spline({{0, 0}, {0, 1}, {0, 2}, {1, 3}});
    EXPECT_EQ(spline.slopeAt(0), 0);
    EXPECT_NEAR(spline.valueAt(1), 3, 1e-6f);
    // A handle without length has no direction to scale along; the exact comparison would also
    // catch a NaN.
    EXPECT_EQ(rescaleHandle({}, 0.5f), Vector2d{});
}

} // namespace
} // namespace kelm::test
