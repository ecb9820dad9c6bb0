// The colour corrector that pixels pass through on their way to the screen, the host or a file.
#pragma once

#include "image/color.h"

#include <span>

/// A series is one `begin`, any number of `apply` calls with the same mode, and one `end`.
class ColCor {
public:
    /// What the corrected pixels are for.
    static constexpr int kApplyForDisplay = 0;
    static constexpr int kApplyForOutput = 1;
    static constexpr int kApplyHostDefined = 2;    ///< Corrected as for the display.
    static constexpr int kApplyWithoutDisplay = 3; ///< The display correction is left out.

    virtual ~ColCor() = default;

    /// Corrects `count` pixels of row `y` from column `x` in place. `alpha` is null or holds the
    /// alpha of each pixel three times. Callers ignore the result.
    virtual int apply(TUtils::Color* pixels, const TUtils::Color* alpha, int count, int x, int y,
                      int mode) = 0;

    /// `severalThreads` announces that `apply` will be called from several threads at once.
    /// `colorSpace` is the image's setup value.
    virtual void begin(int /*mode*/, bool /*severalThreads*/, int /*colorSpace*/) {}

    virtual void end(int /*mode*/) {}
};

namespace TUtils {

/// Borrowed correctors in the order in which they apply. Null entries are skipped.
using ColCorList = std::span<ColCor* const>;

inline void applyCorrectors(ColCorList correctors, Color* pixels, const Color* alpha, int count,
                            int x, int y, int mode)
{
    for (ColCor* corrector : correctors) {
        if (corrector)
            corrector->apply(pixels, alpha, count, x, y, mode);
    }
}

/// Begins a series on every corrector of a list, and ends it when it goes out of scope.
class ColCorSeries {
public:
    ColCorSeries(ColCorList list, int applyMode, bool severalThreads, int colorSpace)
        : correctors(list), mode(applyMode)
    {
        for (ColCor* corrector : correctors) {
            if (corrector)
                corrector->begin(mode, severalThreads, colorSpace);
        }
    }

    ~ColCorSeries()
    {
        for (ColCor* corrector : correctors) {
            if (corrector)
                corrector->end(mode);
        }
    }

    ColCorSeries(const ColCorSeries&) = delete;
    ColCorSeries& operator=(const ColCorSeries&) = delete;

private:
    ColCorList correctors;
    int mode;
};

} // namespace TUtils
