// Maps pixels through the curves of red, green and blue, and then through the master curve.
#pragma once

#include "kelm2/layers/layer_color_corrector.h"
#include "kelm2/properties/curves/multi_curve_bezier.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace kelm {

/// A copy of the edited curves of a set, with their sample tables filled. It never changes, so the
/// correctors of many dirty rectangles share it.
class SampledCurves {
public:
    /// The caller holds the lock of `set`, here and for `matches`.
    explicit SampledCurves(const MultiCurveBezier& set);

    bool matches(const MultiCurveBezier& set) const;

    /// Null for a channel that has the default curve.
    const TUtils::Bezier::BezierFunction* get(int channel) const
    {
        return curves[channel] ? &*curves[channel] : nullptr;
    }

    /// A sample, and the next on its grid.
    struct alignas(8) SamplePair {
        float value;
        float next;
    };

    /// Gives each component what its curve and then the master curve make of it, interpolated
    /// between the two nearest samples; beyond the samples, its own curve is evaluated exactly.
    void applySampled(TUtils::Color* pixels, int count) const;

private:
    void composeSamples(int component);
    void mapUnsampled(int component, TUtils::Color* pixels, const float* places, int count) const;

    std::array<std::optional<TUtils::Bezier::BezierFunction>, MultiCurveBezier::kChannelCount>
        curves;

    /// For each component, the grid of the first curve that it meets. `composed` holds what both
    /// curves make of each of its samples, exactly, so that one look-up stands for two, each beside
    /// the next.
    std::array<TUtils::Bezier::SampleGrid, 3> grids;
    std::array<int, 3> starts{}; ///< Of each component in `composed`.
    std::vector<SamplePair> composed;
};

/// The display interpolates between samples, within an 8-bit step of the exact values that
/// pixels for a file get.
class CurveColorCorrector final : public LayerColorCorrector {
public:
    explicit CurveColorCorrector(std::shared_ptr<const SampledCurves> curves)
        : curves(std::move(curves))
    {}

    void apply(TUtils::Color* pixels, const TUtils::Color* alpha, int count, int x, int y,
               int mode) override;

private:
    const std::shared_ptr<const SampledCurves> curves;
};

} // namespace kelm
