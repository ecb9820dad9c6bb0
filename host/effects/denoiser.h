// A toy denoiser: a blur that stops at edges.
#pragma once

#include "host/effects/toy_effect.h"
#include "kelm2/core/api/denoiser_params.h"

namespace host {

class Denoiser final : public ToyEffect<TUtils::DenoiserPostEffectParams> {
public:
    Denoiser();

    int flags() const override { return getSettings().active ? TUtils::kPostEffectRuns : 0; }
    const char* name() const override { return "Denoiser"; }
    int channelId() const override { return TUtils::kAliasDenoiserResult; }

private:
    void filter(const EffectJob& job, const TUtils::DenoiserPostEffectParams& settings) override;
};

} // namespace host
