/*
 * Loads a colour lookup table and runs pixels through it in place. Loading picks a reader by the
 * file's extension, then checks and rearranges what it read into the members that the lookup uses;
 * a failure leaves the table empty. The lookup encodes a block of colours, turns each component
 * into a place on its axis, splits that into a node and a fraction, interpolates between entries
 * and decodes the result. One buffer holds colours, places, fractions and results in turn, so the
 * steps depend on their order.
 */
#include "kelm2/layers/color/lut/lut_table.h"

#include "foundation/files/file_system.h"
#include "foundation/files/path.h"
#include "kelm2/layers/color/lut/lut_readers.h"
#include "kelm2/layers/color/transfer_curves.h"
#include "platform/file.h"
#include "platform/simd.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace kelm {
namespace {

using TUtils::Color;
using Entry = LutTable::Entry;

// Bounds the stack arrays of `apply` and `interpolateCube`, which must not be given a larger
// count. At 256 pixels, `faces` takes 256 * 8 floats, or 8 KiB.
constexpr int kBlockPixels = 256;

// The contents keep a size of 0 and no entries, so they cannot pass for a complete table.
LutContents refuse(CharString problem)
{
    LutContents refused;
    refused.problem = std::move(problem);
    return refused;
}

LutContents readLutFile(TUtils::TextRef path)
{
    const TUtils::CharString extension = TUtils::getFileExtension(path);
    const bool isLook = TUtils::equalsNoCase(extension, "look");
    if (!isLook && !TUtils::equalsNoCase(extension, "cube") &&
        !TUtils::equalsNoCase(extension, "3dl"))
        return refuse("Only .cube, .3dl and .look files can be read.");

    // A ".look" is opened here too, although `loadLook` takes the path, so a missing file gives
    // the system's reason in every format.
    const TUtils::StdioFile file(TUtils::fopenUTF8(path, "r"));
    if (!file)
        return refuse(formatString("It cannot be opened: %s",
                                   platform::errorText(platform::lastError()).c_str()));
    if (isLook)
        return loadLook(path);
    if (TUtils::equalsNoCase(extension, "cube"))
        return loadCube(file.get());
    return load3dl(file.get());
}

constexpr float kLogScale = 0.29325512f;
constexpr float kLogGain = 189.94086f;
constexpr float kLogOffset = 2.0733216f;

// Takes 0 to about 0.093 and 1 to about 0.67. An input below about -0.0109 has no logarithm and
// becomes NaN, which ends up at the first entry.
void encodeLog(std::span<float> values)
{
    for (float& value : values)
        value = kLogScale * std::log10(kLogGain * value + kLogOffset);
}

void decodeLog(std::span<float> values)
{
    for (float& value : values)
        value = (std::pow(10.0f, value / kLogScale) - kLogOffset) / kLogGain;
}

// Places may still lie outside the axis afterwards; `splitPlaces` clamps them.
KELM_WIDE_KERNEL void locateInDomain(Color* pixels, int count, Color origin, Color scale)
{
    for (int i = 0; i < count; ++i) {
        pixels[i].r = (pixels[i].r - origin.r) * scale.r;
        pixels[i].g = (pixels[i].g - origin.g) * scale.g;
        pixels[i].b = (pixels[i].b - origin.b) * scale.b;
    }
}

/// Splits places on an axis into the node below, and the fraction of the way to the next one.
KELM_WIDE_KERNEL void splitPlaces(float* __restrict places, int* __restrict nodes, int count,
                                  int size)
{
    const auto end = static_cast<float>(size - 1);
    for (int i = 0; i < count; ++i) {
        const float positive = places[i] > 0.0f ? places[i] : 0.0f; // NaN fails the comparison.
        const float place = positive < end ? positive : end;
        const auto node = static_cast<int>(place);
        // The last place belongs to the cell before it, so that node + 1 is always an entry. With
        // 33 entries, place 32 becomes node 31 and fraction 1. This needs a size of at least 2.
        nodes[i] = node < size - 2 ? node : size - 2;
        places[i] = place - static_cast<float>(nodes[i]);
    }
}

inline float mix(float from, float to, float fraction)
{
    return from + (to - from) * fraction;
}

// The three curves share their entries, one lane to a channel, so each channel looks up its own
// node. The results replace the fractions.
void interpolateCurves(const Entry* curves, const int* nodes, Color* fractions, int count)
{
    for (int i = 0; i < count; ++i, nodes += 3) {
        for (int c = 0; c < 3; ++c)
            fractions[i][c] =
                mix(curves[nodes[c]].lanes[c], curves[nodes[c] + 1].lanes[c], fractions[i][c]);
    }
}

/// Blue runs fastest in `cube`, so that the two faces of a cell are interpolated in one piece.
KELM_WIDE_KERNEL void interpolateCube(const Entry* __restrict cube, int size,
                                      const int* __restrict nodes, Color* __restrict fractions,
                                      int count)
{
    constexpr int kLanes = 4;
    constexpr int kPairLanes = 2 * kLanes;

    int cells[kBlockPixels];
    // With 33 entries to an axis, nodes 1, 2 and 3 give (1 * 33 + 2) * 33 + 3 = 1158.
    for (int i = 0; i < count; ++i)
        cells[i] = (nodes[3 * i] * size + nodes[3 * i + 1]) * size + nodes[3 * i + 2];

    // Strides are in floats, not entries, because `corner` points to single lanes.
    const std::ptrdiff_t toGreen = std::ptrdiff_t{kLanes} * size;
    const std::ptrdiff_t toRed = toGreen * size;
    float faces[kBlockPixels][kPairLanes];
    for (int i = 0; i < count; ++i) {
        const auto* const cell = reinterpret_cast<const float*>(cube + cells[i]);
        const float red = fractions[i].r;
        const float green = fractions[i].g;

#pragma GCC unroll 1 // Unrolled, it would not become one vector.
        // Lanes 0 to 3 are the entry at the blue node and 4 to 7 the next one along blue, which
        // lies right behind it in memory. Both are blended along red, then green.
        for (int lane = 0; lane < kPairLanes; ++lane) {
            const float* const corner = cell + lane;
            faces[i][lane] = mix(mix(corner[0], corner[toRed], red),
                                 mix(corner[toGreen], corner[toGreen + toRed], red), green);
        }
    }

    for (int i = 0; i < count; ++i) {
        const float blue = fractions[i].b;
        fractions[i].r = mix(faces[i][0], faces[i][kLanes], blue);
        fractions[i].g = mix(faces[i][1], faces[i][kLanes + 1], blue);
        fractions[i].b = mix(faces[i][2], faces[i][kLanes + 2], blue);
    }
}

} // namespace

