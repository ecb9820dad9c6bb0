/*
 * Blurs an image row by row in parallel, reading one channel and writing another, since a pixel's
 * neighbours must still be unfiltered when it is computed.
 */
#include "host/effects/denoiser.h"

#include "host/parallel_for.h"

#include <algorithm>
#include <cmath>

namespace host {
namespace {

using TUtils::Color;

/// The mean of a pixel's neighbours, each counting less the more it differs.
Color smooth(const EffectJob& job, int x, int y, int reach, float strength)
{
    const Color centre = job.sourceRow(y)[x];
    // The tolerance grows with brightness, so bright areas may vary more before they count as an
    // edge. The 0.004 keeps this divisor above zero for a black pixel.
    const float tolerance = strength * (0.004f + 0.05f * std::abs(centre.sum()));

    Color sum{};
    float weights = 0;
    for (int v = std::max(y - reach, 0); v <= std::min(y + reach, job.height - 1); ++v) {
        const Color* row = job.sourceRow(v);
        for (int u = std::max(x - reach, 0); u <= std::min(x + reach, job.width - 1); ++u) {
            const Color difference = (row[u] - centre) / tolerance;
            // A neighbour off by one tolerance in each component gets 1 / (1 + 1) = 0.5, squared
            // 0.25. The centre itself gets 1, so the sum of weights cannot be zero.
            const float closeness = 1 / (1 + (difference * difference).average());
            sum += row[u] * (closeness * closeness);
            weights += closeness * closeness;
        }
    }
    return sum / weights;
}

} // namespace

Denoiser::Denoiser()
{
    TUtils::DenoiserPostEffectParams settings;
    settings.active = 1;
    setParams(settings);
}

void Denoiser::filter(const EffectJob& job, const TUtils::DenoiserPostEffectParams& settings)
{
    // A radius of 12 gives 1 + 2 = 3, a window of 7 by 7 pixels.
    const int reach = 1 + static_cast<int>(std::clamp(settings.radius, 0.0f, 50.0f) / 5);
    const float strength = std::max(settings.strength, 0.1f);

    parallelFor(job.pool, job.height, [&](int y) {
        if (job.isAborted())
            return;
        for (int x = 0; x < job.width; ++x)
            job.destinationRow(y)[x] = smooth(job, x, y, reach, strength);
    });
}

} // namespace host
