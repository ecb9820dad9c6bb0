/*
 * Runs a square of image pixels through the layer correction up to the target layer, and averages
 * what arrives there. A callback copies the colours handed to the target and answers false at that
 * point. The samples are then put through the display correction and averaged again. When the
 * target is never met or a channel is missing, there are no samples and both means are black.
 */
#include "utils/kelm2/kelm2_qt/src/curves/pixel_sampler.h"

#include "image/color_spaces.h"
#include "image/region_data.h"
#include "kelm2/layers/layer_manager.h"

#include <numeric>

namespace kelm {
namespace {

using TUtils::Color;

constexpr int kMode = ColCor::kApplyForDisplay;

/// Keeps the input of one layer, and spares the layers after it.
struct PixelSampler final : BeforeApplyLayerCallback {
    explicit PixelSampler(const Layer* target) : target(target) {}

    bool beforeApplyLayer(const Layer* layer, const Color* pixels, const Color*, int count, int,
                          int, int) override
    {
        // Appends, since the square is corrected row by row and each row brings its own run.
        if (layer == target)
            samples.insert(samples.end(), pixels, pixels + count);
        return layer != target;
    }

    const Layer* const target;
    std::vector<Color> samples;
};

Color meanOf(const std::vector<Color>& samples)
{
    const Color sum = std::accumulate(samples.begin(), samples.end(), Color{});
    return samples.empty() ? sum : sum * (1.0f / static_cast<float>(samples.size()));
}

std::vector<Color> sampleSquare(LayerManager& layers, const Layer* target,
                                const TUtils::TNRegionData& image, const Rect& square)
{
    const TUtils::ChunkedBuffer* const colors =
        image.getColorBuffer(image.findChannelByAlias(TUtils::kAliasRgb));
    const TUtils::ChunkedBuffer* const alphas =
        image.getColorBuffer(image.findChannelByAlias(TUtils::kAliasAlpha));
    // Declared before the corrector that is given its address, so it is destroyed after it.
    PixelSampler sampler(target);
    const auto corrector = layers.createTreeCorrector(image, CorrectorScope::WholeTree, &sampler);
    if (!corrector || !colors || !alphas)
        return {};

    std::vector<Color> colorRun(square.width());
    std::vector<Color> alphaRun(square.width());
    corrector->begin(kMode, false, TUtils::kColorSpaceLinearSrgb);
    for (int y = square.y0; y < square.y1; ++y) {
        // Width 100, y 2 and x0 5 give index 205; the product is formed in 64 bits, so large
        // images do not overflow an int.
        const std::int64_t first = std::int64_t{y} * image.getWidth() + square.x0;
        colors->readRun(colorRun.data(), first, square.width());
        alphas->readRun(alphaRun.data(), first, square.width());
        corrector->apply(colorRun.data(), alphaRun.data(), square.width(), square.x0, y, kMode);
    }
    corrector->end(kMode);
    return sampler.samples;
}

} // namespace

PixelSample sampleLayerInput(LayerManager& layers, const Layer* target,
                             const TUtils::TNRegionData& image, Point centre, int size)
{
    // Size 5 gives reach 2, so centre 10 spans 8 up to but excluding 13. Around the image corner
    // (0, 0) the same square shrinks to 3 by 3 pixels.
    const int reach = (size - 1) / 2;
    const Rect square =
        intersect({centre.x - reach, centre.y - reach, centre.x + reach + 1, centre.y + reach + 1},
                  {0, 0, image.getWidth(), image.getHeight()});
    std::vector<Color> samples = sampleSquare(layers, target, image, square);
    // Taken before the display correction, which overwrites the samples in place.
    const Color raw = meanOf(samples);

    if (const auto display = layers.createTreeCorrector(image, CorrectorScope::DisplayOnly)) {
        display->begin(kMode, false, TUtils::kColorSpaceLinearSrgb);
        display->apply(samples.data(), nullptr, static_cast<int>(samples.size()), 0, 0, kMode);
        display->end(kMode);
    }
    return {raw, meanOf(samples)};
}

} // namespace kelm
