/*
 * Exercises a curve made of points with handles: evaluating it, directly and through a table of
 * samples, and editing it without breaking its order or range. Small curves come from `polyline`,
 * whose points are then given handles and types by hand so that the expected values can be worked
 * out on paper. One test instead applies long runs of random edits and checks after each that the
 * points are still ordered and that the table agrees with the curve. The last tests cover what an
 * editor needs: limits on moving points and handles, selection and hit tests.
 */
#include "kelm2/properties/curves/bezier_function.h"

#include "kelm2/properties/curves/multi_curve_bezier.h"
#include "tests/kelm2/properties/curves/random_edits.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>

namespace kelm::test {
namespace {

using namespace TUtils::Bezier;

constexpr float kNear = 1e-5f;

// The centres must come in ascending x and there must be at least one, since the first and last
// set the x range. The y range is a fixed -10 to 10, which later tests run into on purpose.
BezierFunction polyline(std::initializer_list<Vector2d> centres)
{
    std::vector<BezierPoint> points;
    for (const Vector2d centre : centres)
        points.push_back({.centre = centre});
    return {points, {{centres.begin()->x, -10}, {points.back().centre.x, 10}}};
}

testing::AssertionResult isNear(Vector2d actual, Vector2d expected)
{
    // A NaN in either vector makes the comparison false, so it counts as a failure.
    if ((actual - expected).length() < kNear)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "it is (" << actual.x << ", " << actual.y << ")";
}

TEST(BezierFunction, DefaultCurveIsTheIdentityAndFlatBeyondItsEnds)
{
    const BezierFunction curve;
    for (const float x : {0.0f, 0.001f, 0.3f, 0.5f, 0.999f, 1.0f})
        EXPECT_NEAR(curve.evaluate(x), x, kNear);

    EXPECT_EQ(curve.evaluate(-2), 0);
    EXPECT_EQ(curve.evaluate(2), 1);
    // Infinity and NaN come back as they are, while a finite input beyond the ends gets the y of
    // the nearest end.
    EXPECT_EQ(curve.evaluate(INFINITY), INFINITY);
    EXPECT_TRUE(std::isnan(curve.evaluate(NAN)));
    // The handle is 0.4 long and lies on the diagonal, so it does not bend the curve away from the
    // identity. The side facing outwards has no handle.
    EXPECT_TRUE(isNear(curve.getPoint(0).right, {0.2828427f, 0.2828427f}));
    EXPECT_EQ(curve.getPoint(0).left, Vector2d{});
}

TEST(BezierFunction, FollowsHandlesInsideAndBeyondItsRange)
{
    // With handles a third wide, x = t and y = 3 t^2 - 2 t^3.
    BezierFunction curve = polyline({{0, 0}, {1, 1}});
    curve.editPoint(0) = {{0, 0}, {-0.1f, -0.2f}, {1 / 3.0f, 0}, {}, PointType::Broken};
    curve.editPoint(1) = {{1, 1}, {-1 / 3.0f, 0}, {0.5f, 0.25f}, {}, PointType::Broken};

    // 3 * 0.0625 - 2 * 0.015625 = 0.15625.
    EXPECT_NEAR(curve.evaluate(0.25f), 0.15625f, kNear);
    // Outside its points the curve goes on straight along the outer handle. On the left the slope
    // is -0.2 / -0.1 = 2, so one unit out gives -2; on the right it is 0.5, so two units past (1,
    // 1) give 2.
    EXPECT_NEAR(curve.evaluate(-1), -2, kNear);
    EXPECT_NEAR(curve.evaluate(3), 2, kNear);
    EXPECT_EQ(curve.evaluate(-100), -10) << "clamped to the y range";

    // As corners the points ignore their handles: the segment becomes a straight line and the
    // curve is flat beyond its ends.
    curve.setPointType(0, PointType::Corner);
    curve.setPointType(1, PointType::Corner);
    EXPECT_NEAR(curve.evaluate(0.25f), 0.25f, kNear);
    EXPECT_EQ(curve.evaluate(-1), 0);
}

TEST(BezierFunction, PointsAtTheLimitsOfAFloatGiveNoNaN)
{
    // Centre plus handle, such as 1e38 + 3e38, is more than a float can hold. An infinity met by
    // another infinity or by a factor of 0 would turn into NaN.
    BezierFunction curve({{.centre = {0, 0}, .right = {0.1f, 3e38f}, .type = PointType::Broken},
                          {.centre = {0.4f, 1e38f},
                           .left = {-0.1f, 3e38f},
                           .right = {0.1f, -3e38f},
                           .type = PointType::Broken},
                          {.centre = {0.6f, -1e38f},
                           .left = {-0.1f, 3e38f},
                           .right = {0.1f, -3e38f},
                           .type = PointType::Broken},
                          {.centre = {1, 1},
                           .left = {-0.1f, -3e38f},
                           .right = {1e-30f, 3e38f},
                           .type = PointType::Broken}},
                         {{0, -FLT_MAX}, {1, FLT_MAX}});
    // Counting in whole thousandths keeps rounding errors from adding up, so the points at 0, 0.4,
    // 0.6 and 1 are met as closely as a float allows.
    for (int i = -100; i <= 1100; ++i) {
        const float x = i / 1000.0f;
        ASSERT_FALSE(std::isnan(curve.evaluate(x))) << x;
    }
    EXPECT_FALSE(std::isnan(curve.evaluate(1)));
    // The last handle's slope, 3e38 / 1e-30, overflows, and the y range brings the result back to
    // its finite top.
    EXPECT_EQ(curve.evaluate(2), FLT_MAX);
}

TEST(BezierFunction, IsFlatWhereItsRangeIsWiderThanItsPoints)
{
    // The x range is taken as given, not narrowed to the points, so 0 to 0.4 and 0.6 to 1 have no
    // segment and take the y of the nearest point.
    const BezierFunction curve({{.centre = {0.4f, 2}}, {.centre = {0.6f, 3}}}, {{0, 0}, {1, 5}});
    EXPECT_EQ(curve.evaluate(0.1f), 2);
    EXPECT_EQ(curve.evaluate(0.9f), 3);
}

TEST(BezierFunction, TableAnswersItsNearestSample)
{
    BezierFunction curve = polyline({{0, 0}, {1, 2}});
    // Limits this wide come down to the curve's own range, here 0 to 1, so the samples are 0.001
    // apart. 0.0004 then rounds to sample 0 and 0.0006 to sample 1, where y is 0.002.
    curve.setSampling(1000, -FLT_MAX, FLT_MAX);

    EXPECT_EQ(curve.evaluateCached(0.0004f), 0);
    EXPECT_NEAR(curve.evaluateCached(0.0006f), 0.002f, kNear);
    EXPECT_EQ(curve.evaluateSampled(0.0006f), curve.evaluateCached(0.0006f));
    EXPECT_EQ(curve.evaluateSampled(7), 2);
    EXPECT_TRUE(std::isnan(curve.evaluateCached(NAN)));

    // An edit has to make the table stale: the line now rises to 4, so 0.5 must give 2 and not the
    // old 1.
    curve.movePoint(1, 1, 4);
    EXPECT_NEAR(curve.evaluateCached(0.5f), 2, kNear);

    // The step is unchanged and just the range differs, so comparing steps alone would not be
    // enough to notice that the samples must be taken again.
    curve.setSampleStep(curve.getSampleStep(), 0.25f, 1);
    EXPECT_NEAR(curve.evaluateCached(0.75f), 3, kNear) << "samples of the old range";

    // With the range given backwards the requested 0.01 is not kept, and the step comes out as
    // 0.00005.
    curve.setSampleStep(0.01f, 1, 0);
    EXPECT_FLOAT_EQ(curve.getSampleStep(), 1.0f / 20000);
}

TEST(BezierFunction, SampleCountIsKeptWithinBounds)
{
    BezierFunction narrow = polyline({{0, 0}, {0.0005f, 1}});
    // Zero intervals become one, as wide as the whole range. 0.0004 is then nearer to the sample
    // at 0.0005, where y is 1, than to the one at 0.
    narrow.setSampling(0, -FLT_MAX, FLT_MAX);
    EXPECT_EQ(narrow.getSampleStep(), 0.0005f);
    EXPECT_EQ(narrow.evaluateCached(0.0004f), 1);

    BezierFunction wide = polyline({{0, 0}, {2, 1}});
    // The count is cut to a million: 2 / 1,000,000 = 2e-6.
    wide.setSampling(INT_MAX, -FLT_MAX, FLT_MAX);
    EXPECT_FLOAT_EQ(wide.getSampleStep(), 2e-6f);

    // This step comes in through the constructor, not through a setter, and would ask for some
    // 1e30 samples if it were taken at its word.
    BezierFunction fromFile({{.centre = {0, 0}}, {.centre = {1, 1}}}, {{0, 0}, {1, 1}}, 1e-30f);
    EXPECT_NEAR(fromFile.evaluateCached(0.5f), 0.5f, kNear);

    // With a negative step the lookup still has to give the curve's own value.
    const BezierFunction backwards({{.centre = {0, 0}}, {.centre = {1, 1}}}, {{0, 0}, {1, 1}}, -1);
    EXPECT_NEAR(backwards.evaluateSampled(0.75f), 0.75f, kNear) << "a table without entries";
}

TEST(BezierFunction, AnyEditsKeepTheCurveOrderedFiniteAndItsTableTrue)
{
    // 1/64 is exact in binary, so adding it up meets the samples exactly and the table can be
    // compared for equality below.
    constexpr int kIntervals = 64;
    for (int seed = 0; seed < 40; ++seed) {
        // Seeding by the loop counter makes a failure repeatable from the seed in its trace.
        std::mt19937 random(seed);
        MultiCurveBezier curves;
        BezierFunction& curve = *curves.getCurve(0);
        curve.setSampling(kIntervals, 0, 1);

        for (int edit = 0; edit < 100; ++edit) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", edit " << edit);
            editAtRandom(curve, random);
            if (random() % 4 == 0)
                curves.updateTangents(&curve);

            // The first and last points must lie on the ends of the x range, with x never falling
            // between them. Equal x is allowed.
            float previousX = curve.getRange().min.x;
            ASSERT_EQ(curve.getPoint(0).centre.x, previousX);
            for (const BezierPoint& point : curve.getPoints()) {
                ASSERT_GE(point.centre.x, previousX);
                ASSERT_TRUE(point.left.isFinite() && point.right.isFinite());
                // A handle may not point back past its own centre; otherwise x could run backwards
                // along a segment and one x would have several y.
                ASSERT_TRUE(point.left.x <= 0 && point.right.x >= 0);
                previousX = point.centre.x;
            }
            ASSERT_EQ(previousX, curve.getRange().max.x);

            for (float x = 0; x <= 1; x += 1.0f / kIntervals)
                ASSERT_EQ(curve.evaluateCached(x), curve.evaluate(x)) << "at " << x;
        }
    }
}

