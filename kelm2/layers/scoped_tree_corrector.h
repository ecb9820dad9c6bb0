// The corrector for one reading of one channel, built when it is first asked for.
#pragma once

#include "kelm2/layers/tree_corrector.h"

#include <memory>

namespace TUtils {
struct Channel;
}

namespace kelm {

class LayerManager;

/// Lives on the stack of the reading. Borrows the manager and the image.
class ScopedTreeCorrector {
public:
    ScopedTreeCorrector(LayerManager& manager, const TUtils::TNRegionData& image)
        : manager(manager), image(image)
    {}

    /// Null without a tree, and for a channel that is not to be colour-corrected, unless
    /// TOVAN_KELM_COLOR_CORRECT_ALL says otherwise. Once built, the same corrector is the answer
    /// for every channel. `channel` may be null.
    LayerTreeColCorr* getChannelCorrector(const TUtils::Channel* channel,
                                          CorrectorScope scope = CorrectorScope::ByChannel);

private:
    LayerManager& manager;
    const TUtils::TNRegionData& image;
    std::unique_ptr<LayerTreeColCorr> corrector;
    bool built = false;
};

} // namespace kelm
