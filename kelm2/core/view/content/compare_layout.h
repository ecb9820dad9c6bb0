// Places compare images of different sizes on one canvas.
#pragma once

#include "kelm2/core/api/geometry.h"
#include "kelm2/history/compare_state.h"

#include <array>
#include <optional>

namespace kelm {

enum class CompareFitMode;

/// By slot: where its image lies on the canvas. Slot 0, the shown image, is always the whole.
using SlotPlacements = std::array<NormRect, kCompareSlotCount + 1>;

/// By slot; empty without an image, and for slot 0.
using SlotSizes = std::array<Size, kCompareSlotCount + 1>;

struct CompareLayout {
    Size canvas;
    SlotPlacements placements; ///< All zero for a slot without an image.
};

/// The canvas takes in every image, unless it is given. Nothing when it would be empty.
std::optional<CompareLayout> layoutCompareImages(const SlotSizes& sizes, CompareFitMode fit,
                                                 std::optional<Size> fixedCanvas);

/// Between the coordinates of the canvas and those of an image that lies at `placement` on it.
NormPoint canvasToImage(NormPoint point, const NormRect& placement);
NormRect canvasToImage(const NormRect& area, const NormRect& placement);
NormRect imageToCanvas(const NormRect& area, const NormRect& placement);

} // namespace kelm