TEST(BezierFunction, InsertsInsideItsRangeAndRemovesInnerPointsOnly)
{
    BezierFunction curve = polyline({{0, 0}, {1, 1}});
    // 1.5 lies outside the x range and 11 outside the y range. Both are refused with null instead
    // of being clamped.
    EXPECT_EQ(curve.insertPoint(1.5f, 0, PointType::Corner), nullptr);
    EXPECT_EQ(curve.insertPoint(0.5f, 11, PointType::Corner), nullptr);

    const BezierPoint* smooth = curve.insertPoint(0.5f, 0.5f, PointType::Smooth);
    EXPECT_TRUE(isNear(smooth->right, {0.0282843f, 0.0282843f}));
    EXPECT_EQ(smooth->left, -smooth->right);
    // Where x is equal the new point goes in front of the old one, so this one takes index 1 and
    // the smooth one moves to 2. Removing index 1 below brings the smooth point back there.
    EXPECT_EQ(curve.indexOf(curve.insertPoint(0.5f, 0.9f, PointType::Corner)), 1);

    curve.setSelection(0, PointSelection::Centre);
    // The end point stays, yet the refused call has cleared the selection.
    EXPECT_FALSE(curve.removePoint(0));
    EXPECT_EQ(curve.getSelectedCount(), 0);
    EXPECT_TRUE(curve.removePoint(1));
    EXPECT_EQ(curve.getPoint(1).centre.y, 0.5f);
}

