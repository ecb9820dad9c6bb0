// The settings record of the host's denoiser.
#pragma once

#include "kelm2/core/api/post_effects.h"

#include <array>

namespace TUtils {

/// The fields that the frame buffer only carries are named by their offset in the whole
/// `DenoiserPostEffectParams`.
struct DenoiseParams {
    float strength = 1.0f;
    float radius = 10.0f;
    std::int32_t hostField16 = 1;
    std::int32_t hostField20 = 0;
    float hostField24 = 0.001f;
    std::array<std::uint64_t, 2> hostFields32{};
    std::int32_t hostField48 = 0;
    std::int32_t hostField52 = -1;
    float hostField56 = 0.0f;
    std::int32_t hostField60 = -1;
    std::int32_t hostField64 = 2; ///< The frame buffer always hands back 0.
    std::int32_t hostField68 = 0; ///< Likewise.
    std::int32_t hostField72 = 0;
    std::int32_t hostField76 = 0;
    std::uint64_t hostField80 = 0;
    std::int32_t hostField88 = 1;
    std::int32_t hostField92 = 0;
    std::uint8_t hostField96 = 0;
    std::array<std::uint8_t, 7> padding{};
};

/// The denoiser writes the channel `kAliasDenoiserResult`, and needs `kAliasDenoiserElement`.
class DenoiserPostEffectParams final : public PostEffectParams, public DenoiseParams {
public:
    /// With this mode the user cannot change any setting but `active`.
    static constexpr std::int32_t kHardwareModeFixed = 3;

    int getEffectId() const override { return kPostEffectDenoiser; }

    /// Whether the host runs the denoiser. `TovanKELM2Core::isPostEffectActive` does not tell.
    std::int32_t active = 0;

    std::int32_t hostField108 = 1;

    /// 0 or 1 as the user chose; `kHardwareModeFixed` is never overwritten.
    std::int32_t hardwareMode = 1;
};

static_assert(sizeof(DenoiserPostEffectParams) == 120);

} // namespace TUtils
