// The ACV form of a curve set: big-endian words that give each curve as up to 16 pairs of levels,
// to be joined by a natural spline.
#include "kelm2/properties/curves/bezier_base_control.h"

#include "foundation/streams/stream.h"
#include "kelm2/properties/curves/curve_spline.h"
#include "kelm2/properties/curves/read_or_rewind.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace TUtils::Bezier {

namespace {

constexpr int kVersion = 4;
constexpr int kCurvesWritten = 5;
constexpr int kMaxLevel = 255;
constexpr int kMaxPairs = BezierFunction::kMaxAcvPoints;

/// The last pair is the curve's end point.
constexpr int kMaxSamples = kMaxPairs - 1;
constexpr int kShortSegmentSamples = 3;

struct LevelPair {
    int output;
    int input;
};

/// A segment and the number of samples that it gets.
struct Share {
    float width;
    int count = kShortSegmentSamples;

    bool isShort() const { return kMaxPairs * width < kShortSegmentSamples; }
};

/// Toward zero, within `low` and `high`; NaN gives `low`.
int truncateWithin(float value, int low, int high)
{
    if (!(value > static_cast<float>(low)))
        return low;
    return value < static_cast<float>(high) ? static_cast<int>(value) : high;
}

/// Takes samples from the most densely sampled segments until all fit. Each keeps its start.
void trimShares(std::vector<Share>& shares)
{
    const auto spacing = [](const Share& share) {
        return share.count > 1 ? share.width / static_cast<float>(share.count)
                               : std::numeric_limits<float>::infinity();
    };

    int total = 0;
    for (const Share& share : shares)
        total += share.count;
    for (; total > kMaxSamples; --total)
        --std::ranges::min_element(shares, {}, spacing)->count;
}

/// Short segments get three samples each, and the long ones divide the rest by their widths.
std::vector<Share> shareSamples(std::span<const BezierPoint> points)
{
    std::vector<Share> shares;
    float budget = kMaxPairs;
    float longWidth = 1;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        shares.push_back({points[i + 1].centre.x - points[i].centre.x});
        if (shares.back().isShort()) {
            budget -= kShortSegmentSamples;
            longWidth -= shares.back().width;
        }
    }

    for (Share& share : shares) {
        if (!share.isShort())
            share.count = truncateWithin(budget * share.width / longWidth, 1, kMaxSamples);
    }

    trimShares(shares);
    return shares;
}

/// The nearest level, so that a curve read and written again keeps its levels; NaN gives 0.
int toLevel(float value)
{
    return truncateWithin(std::round(value * kMaxLevel), 0, kMaxLevel);
}

LevelPair toLevels(Vector2d place)
{
    return {.output = toLevel(place.y), .input = toLevel(place.x)};
}

/// Two to sixteen pairs with ascending inputs.
std::vector<LevelPair> resample(const BezierFunction& curve)
{
    const auto points = curve.getPoints();
    const std::vector<Share> shares = shareSamples(points);
    const LevelPair end = toLevels(points.back().centre);

    std::vector<LevelPair> pairs;
    for (std::size_t i = 0; i < shares.size(); ++i) {
        const auto [width, count] = shares[i];
        for (int sample = 0; sample < count; ++sample) {
            const float x =
                points[i].centre.x + static_cast<float>(sample) * width / static_cast<float>(count);
            // The value at the sample's own level, where a reader will put the pair.
            const int input = truncateWithin(x * kMaxLevel, 0, kMaxLevel);
            const float level = static_cast<float>(input) / kMaxLevel;
            const LevelPair pair{.output = toLevel(curve.evaluate(level)), .input = input};
            if (pair.input < end.input && (pairs.empty() || pair.input > pairs.back().input))
                pairs.push_back(pair);
        }
    }

    // A curve narrower than one level becomes a step between two.
    if (pairs.empty()) {
        const int input = std::max(end.input - 1, 0);
        return {{toLevels(points.front().centre).output, input}, {end.output, input + 1}};
    }

    pairs.push_back(end);
    return pairs;
}

void appendWord(std::vector<std::uint8_t>& bytes, int word)
{
    bytes.push_back(static_cast<std::uint8_t>(word >> 8));
    bytes.push_back(static_cast<std::uint8_t>(word));
}

void appendCurve(std::vector<std::uint8_t>& bytes, const std::vector<LevelPair>& pairs)
{
    appendWord(bytes, static_cast<int>(pairs.size()));
    for (const auto [output, input] : pairs) {
        appendWord(bytes, output);
        appendWord(bytes, input);
    }
}

std::optional<int> readWord(PStream& stream)
{
    std::array<std::uint8_t, 2> bytes{};
    if (stream.ReadValue(bytes))
        return std::nullopt;
    return bytes[0] << 8 | bytes[1];
}

