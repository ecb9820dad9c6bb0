// A toy lens effect: the bright parts of the image, blurred.
#pragma once

#include "host/effects/toy_effect.h"
#include "kelm2/core/api/lens_effects_settings.h"

#include <vector>

namespace host {

/// Of its many settings it heeds the threshold, the size, the saturation and the blades.
class LensEffect final : public ToyEffect<SettingsLensEffects> {
public:
    int flags() const override { return getSettings().glareOn ? TUtils::kPostEffectRuns : 0; }
    const char* name() const override { return "Lens effects"; }
    int channelId() const override;
    void getResults(TUtils::PostEffectResults& results) const override;

private:
    void filter(const EffectJob& job, const SettingsLensEffects& settings) override;

    std::vector<float> aperture; ///< Written and read within one run.
};

} // namespace host
