// The colour correctors that a raw image file applies to its RGB channel while writing.
#pragma once

#include "image/color.h"

#include <mutex>
#include <span>

class ColCor;

class RIFileData {
public:
    /// Holds the correctors between their `begin` and `end`. Passes that overlap on several threads
    /// share one such pair, because only `apply` may be called concurrently.
    class Pass {
    public:
        Pass(const RIFileData& data, int colorSpace);
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        ~Pass();

        /// Corrects one row in place; `alpha` may be null.
        void apply(TUtils::Color* row, const TUtils::Color* alpha, int width, int x, int y) const;

    private:
        const RIFileData& data;
    };

    /// Borrows the array, in which null entries are skipped.
    void set(bool enabled, int count, ColCor* const* array);

    /// Whether a channel written with these region flags gets corrected.
    bool appliesTo(int flags, int alias) const;

private:
    std::span<ColCor* const> correctors; ///< Empty while disabled.

    mutable std::mutex passLock;
    mutable int openPasses = 0; ///< Guarded by `passLock`.
};
