// Little CMS's answers for the pixels of a linear ACEScg image, to judge the display against.
#pragma once

#include "image/color.h"

namespace kelm::test {

inline constexpr char kSrgbProfile[] = "/usr/share/color/icc/sRGB.icc";

/// Immutable once made, as its transforms keep no cache.
class LittleCmsJudge {
public:
    LittleCmsJudge();
    ~LittleCmsJudge();

    LittleCmsJudge(const LittleCmsJudge&) = delete;
    LittleCmsJudge& operator=(const LittleCmsJudge&) = delete;

    TUtils::Color toLinearSrgb(TUtils::Color pixel) const;

    /// Through the ICC profile `kSrgbProfile`.
    TUtils::Color toSrgbProfile(TUtils::Color pixel) const;

private:
    void* toLinear = nullptr;
    void* toSrgb = nullptr;
};

} // namespace kelm::test
