/*
 * Turns the light above a threshold into a glare and draws the shape of the aperture. `filter`
 * writes each row's excess light to the destination and smears it there, then smears the columns
 * in place, so the source stays as it was. The aperture is kept in a member, which `getResults`
 * lends out until the next `filter` replaces it.
 */
#include "host/effects/lens_effect.h"

#include "host/parallel_for.h"
#include "host/render/channels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace host {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

Color excessOver(float threshold, float saturation, Color color)
{
    const float brightness = color.average();
    // The negated test also sends a NaN brightness to black.
    if (!(brightness > threshold))
        return {};

    // Tinting keeps the mean, so the result's mean is the excess: a brightness of 4 over a
    // threshold of 1 is scaled by 0.75 to 3.
    const Color tinted = color * saturation + Color(brightness * (1 - saturation));
    return tinted * ((brightness - threshold) / brightness);
}

/// Spreads each of `count` pixels both ways, in tails that fall to 1/e after `reach` pixels.
template <typename PixelAt>
void smear(int count, float reach, PixelAt pixelAt)
{
    const float kept = std::exp(-1 / reach);
    Color carried{};
    for (int i = 0; i < count; ++i)
        pixelAt(i) = carried = carried * kept + pixelAt(i) * (1 - kept);

    // The way back works on the first pass's result and starts from black again, as if no light
    // lay beyond the last pixel.
    carried = {};
    for (int i = count - 1; i >= 0; --i)
        pixelAt(i) = carried = carried * kept + pixelAt(i) * (1 - kept);
}

/// A regular polygon, or a disc without blades.
std::vector<float> drawAperture(const SettingsLensEffects& settings)
{
    constexpr int kSide = LensEffectResults::kApertureSide;
    constexpr float kRadius = kSide * 0.4f;
    // With two blades the cosine that divides below could reach zero.
    const float sector = 2 * kPi / static_cast<float>(std::max(settings.bladeCount, 3));
    const float rotation = settings.bladeRotation * kPi / 180;

    std::vector<float> pixels;
    for (int y = -kSide / 2; y < kSide / 2; ++y) {
        for (int x = -kSide / 2; x < kSide / 2; ++x) {
            const float offCentre = std::remainder(std::atan2(y, x) - rotation, sector);
            // The angle is measured from the middle of the nearest side. With six blades the edge
            // lies at 0.87 of the radius there, and at the full radius in the corners, 30 degrees
            // away.
            const float edge = settings.bladesOn ? std::cos(sector / 2) / std::cos(offCentre) : 1;
            pixels.push_back(std::clamp<float>(edge * kRadius - std::hypot(x, y), 0, 1));
        }
    }
    return pixels;
}

} // namespace

int LensEffect::channelId() const
{
    return kAliasGlare;
}

void LensEffect::getResults(TUtils::PostEffectResults& results) const
{
    static_cast<LensEffectResults&>(results).aperture =
        aperture.empty() ? nullptr : aperture.data();
}

void LensEffect::filter(const EffectJob& job, const SettingsLensEffects& settings)
{
    aperture = drawAperture(settings);
    // A size of 20 on an image 1000 pixels wide gives a reach of 10 pixels.
    const float reach = std::max(settings.glareSize * static_cast<float>(job.width) / 2000, 0.5f);

    parallelFor(job.pool, job.height, [&](int y) {
        Color* row = job.destinationRow(y);
        std::transform(job.sourceRow(y), job.sourceRow(y) + job.width, row, [&](Color color) {
            return excessOver(settings.glareThreshold, settings.saturation, color);
        });
        smear(job.width, reach, [&](int x) -> Color& { return row[x]; });
    });
    // Columns cross the rows of the first loop, so they can start only once that loop is done.
    parallelFor(job.pool, job.width, [&](int x) {
        if (!job.isAborted())
            smear(job.height, reach, [&](int y) -> Color& { return job.destinationRow(y)[x]; });
    });
}

} // namespace host
