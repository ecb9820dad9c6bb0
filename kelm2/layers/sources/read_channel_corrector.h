// The corrector that replaces pixels by those of a render channel.
#pragma once

#include "kelm2/layers/layer_color_corrector.h"

#include <memory>

namespace TUtils {
class ChunkedBuffer;
class TNRegionData;
} // namespace TUtils

namespace kelm {

class ReadRECC final : public LayerColorCorrector {
public:
    /// Null unless `image` has a colour channel with pixels at that index.
    static std::unique_ptr<ReadRECC> make(const TUtils::TNRegionData& image, int channelIndex);

    /// Borrows `colors`.
    ReadRECC(const TUtils::ChunkedBuffer& colors, int width) : colors(colors), width(width) {}

    void apply(TUtils::Color* pixels, const TUtils::Color* alpha, int count, int x, int y,
               int mode) override;

private:
    const TUtils::ChunkedBuffer& colors;
    const int width;
};

bool isColorChannel(const TUtils::TNRegionData& image, int channelIndex);

} // namespace kelm
