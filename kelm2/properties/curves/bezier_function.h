// A tone curve y = f(x), drawn as a chain of cubic Bezier segments.
#pragma once

#include "foundation/error_chain.h"
#include "kelm2/properties/curves/bezier_point.h"
#include "kelm2/properties/curves/sample_table.h"

#include <span>
#include <vector>

class PStream;

namespace TUtils::Bezier {

/// Stands for "no limit" in a curve's range.
inline constexpr float kUnbounded = 1e20f;

struct Box2d {
    Vector2d min;
    Vector2d max;

    /// Borders included.
    bool contains(Vector2d point) const
    {
        return point.x >= min.x && point.x <= max.x && point.y >= min.y && point.y <= max.y;
    }

    bool operator==(const Box2d&) const = default;
};

struct MoveLimits {
    float low;
    float high;
};

/// How an edit behaves; each operation reads the flags that concern it.
struct EditFlags {
    /// Setting one handle of a smooth point scales the other by the same ratio.
    bool keepRatio = false;

    /// Only the samples of the segments beside the edit go stale, not the whole table.
    bool local = false;

    /// The end points may move in x, and the curve's x range follows them.
    bool moveEnds = false;

    /// The outer handles of the end points may reach beyond the curve. Otherwise they have no
    /// length, and an end point that is asked to become smooth becomes broken.
    bool ends = false;
};

/// The points ascend in x, from the range's minimum to its maximum, and edits keep every handle
/// within the span of the neighbours. A point index must be in range.
///
/// There is no lock: only the constant operations may run on several threads at once.
class BezierFunction {
public:
    /// The most points that a curve of an ACV file may have.
    static constexpr int kMaxAcvPoints = 16;

    /// The line y = x from 0 to 1, unbounded in y.
    BezierFunction();

    /// Two smooth points, in the lower left and the upper right corner of the range.
    BezierFunction(float xMin, float xMax, float yMin, float yMax);

    /// Takes the points, which ascend in x, exactly as they are.
    BezierFunction(std::vector<BezierPoint> points, const Box2d& range, float sampleStep = 1);

    std::span<const BezierPoint> getPoints() const { return points; }
    int getPointCount() const { return static_cast<int>(points.size()); }
    const BezierPoint& getPoint(int index) const { return points[index]; }

    /// The index of one of this curve's points; -1 for any other.
    int indexOf(const BezierPoint* point) const;

    /// Direct access, past the editing rules. It makes the sample table invalid.
    BezierPoint& editPoint(int index);

    const Box2d& getRange() const { return range; }

    /// How near `hitTest` must come; four times this is the handle length of a new smooth point.
    float getHitTolerance() const { return hitTolerance; }
    void setHitTolerance(float tolerance) { hitTolerance = tolerance; }

    /// The weights of the x and y differences in `hitTest`.
    Vector2d getHitScale() const { return hitScale; }
    void setHitScale(Vector2d scale) { hitScale = scale; }

    /// The place at `t`, from 0 to 1, on the segment between two points.
    static Vector2d pointAt(const BezierPoint& from, const BezierPoint& to, float t);

    /// The exact value, clamped to the y range. Beyond an end the curve follows the outer handle,
    /// or is flat when that has no length. An `x` that is not finite comes back as it is.
    float evaluate(float x) const;

    /// The value at the nearest place of the sample table, which is filled on the way. Exact
    /// outside the table.
    float evaluateCached(float x);

    /// What `evaluateCached` answers after `setSampling`, without writing to the table.
    float evaluateSampled(float x) const
    {
        const int index = table.indexAt(x);
        if (index < 0)
            return evaluate(x);
        return table.isFresh(index) ? table.valueAt(index) : evaluate(table.positionOf(index));
    }

    const SampleTable& getSampleTable() const { return table; }

    /// A new step is refined until the range has at least 20,000 intervals.
    void setSampleStep(float step, float from, float to);
    float getSampleStep() const { return table.getStep(); }

    /// Fills a table of `count` intervals, 1 to 1,000,000, over the curve's part of the range.
    void setSampling(int count, float from, float to);

    /// Makes the table usable, with every entry stale.
    void validateSampleTable() { table.validate(); }

    /// The new point, valid until the next insertion or removal; null outside the range.
    const BezierPoint* insertPoint(float x, float y, PointType type, EditFlags flags = {});

    /// An end point is only deselected, and the answer is false.
    bool removePoint(int index, EditFlags flags = {});
    void clearPoints();

    void setPointType(int index, PointType type, EditFlags flags = {});

    /// Moves a point as near to (x, y) as its neighbours and the y range allow.
    void movePoint(int index, float x, float y, EditFlags flags = {});

    /// (x, y) is the handle's end in curve coordinates. An automatic point becomes smooth.
    void setLeftHandle(int index, float x, float y, EditFlags flags = {});
    void setRightHandle(int index, float x, float y, EditFlags flags = {});

    /// The x span in which a point can move without a handle crossing a neighbour. An end point
    /// is unbounded on its outer side.
    MoveLimits getMoveLimits(int index) const;

    void clearSelection();
    int getSelectedCount() const;

    /// The index of the `n`-th selected point, or -1.
    int getSelectedIndex(int n) const;
    void setSelection(int index, PointSelection state) { points[index].selection = state; }

    /// Selects the points inside the rectangle, borders included, and counts them.
    int selectInRect(Vector2d min, Vector2d max, bool clearFirst);

    /// Moves the selected points and handles. The points share one `dx`, which is cut short where
    /// they meet a point that is not selected.
    void moveSelection(float dx, float dy, EditFlags flags = {});

    /// Moves each selected point or handle to (x, y), and counts them.
    int setSelectionPosition(float x, float y, EditFlags flags = {});

    /// The index of the nearest point within the hit tolerance, or -1. With `handles` it looks at
    /// the handle ends instead, of the selected points or of `allPoints`.
    int hitTest(float x, float y, bool handles = false, bool allPoints = false) const;

    /// The x range, and the lowest and highest centre.
    Box2d getBounds() const;
    bool isAcvConvertible() const;

    /// Writes the curve record of the native file form; fails when the stream does.
    ErrorChain write(PStream& stream) const;

    /// Reads such a record. One that is cut short or holds no usable curve leaves this curve and
    /// the stream's position as they were.
    bool read(PStream& stream);

private:
    enum class Side { Left, Right };

    bool isEnd(int index) const { return index == 0 || index == getPointCount() - 1; }
    const BezierPoint& previousOrSelf(int index) const;
    const BezierPoint& nextOrSelf(int index) const;

    float clampToYRange(float y) const;
    float extrapolate(const BezierPoint& end, Vector2d handle, float x) const;

    void makeSmooth(int index, Vector2d direction, float lengthFactor);
    float limitedX(int index, float x, bool moveEnds) const;
    void setHandle(int index, Side side, Vector2d end, EditFlags flags);
    void moveSelectedItem(int index, Vector2d target, EditFlags flags);

    void clampHandles(int index, EditFlags flags);
    void clampHandlesAround(int index, EditFlags flags);

    /// Segment i runs from point i to point i + 1.
    void invalidateSegments(int first, int last, EditFlags flags);

    std::vector<BezierPoint> points;
    Box2d range;
    float hitTolerance = 0.01f;
    Vector2d hitScale{1, 1};
    SampleTable table;
};

} // namespace TUtils::Bezier