TEST(BezierFunction, EndPointsNeedTheirFlags)
{
    BezierFunction curve = polyline({{0, 0}, {1, 1}});

    // Without flags an end turns out broken instead of smooth, its outer handle stays zero and a
    // move changes its y but not its x.
    curve.setPointType(0, PointType::Smooth);
    curve.setLeftHandle(0, -0.5f, 0);
    curve.movePoint(0, -1, 0.5f);
    EXPECT_EQ(curve.getPoint(0).type, PointType::Broken);
    EXPECT_EQ(curve.getPoint(0).left, Vector2d{});
    EXPECT_EQ(curve.getPoint(0).centre, (Vector2d{0, 0.5f}));

    curve.setPointType(0, PointType::Smooth, {.ends = true});
    curve.setLeftHandle(0, -0.5f, 0.5f, {.ends = true});
    curve.movePoint(0, -1, 0.5f, {.moveEnds = true, .ends = true});
    EXPECT_EQ(curve.getPoint(0).type, PointType::Smooth);
    // Of the handle that was set, the x is kept while the y ends up 0.
    EXPECT_EQ(curve.getPoint(0).left, (Vector2d{-0.5f, 0}));
    EXPECT_EQ(curve.getBounds(), (Box2d{{-1, 0.5f}, {1, 1}}));
}

