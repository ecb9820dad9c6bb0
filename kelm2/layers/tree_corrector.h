// The layer tree compiled for one image into a flat list of steps.
#pragma once

#include "image/col_cor.h"
#include "kelm2/layers/color/blend_mode.h"
#include "kelm2/layers/layer_color_corrector.h"

#include <memory>
#include <span>
#include <vector>

namespace TUtils {
class TNRegionData;
}

namespace kelm {

class Layer;

enum class CorrectorScope : int {
    WholeTree = 0,   ///< Every layer, then the display correction.
    DisplayOnly = 1, ///< The display correction alone.
    ByChannel = 2,   ///< The whole tree for the RGB colour channel, else the display correction.
};

/// Sees the input of every layer.
class BeforeApplyLayerCallback {
public:
    virtual ~BeforeApplyLayerCallback() = default;

    /// Runs on the threads that apply the corrector; false skips the rest of the steps for this
    /// run. The layer may have been deleted since the corrector was built: only compare it.
    virtual bool beforeApplyLayer(const Layer* layer, const TUtils::Color* pixels,
                                  const TUtils::Color* alpha, int count, int x, int y,
                                  int mode) = 0;
};

/// The layer manager builds it under its lock. It then stands apart from the tree and takes no
/// lock, and any number of threads may apply it at once.
class LayerTreeColCorr final : public ColCor {
public:
    struct Step {
        enum class Op {
            PushEmpty,   ///< Opens a scratch level for a layer that writes every pixel.
            PushCopy,    ///< Opens a scratch level as a copy of the current one.
            PopAndBlend, ///< Blends the current level onto the one below.
            Apply,
        };

        Op op = Op::Apply;
        BlendMode blendMode = BlendMode::Normal;
        float opacity = 1.0f;
        std::unique_ptr<LayerColorCorrector> corrector = nullptr; ///< A layer may have none.
        const Layer* layer = nullptr;
    };

    /// Without an enabled display correction under `root` there are no steps.
    LayerTreeColCorr(const TUtils::TNRegionData& image, const Layer& root, CorrectorScope scope,
                     BeforeApplyLayerCallback* callback);

    LayerTreeColCorr(const TUtils::TNRegionData& image, std::span<Layer* const> layers);

    void begin(int mode, bool severalThreads, int colorSpace) override;

    /// Answers 0, or -1 with the pixels untouched when there is no memory for the scratch levels.
    int apply(TUtils::Color* pixels, const TUtils::Color* alpha, int count, int x, int y,
              int mode) override;

    void end(int mode) override;

    std::span<const Step> getSteps() const { return steps; }

private:
    std::vector<Step> steps;
    int maxDepth = 0; ///< The most scratch levels that are open at once.
    BeforeApplyLayerCallback* const callback = nullptr;
};

} // namespace kelm
