// Draws parts of the view from the image of one slot.
#pragma once

#include "kelm2/core/display/display_image_builder.h"
#include "kelm2/core/view/shown_image.h"
#include "kelm2/core/view/view_state.h"
#include "kelm2/layers/scoped_tree_corrector.h"

#include <optional>

namespace kelm {

/// Holds the image and its corrector for as long as it lives. Slot 0 is the shown image, and 1 to 4
/// are the compare slots.
class SlotRenderer {
public:
    SlotRenderer(const RenderView& view, int slot, const ViewState& state);

    /// The view pixels that the slot's image covers, on its side of the compare split.
    Rect getCoveredRect() const;

    /// The view pixels that a rectangle of the slot's image touches.
    Rect imageRectToView(const Rect& imageRect) const;

    /// Gives `output` the size of `area`, or leaves it empty when there is nothing to show.
    void render(RGB24Image& output, const Rect& area, TUtils::ProgressCallback* progress) const;

private:
    std::optional<int> findChannel() const;

    const RenderView& view;
    const int slot;
    const ViewState state;
    const NormRect placement;
    const ShownImage image;
    std::optional<ScopedTreeCorrector> corrector;
    std::optional<DisplayImageRequest> request; ///< Empty when there is nothing to show.
};

} // namespace kelm