TEST(BezierFunction, SettingAHandleTurnsAndScalesTheOppositeOne)
{
    const struct {
        // The point starts with a left handle 0.1 long and a right one 0.2 long. "Turned" keeps
        // the right one's 0.2 and "doubled" keeps the ratio of 2, so a left handle of 0.2 gives
        // 0.4. A handle on the wrong side has its x cut to 0. One past the neighbour is shortened
        // along its direction, (-2, 1) to (-1, 0.5). A handle without length gives no direction,
        // so the opposite one stays.
        const char* rule;
        PointType type;
        bool keepRatio;
        Vector2d end;
        Vector2d left;
        Vector2d right;
    } cases[] = {
        {"broken", PointType::Broken, true, {-0.12f, 0.16f}, {-0.12f, 0.16f}, {0.2f, 0}},
        {"turned", PointType::Smooth, false, {-0.12f, 0.16f}, {-0.12f, 0.16f}, {0.12f, -0.16f}},
        {"doubled", PointType::Automatic, true, {-0.12f, 0.16f}, {-0.12f, 0.16f}, {0.24f, -0.32f}},
        {"wrong side", PointType::Smooth, false, {0.3f, 0.1f}, {0, 0.1f}, {0, -0.2f}},
        {"past the neighbour", PointType::Broken, false, {-2, 1}, {-1, 0.5f}, {0.2f, 0}},
        {"no length", PointType::Smooth, true, {0, 0}, {0, 0}, {0.2f, 0}},
    };
    for (const auto& [rule, type, keepRatio, end, left, right] : cases) {
        BezierFunction curve = polyline({{-1, 0}, {0, 0}, {1, 0}});
        // The same case reflected through the origin, so that setting the right handle is held to
        // the same rules with all signs turned.
        BezierFunction mirrored = curve;
        curve.editPoint(1) = {{0, 0}, {-0.1f, 0}, {0.2f, 0}, {}, type};
        mirrored.editPoint(1) = {{0, 0}, {-0.2f, 0}, {0.1f, 0}, {}, type};

        curve.setLeftHandle(1, end.x, end.y, {.keepRatio = keepRatio});
        mirrored.setRightHandle(1, -end.x, -end.y, {.keepRatio = keepRatio});

        EXPECT_TRUE(isNear(curve.getPoint(1).left, left)) << rule;
        EXPECT_TRUE(isNear(curve.getPoint(1).right, right)) << rule;
        EXPECT_TRUE(isNear(mirrored.getPoint(1).right, -left)) << rule;
        EXPECT_TRUE(isNear(mirrored.getPoint(1).left, -right)) << rule;
        // Setting a handle by hand ends automatic placement, or the next tangent update could
        // overwrite it.
        EXPECT_NE(curve.getPoint(1).type, PointType::Automatic) << rule;
    }
}

