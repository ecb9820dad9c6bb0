// The records through which the frame buffer and the host's post effects exchange settings.
#pragma once

namespace TUtils {

/// Effect ids.
constexpr int kPostEffectDenoiser = 0;
constexpr int kPostEffectLensEffects = 1;

/// The base of each effect's settings record.
class PostEffectParams {
public:
    virtual ~PostEffectParams() = default;

    /// The effect that the record belongs to.
    virtual int getEffectId() const = 0;
};

} // namespace TUtils
