// The last step of every tree corrector: exposure, then the display profile.
#pragma once

#include "kelm2/layers/color/linear_transform.h"
#include "kelm2/layers/display/display_profile.h"
#include "kelm2/layers/layer_color_corrector.h"
#include "kelm2/layers/shared_swap_buffer.h"

#include <optional>

namespace kelm {

class DCIccSlot;
class DCOcioState;

/// A snapshot of the layer's settings. Only a rebuilt ICC or OCIO transform still reaches it, at
/// its next `begin`.
class DCColorCorrector final : public LayerColorCorrector {
public:
    struct Settings {
        DisplayProfile profile = DisplayProfile::None;
        float exposure = 0.0f; ///< In stops.
        bool saveOcioInImage = false;
        int imageColorSpace = 0;
    };

    DCColorCorrector(const Settings& settings, const SharedSwapBuffer<DCIccSlot>& iccBuffer,
                     const SharedSwapBuffer<DCOcioState>& ocioBuffer);

    void begin(int mode, int colorSpace) override;
    void apply(TUtils::Color* pixels, const TUtils::Color* alpha, int count, int x, int y,
               int mode) override;
    void end(int mode) override;

private:
    const DisplayProfile profile;
    const bool saveOcioInImage;
    std::optional<float> exposureFactor;

    // Each only under its own profile.
    std::optional<RowMajorMatrix> toLinearSrgb;
    std::optional<SharedSwapBuffer<DCIccSlot>::Reader> icc;
    std::optional<SharedSwapBuffer<DCOcioState>::Reader> ocio;
};

} // namespace kelm