TEST(BezierFunction, PointStopsShortOfItsNeighbourByItsType)
{
    // A corner may go right up to the neighbour at 1, a smooth point stops where its right handle
    // of 0.2 still fits, and an automatic one keeps a gap of 0.001. The y of 50 is cut to 10 for
    // all three.
    const std::pair<PointType, float> cases[] = {
        {PointType::Corner, 1}, {PointType::Smooth, 0.8f}, {PointType::Automatic, 0.999f}};
    for (const auto& [type, limit] : cases) {
        BezierFunction curve = polyline({{0, 0}, {0.5f, 0}, {1, 0}});
        curve.editPoint(1) = {{0.5f, 0}, {-0.1f, 0}, {0.2f, 0}, {}, type};
        curve.movePoint(1, 5, 50);
        EXPECT_TRUE(isNear(curve.getPoint(1).centre, {limit, 10}));
    }
}

TEST(BezierFunction, SelectedPointsMoveTogetherUntilOneMeetsANeighbour)
{
    BezierFunction curve = polyline({{0, 0}, {0.2f, 1}, {0.3f, 1}, {0.7f, 0}, {1, 0}});
    // The edges of the rectangle count as inside: (0.2, 1) lies on its corner.
    ASSERT_EQ(curve.selectInRect({0.2f, 0.5f}, {1, 1}, true), 2);
    EXPECT_EQ(curve.getSelectedIndex(1), 2);
    EXPECT_EQ(curve.getSelectedIndex(2), -1);

    // The front point can go just 0.4 before it meets 0.7, so both move by 0.4 and stay 0.1 apart.
    // The y shift is not shortened with it.
    curve.moveSelection(0.9f, 1);
    EXPECT_TRUE(isNear(curve.getPoint(1).centre, {0.6f, 2}));
    EXPECT_TRUE(isNear(curve.getPoint(2).centre, {0.7f, 2}));

    curve.moveSelection(-0.9f, 0);
    EXPECT_TRUE(isNear(curve.getPoint(1).centre, {0, 2}));
    EXPECT_TRUE(isNear(curve.getPoint(2).centre, {0.1f, 2}));
}

TEST(BezierFunction, HitTestFindsTheNearestPointOrHandle)
{
    BezierFunction curve = polyline({{0, 0}, {0.5f, 0}, {0.506f, 0}, {1, 0}});
    // Both inner points are in reach, at 0.004 and 0.002; the nearer one wins, not the first in
    // order.
    EXPECT_EQ(curve.hitTest(0.504f, 0), 2);
    EXPECT_EQ(curve.hitTest(0.5f, 0.015f), -1);
    // Scaling y by 0.5 turns a distance of 0.015 into 0.0075, which is within reach.
    curve.setHitScale({1, 0.5f});
    EXPECT_EQ(curve.hitTest(0.5f, 0.015f), 1);

    curve.editPoint(1).left = {-0.2f, 0.1f};
    EXPECT_EQ(curve.hitTest(0.3f, 0.1f, true, true), -1) << "a corner has no handles";
    // The left handle set while the point was a corner is still there and can be hit again at (0.5
    // - 0.2, 0 + 0.1).
    curve.setPointType(1, PointType::Broken);
    EXPECT_EQ(curve.hitTest(0.3f, 0.1f, true, true), 1);
    // With the last argument false, the handle answers just while its point is selected.
    EXPECT_EQ(curve.hitTest(0.3f, 0.1f, true, false), -1);
    curve.setSelection(1, PointSelection::Centre);
    EXPECT_EQ(curve.hitTest(0.3f, 0.1f, true, false), 1);
}

} // namespace
} // namespace kelm::test