ErrorChain LutTable::load(TUtils::TextRef path)
{
    constexpr const char* kWhere = "kelm::LutTable::load";
    *this = {};
    if (path.empty())
        return makeError(kWhere, 0, "No file is named.");

    try {
        // `adopt` may throw with some members already set, hence the reset in the handler below.
        const CharString problem = adopt(readLutFile(path));
        if (problem.empty())
            return {};
        *this = {};
        return makeError(kWhere, 0, "%s", problem.ptr());
    } catch (const std::bad_alloc&) {
        *this = {};
        return makeError(kWhere, 0, "There is no memory for the table.");
    }
}

CharString LutTable::adopt(LutContents contents)
{
    // Checked before any member changes; the arithmetic below relies on a size of at least 2.
    if (CharString problem = contents.findProblem(); !problem.empty())
        return problem;

    is3D = contents.is3D;
    size = contents.size;
    domainMin = contents.domainMin;
    // A domain from 0 to 1 with 33 entries gives a scale of 32, so an input of 0.5 lands on place
    // 16.
    scale = Color(static_cast<float>(size - 1)) / (contents.domainMax - contents.domainMin);

    shaperPositions = std::move(contents.shaper);
    for (std::size_t i = 1; i < shaperPositions.size(); ++i) {
        const float step = shaperPositions[i] - shaperPositions[i - 1];
        // Repeated positions get a slope of 0 instead of a division by zero. There is one slope
        // fewer than there are positions.
        shaperSlopes.push_back(step > 0 ? 1 / step : 0);
    }

    if (is3D)
        swapRedAndBlueAxes(contents.entries, size);
    entries.reserve(contents.entries.size());
    for (const Color& color : contents.entries)
        entries.push_back({{color.r, color.g, color.b, 0}});
    return {};
}

void LutTable::locateWithShaper(std::span<float> values) const
{
    const auto first = shaperPositions.begin();
    for (float& value : values) {
        // Written as a negation so that NaN also goes to place 0.
        if (!(value > *first)) {
            value = 0;
            continue;
        }

        // Finds the last position below the value. For positions 0, 0.25 and 1, an input of 0.5
        // gives node 1 and fraction 0.25 / 0.75, so place 1.33. Beyond the last position the node
        // is `size` - 1, which has no slope, and the fraction stays 0.
        const auto node = std::lower_bound(first + 1, shaperPositions.end(), value) - first - 1;
        const float fraction = node < size - 1 ? (value - first[node]) * shaperSlopes[node] : 0;
        value = static_cast<float>(node) + fraction;
    }
}

void LutTable::apply(Color* pixels, int count, bool toLog, bool toSrgb) const
{
    if (entries.empty())
        return;

    // Each step is a simple loop over a block that stays in the nearest cache.
    for (int done = 0; done < count; done += kBlockPixels) {
        Color* const block = pixels + done;
        // The last block may be short: 600 pixels run as 256, 256 and 88.
        const int length = std::min(count - done, kBlockPixels);
        const std::span values(components(block), 3 * length);

        if (toSrgb)
            encodeSRGB(values.data(), values.size());
        if (toLog)
            encodeLog(values);

        if (shaperPositions.empty())
            locateInDomain(block, length, domainMin, scale);
        else
            locateWithShaper(values);

        int nodes[3 * kBlockPixels];
        splitPlaces(values.data(), nodes, 3 * length, size);
        if (is3D)
            interpolateCube(entries.data(), size, nodes, block, length);
        else
            interpolateCurves(entries.data(), nodes, block, length);

        // The table's values are in the space that it was looked up in.
        if (toLog)
            decodeLog(values);
        // Decoding undoes the encodings in reverse order, log first, because sRGB was applied
        // first.
        if (toSrgb)
            decodeSRGB(values.data(), values.size());
    }
}

} // namespace kelm
