// The settings and the results of the host's lens effects: glare and bloom.
#pragma once

#include "foundation/text/char_string.h"
#include "kelm2/core/api/post_effects.h"

/// The channel that the lens effects write, which the frame buffer adds to the image.
constexpr const char* kGlareChannelName = "Glare";

/// Switches are 0 or 1, and angles are degrees. The fields that the frame buffer only carries are
/// named by their offset.
class SettingsLensEffects final : public TUtils::PostEffectParams {
public:
    int getEffectId() const override { return TUtils::kPostEffectLensEffects; }

    /// Gives every field but `hostField72` its first value.
    void reset()
    {
        const std::uint64_t kept = hostField72;
        *this = {};
        hostField72 = kept;
    }

    void copyFrom(const SettingsLensEffects& other) { *this = other; }

    std::int32_t hostField8 = 3;
    float bloomWeight = 0.4f;
    float saturation = 1.0f;
    std::int32_t glareOn = 0;
    float glareWeight = 1.0f; ///< The frame buffer leaves it at 1 and weights the result itself.
    float glareSize = 30.0f;
    std::int32_t builtInAperture = 1; ///< 0: the filter is the image at `filterImagePath`.
    std::int32_t hostField36 = 0;     ///< The frame buffer always hands back 1.
    std::int32_t coldWarm = 0;
    std::int32_t useObstacleImage = 0;
    float glareThreshold = 1.0f;
    std::int32_t interactive = 1;
    std::int32_t hardwareAccelerated = 1;

    std::int32_t bladesOn = 1;
    std::int32_t bladeCount = 6;
    float bladeRotation = 15.0f;
    std::uint64_t hostField72 = 0;
    float streakBlur = 0.2f;

    TUtils::CharString filterImagePath;
    TUtils::CharString obstacleImagePath;
    float filterRotation = 0.0f;

    std::int32_t occlusionOn = 0;
    std::int32_t occlusionSymmetric = 1;
    float occlusionPercent = 20.0f;
    float occlusionRotation = 0.0f;
    float occlusionArc = 100.0f;

    std::int32_t gratingOn = 0;
    float gratingLength = 10.0f;
    float gratingSlope = 0.0f;
    float gratingStrength = 1.0f;
    float gratingDensity = 50.0f;
    float gratingZoom = 5.0f;

    std::int32_t scratchesOn = 0;
    std::int32_t scratchPattern = 0; ///< Random, stripes, boxes, hexagons.
    std::int32_t scratchesSymmetric = 1;
    std::int32_t scratchMultiGlareCount = 1;
    std::int32_t scratchSeed = 0;
    float scratchDensity = 50.0f;
    float scratchStrength = 1.0f;
    float scratchSlopeVariance = 0.0f;
    float scratchWidthVariance = 0.0f;
    float scratchLength = 50.0f;
    float scratchZoom = 2.0f;
    float scratchRotation = 0.0f;

    std::int32_t dustOn = 0;
    std::int32_t dustPattern = 0; ///< Random, boxes, hexagons.
    float dustRadiusVariance = 0.0f;
    float dustStrength = 1.0f;
    float dustDensity = 50.0f;
    float dustZoom = 2.0f;
    float dustRotation = 0.0f;
    float dustJitter = 0.0f;

    float obstacleImageZoom = 1.0f;
    float obstacleImageRotation = 0.0f;
    float obstacleImageStrength = 1.0f;
    std::int32_t hostField244 = 0;
};

static_assert(sizeof(SettingsLensEffects) == 248);

/// Asked for inside `TovanKELM2Core::afterPostEffects`.
class LensEffectResults final : public TUtils::PostEffectResults {
public:
    static constexpr int kApertureSide = 312;

    int getEffectId() const override { return TUtils::kPostEffectLensEffects; }

    /// `kApertureSide` squared grey values, row by row, or null. They stay the host's, and must
    /// last until `afterPostEffects` returns.
    const float* aperture = nullptr;
};
