// What a layer does to pixels.
#pragma once

#include "image/col_cor.h"
#include "image/color.h"

namespace kelm {

/// A layer makes one for an image. Between `begin` and `end` many threads apply it at once, so
/// `apply` changes no shared state. `mode` is one of the apply modes of `ColCor`.
class LayerColorCorrector {
public:
    virtual ~LayerColorCorrector() = default;

    /// Some callers begin and end around every single pixel, so both must be cheap.
    virtual void begin(int /*mode*/, int /*colorSpace*/) {}

    /// Changes `count` pixels of row `y`, from column `x`, in place. `alpha` is null or holds the
    /// alpha of each pixel three times.
    virtual void apply(TUtils::Color* pixels, const TUtils::Color* alpha, int count, int x, int y,
                       int mode) = 0;

    virtual void end(int /*mode*/) {}
};

} // namespace kelm