/// Smooth points whose segments are those of the natural spline through `knots`, given in levels.
BezierFunction curveThrough(const std::vector<Vector2d>& knots)
{
    constexpr float kPerLevel = 1.0f / kMaxLevel;
    constexpr float kThirdPerLevel = 1.0f / (3 * kMaxLevel);

    const kelm::CurveSpline spline(knots);
    const auto widthOf = [&](std::size_t segment) {
        segment = std::min(segment, knots.size() - 2);
        return knots[segment + 1].x - knots[segment].x;
    };

    std::vector<BezierPoint> points;
    for (std::size_t i = 0; i < knots.size(); ++i) {
        const Vector2d tangent{1, spline.slopeAt(knots[i].x)};
        points.push_back({.centre = knots[i] * kPerLevel,
                          .left = -tangent * widthOf(i > 0 ? i - 1 : 0) * kThirdPerLevel,
                          .right = tangent * widthOf(i) * kThirdPerLevel,
                          .type = PointType::Smooth});
    }

    const auto [lowest, highest] = std::ranges::minmax(knots, {}, &Vector2d::y);
    const Box2d range{Vector2d{knots.front().x, lowest.y} * kPerLevel,
                      Vector2d{knots.back().x, highest.y} * kPerLevel};

    BezierFunction curve(std::move(points), range, 5e-5f);
    curve.setHitTolerance(0.0222222f);
    curve.setHitScale({1, 0.83335f});
    return curve;
}

/// Refuses a level past 255 (a negative one written as a word reads as one), inputs that do not
/// rise, and fewer than two or more than sixteen pairs, saying why in `problem`.
std::optional<BezierFunction> readCurve(PStream& stream, int number, std::string& problem)
{
    const auto say = [&](const std::string& text) {
        problem = "curve " + std::to_string(number) + ' ' + text;
        return std::nullopt;
    };

    const auto count = readWord(stream);
    if (!count)
        return say("is missing");
    if (*count < 2 || *count > kMaxPairs)
        return say("has " + std::to_string(*count) + " points, where 2 to 16 can be read");

    std::vector<Vector2d> knots;
    for (int i = 0; i < *count; ++i) {
        const auto output = readWord(stream);
        const auto input = readWord(stream);
        if (!output || !input)
            return say("ends after " + std::to_string(i) + " of its " + std::to_string(*count) +
                       " points");
        if (*output > kMaxLevel || *input > kMaxLevel)
            return say("has a level outside 0 to 255");

        const Vector2d knot{static_cast<float>(*input), static_cast<float>(*output)};
        if (!knots.empty() && knot.x <= knots.back().x)
            return say("has inputs that do not rise");
        knots.push_back(knot);
    }
    return curveThrough(knots);
}

std::optional<std::vector<BezierFunction>> readSet(PStream& stream, std::string& problem)
{
    const auto version = readWord(stream);
    const auto count = readWord(stream);
    if (version != kVersion) {
        problem = version ? "it is of version " + std::to_string(*version) + ", where 4 can be read"
                          : "it is too short for a curve file";
        return std::nullopt;
    }
    if (!count) {
        problem = "it ends before its number of curves";
        return std::nullopt;
    }

    std::vector<BezierFunction> curves;
    while (std::ssize(curves) < *count) {
        auto curve = readCurve(stream, static_cast<int>(curves.size()) + 1, problem);
        if (!curve)
            return std::nullopt;
        curves.push_back(std::move(*curve));
    }
    return curves;
}

} // namespace

ErrorChain BezierBaseControl::writeAcv(PStream& stream) const
{
    std::vector<std::uint8_t> bytes;
    appendWord(bytes, kVersion);
    appendWord(bytes, kCurvesWritten);

    const std::scoped_lock guard(lock);
    for (int index = 0; index < kCurvesWritten; ++index) {
        const BezierFunction* curve = getCurve(index);
        if (!curve)
            appendCurve(bytes, {{0, 0}, {kMaxLevel, kMaxLevel}});
        else if (curve->getPointCount() >= 2 && curve->getPointCount() <= kMaxPairs)
            appendCurve(bytes, resample(*curve));
        else
            return makeError("TUtils::Bezier::BezierBaseControl::writeAcv", -1,
                             "curve %d has %d points, where 2 to %d can be written", index + 1,
                             curve->getPointCount(), kMaxPairs);
    }
    return stream.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
}

bool BezierBaseControl::readAcv(PStream& stream, std::string& problem)
{
    auto loaded = readOrRewind(stream, [&](PStream& source) { return readSet(source, problem); });
    if (!loaded)
        return false;

    replaceCurves(std::move(*loaded));
    return true;
}

} // namespace TUtils::Bezier
