/*
 * Keeps the four channel curves, their splines and their automatic handles in step, and carries
 * the whole set to and from streams and files. A tangent update builds a channel's spline from the
 * point centres first and then derives the handles from its slopes. A load resets the set, reads,
 * and then fills the list up to four curves; a save to a path goes through a temporary file that
 * replaces the target at the end. Public methods call one another while they hold the set's lock,
 * so that lock has to be recursive.
 */
#include "kelm2/properties/curves/multi_curve_bezier.h"

#include "foundation/files/file_replacement.h"
#include "foundation/files/path.h"
#include "foundation/streams/file_stream.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <utility>

namespace kelm {

using TUtils::Bezier::BezierFunction;
using TUtils::Bezier::BezierPoint;
using TUtils::Bezier::PointType;
using TUtils::Bezier::Vector2d;

namespace {

constexpr const char* kSerialize = "kelm::MultiCurveBezier::serialize";
constexpr const char* kSerializeLoad = "kelm::MultiCurveBezier::serializeLoad";
constexpr const char* kSaveToFile = "kelm::MultiCurveBezier::saveToFile";
constexpr const char* kLoadFromFile = "kelm::MultiCurveBezier::loadFromFile";
constexpr int kTransferFailed = 1;
constexpr int kNotConvertible = 2;

bool isChannel(int index)
{
    return index >= 0 && index < MultiCurveBezier::kChannelCount;
}

int channelOrMaster(int index)
{
    return isChannel(index) ? index : MultiCurveBezier::kMaster;
}

/// Leaves the sample table alone when nothing changes.
void setHandle(BezierFunction& curve, int index, Vector2d BezierPoint::*handle, Vector2d value)
{
    if (curve.getPoint(index).*handle != value && value.isFinite())
        curve.editPoint(index).*handle = value;
}

/// The x extent of an automatic handle that points at the neighbour at `neighbourIndex`.
float reachTowards(const BezierFunction& curve, int index, int neighbourIndex)
{
    if (neighbourIndex < 0 || neighbourIndex >= curve.getPointCount())
        return 1;

    // A third of the gap on both sides makes x run evenly along the segment: with centres at 0 and
    // 0.6 the handles reach 0.2 each. Points at practically the same x get 1 instead, because the
    // slope limit is later divided by the reach.
    const float gap = curve.getPoint(neighbourIndex).centre.x - curve.getPoint(index).centre.x;
    const float reach = std::abs(gap) / 3;
    return TUtils::Bezier::isNegligible(reach) ? 1 : reach;
}

/// Gives a neighbour's facing handle the same reach, unless the user is working on that point.
void matchFacingHandle(BezierFunction& curve, int index, Vector2d BezierPoint::*handle, float reach)
{
    if (index < 0 || index >= curve.getPointCount())
        return;

    const BezierPoint& point = curve.getPoint(index);
    // A handle steeper than this would explode when stretched: (0.0005, 0.1) brought to a reach of
    // 0.2 would rise by 40. It stays as it is.
    if (!point.isSelected() && std::abs((point.*handle).x) >= 0.001f)
        setHandle(curve, index, handle, rescaleHandle(point.*handle, reach));
}

/// `slope`, lowered where it would take the end of a handle that faces a neighbour beyond the
/// heights of the point and its neighbours, so that the curve stays between them.
float keepHandlesWithinNeighbours(const BezierFunction& curve, int index, float slope,
                                  float leftReach, float rightReach)
{
    const int last = curve.getPointCount() - 1;
    const auto heightOf = [&](int neighbour) {
        return curve.getPoint(std::clamp(neighbour, 0, last)).centre.y;
    };
    // With heights 0.2, 0.5 and 0.6, reaches of 0.1 and a slope of 2, above is 0.1 and below is
    // 0.3. The right side allows 1 and the left 3, so the slope becomes 1 and the right handle
    // ends at 0.6. At a peak or in a valley one of the two distances is 0, which makes an inner
    // point flat.
    const float height = heightOf(index);
    const float above = std::max({heightOf(index - 1), height, heightOf(index + 1)}) - height;
    const float below = height - std::min({heightOf(index - 1), height, heightOf(index + 1)});

    // The right handle rises with the slope, and the left one falls.
    float limit = std::numeric_limits<float>::infinity();
    // A side without a neighbour sets no limit, so a lone point keeps its slope.
    if (index < last)
        limit = std::min(limit, (slope > 0 ? above : below) / rightReach);
    if (index > 0)
        limit = std::min(limit, (slope > 0 ? below : above) / leftReach);
    return std::clamp(slope, -limit, limit);
}

void updateAutomaticHandles(BezierFunction& curve, const CurveSpline& spline)
{
    for (int index = 0; index < curve.getPointCount(); ++index) {
        const BezierPoint& point = curve.getPoint(index);
        if (point.type != PointType::Automatic)
            continue;

        const float leftReach = reachTowards(curve, index, index - 1);
        const float rightReach = reachTowards(curve, index, index + 1);
        const Vector2d tangent{1, keepHandlesWithinNeighbours(curve, index,
                                                              spline.slopeAt(point.centre.x),
                                                              leftReach, rightReach)};

        // The spline depends on the centres alone, so handles written here do not change the
        // slopes of the points still to come.
        setHandle(curve, index, &BezierPoint::left, -tangent * leftReach);
        setHandle(curve, index, &BezierPoint::right, tangent * rightReach);
        matchFacingHandle(curve, index - 1, &BezierPoint::right, leftReach);
        matchFacingHandle(curve, index + 1, &BezierPoint::left, rightReach);
    }
}

bool isAcv(TextRef format)
{
    return format.view() == "acv";
}

ErrorChain ensureOpen(PStream& stream)
{
    if (stream.getOpenCount() != 0)
        return {};

    ErrorChain error = stream.Open();
    return stream.getOpenCount() != 0 ? ErrorChain() : error;
}

bool rewind(PStream& stream)
{
    // A stream that already stands at 0 passes without a seek, which matters for one that cannot
    // seek.
    return stream.Tell() == 0 || !stream.Seek(0);
}

ErrorChain writeError(TextRef format, ErrorChain cause = {})
{
    return wrapError(std::move(cause), kSerialize, kTransferFailed,
                     "Error while serializing curve data (%s)", format.ptr());
}

/// The cause behind the file's name, with the cause's code.
ErrorChain fileError(ErrorChain cause, const char* where, const char* action, TextRef path)
{
    // Read before the move: arguments are evaluated in no fixed order, so inside the call the
    // cause might already be empty.
    const int code = cause.code();
    return wrapError(std::move(cause), where, code, "Error %s curve file \"%s\"", action,
                     path.ptr());
}

} // namespace

MultiCurveBezier::MultiCurveBezier()
{
    resetChannel(kAllChannels);
}

MultiCurveBezier::MultiCurveBezier(const MultiCurveBezier& other) : BezierBaseControl()
{
    *this = other;
}

MultiCurveBezier& MultiCurveBezier::operator=(const MultiCurveBezier& other)
{
    if (&other != this) {
        // Taking both locks in one step keeps two threads that assign a = b and b = a from
        // blocking each other for good. copyFrom takes them again and leaves out splines and
        // histograms, so these follow under the same guard.
        const std::scoped_lock guard(lock, other.lock);
        copyFrom(other);
        splines = other.splines;
        histograms = other.histograms;
    }
    return *this;
}

const char* MultiCurveBezier::getChannelName(int channel)
{
    constexpr const char* kNames[kChannelCount] = {"Master", "红", "绿", "蓝"};
    return isChannel(channel) ? kNames[channel] : "unknown";
}

// Compares addresses, so an equal copy of a curve is not found. The answer for no match is 4, the
// same number as kAllChannels; check for it before passing it on to resetChannel, which would
// reset the whole set.
int MultiCurveBezier::getChannelIndex(const BezierFunction* curve) const
{
    const std::scoped_lock guard(lock);
    for (int channel = 0; curve && channel < kChannelCount; ++channel) {
        if (getCurve(channel) == curve)
            return channel;
    }
    return kChannelCount;
}

const BezierFunction& MultiCurveBezier::getDefaultCurve()
{
    // Built on the first call and shared by all sets, which copy it on a reset and compare with it
    // to find edited channels.
    static const BezierFunction defaultCurve = [] {
        BezierFunction curve;
        curve.setHitTolerance(0.05f);
        return curve;
    }();
    return defaultCurve;
}

bool MultiCurveBezier::curvesEqual(const BezierFunction* a, const BezierFunction* b)
{
    // Range, sample step and hit settings do not count. Because bytes are compared, 0.0 and -0.0
    // differ; lists of different length are unequal too.
    return a && b &&
           std::ranges::equal(std::as_bytes(a->getPoints()), std::as_bytes(b->getPoints()));
}

bool MultiCurveBezier::isChannelDefault(int channel) const
{
    if (channel == kAllChannels)
        return getModifiedChannelsMask() == 0;

    const std::scoped_lock guard(lock);
    return isChannel(channel) && curvesEqual(getCurve(channel), &getDefaultCurve());
}

std::uint32_t MultiCurveBezier::getModifiedChannelsMask() const
{
    const std::scoped_lock guard(lock);
    std::uint32_t mask = 0;
    for (int channel = 0; channel < kChannelCount; ++channel) {
        // With only red and blue edited the mask is 2 + 8 = 10. A channel without a curve would
        // count as modified too, because curvesEqual is false for null.
        if (!isChannelDefault(channel))
            mask |= 1u << channel;
    }
    return mask;
}

void MultiCurveBezier::resetChannel(int channel)
{
    const std::scoped_lock guard(lock);
    // All channels get a new list of exactly four. A single channel is assigned in place, and an
    // index that is neither changes no curve.
    if (channel == kAllChannels)
        replaceCurves(std::vector(kChannelCount, getDefaultCurve()));
    else if (isChannel(channel) && getCurve(channel))
        resetCurve(*getCurve(channel));
    rebuildSplines();
}

void MultiCurveBezier::resetCurve(BezierFunction& curve) const
{
    const std::scoped_lock guard(lock);
    curve = getDefaultCurve();
}

void MultiCurveBezier::copyFrom(const MultiCurveBezier& other)
{
    if (&other == this)
        return;

    const std::scoped_lock guard(lock, other.lock);
    BezierBaseControl::copyFrom(other);
    padWithDefaultCurves();
    uiState = other.uiState;
}

void MultiCurveBezier::copyHistograms(const MultiCurveBezier& other)
{
    if (&other == this)
        return;

    const std::scoped_lock guard(lock, other.lock);
    for (int channel = 0; channel < kChannelCount; ++channel) {
        // The bucket width belongs to this set and survives the copy.
        const float bucketWidth = histograms[channel].bucketWidth;
        histograms[channel] = other.histograms[channel];
        histograms[channel].bucketWidth = bucketWidth;
    }
}

CurveHistogram& MultiCurveBezier::getHistogram(int channel)
{
    return histograms[channelOrMaster(channel)];
}

const CurveHistogram& MultiCurveBezier::getHistogram(int channel) const
{
    return histograms[channelOrMaster(channel)];
}

const CurveSpline& MultiCurveBezier::getSpline(int channel) const
{
    return splines[channelOrMaster(channel)];
}

void MultiCurveBezier::updateTangents(const BezierFunction* curve)
{
    const std::scoped_lock guard(lock);
    for (int channel = 0; channel < kChannelCount; ++channel) {
        BezierFunction* candidate = getCurve(channel);
        if (candidate && (!curve || candidate == curve)) {
            splines[channel].build(*candidate);
            updateAutomaticHandles(*candidate, splines[channel]);
        }
    }
}

SharedArray<std::uint8_t> MultiCurveBezier::getUiState() const
{
    const std::scoped_lock guard(lock);
    return uiState;
}

void MultiCurveBezier::setUiState(SharedArray<std::uint8_t> state)
{
    const std::scoped_lock guard(lock);
    uiState = std::move(state);
}

ErrorChain MultiCurveBezier::serialize(PStream& stream, bool seekToStart, TextRef format) const
{
    if (auto error = ensureOpen(stream))
        return error;

    const std::scoped_lock guard(lock);
    // The channels are checked before the rewind and the first write, so a refused ACV save puts
    // nothing into the stream.
    for (int channel = 0; isAcv(format) && channel < kChannelCount; ++channel) {
        const BezierFunction* curve = getCurve(channel);
        if (curve && !curve->isAcvConvertible())
            return makeError(kSerialize, kNotConvertible,
                             "'%s' curve is not convertable to acv file format",
                             getChannelName(channel));
    }

    if (seekToStart && !rewind(stream))
        return writeError(format);
    if (auto error = isAcv(format) ? writeAcv(stream) : writeNative(stream))
        return writeError(format, std::move(error));
    return {};
}

ErrorChain MultiCurveBezier::serializeLoad(PStream& stream, bool seekToStart, TextRef format)
{
    if (auto error = ensureOpen(stream))
        return error;

    const std::scoped_lock guard(lock);
    // This stands after the open and before the read: a stream that cannot be opened leaves the
    // curves alone, while a failed read leaves defaults.
    resetChannel(kAllChannels);

    const bool placed = !seekToStart || rewind(stream);
    std::string problem;
    if (placed && isAcv(format) && !readAcv(stream, problem))
        return makeError(kSerializeLoad, kTransferFailed, "Error while loading curve data (%s): %s",
                         format.ptr(), problem.c_str());
    if (!placed || (!isAcv(format) && !readNative(stream)))
        return makeError(kSerializeLoad, kTransferFailed, "Error while loading curve data (%s)",
                         format.ptr());

    // A native set may hold fewer curves, even none; one with a single curve gets three defaults.
    padWithDefaultCurves();
    return {};
}

ErrorChain MultiCurveBezier::saveToFile(TextRef path) const
{
    TUtils::FileReplacement replacement;
    if (auto error = replacement.begin(path))
        return fileError(std::move(error), kSaveToFile, "writing", path);

    const CharString format = TUtils::getFileExtension(path);
    PFileStream file;
    file.setFile(replacement.temporaryPath(), PFileStream::kWrite);
    if (auto error = serialize(file, true, format))
        return fileError(std::move(error), kSaveToFile, "writing", path);

    // Closing can bring a late write error, so it is checked before commit puts the new file in
    // the target's place.
    if (auto error = file.Close())
        return fileError(writeError(format, std::move(error)), kSaveToFile, "writing", path);
    if (auto error = replacement.commit())
        return fileError(std::move(error), kSaveToFile, "writing", path);
    return {};
}

ErrorChain MultiCurveBezier::loadFromFile(TextRef path)
{
    PFileStream file;
    file.setFile(path.ptr(), PFileStream::kRead);
    if (auto error = serializeLoad(file, true, TUtils::getFileExtension(path)))
        return fileError(std::move(error), kLoadFromFile, "reading", path);
    return {};
}

void MultiCurveBezier::padWithDefaultCurves()
{
    // A curve from addCurve is overwritten so that it matches the default byte for byte. Curves
    // past the fourth are kept.
    while (getCurveCount() < kChannelCount)
        resetCurve(*getCurve(addCurve()));
}

void MultiCurveBezier::rebuildSplines()
{
    for (int channel = 0; channel < kChannelCount; ++channel) {
        if (const BezierFunction* curve = getCurve(channel))
            splines[channel].build(*curve);
    }
}

} // namespace kelm
