/*
 * Registers four brush settings, each with a default and a range.
 */
#include "utils/kelm2/kelm2_qt/src/view/qt_painter.h"

namespace kelm {

// The manager base has to be constructed before the owner base, which takes a reference to it.
QtPainter::QtPainter(QtRenderView* view, LocalizationManager& localization)
    : PropertyOwnerManager(localization),
      PropertyOwner(static_cast<PropertyOwnerManager&>(*this)),
      view(view),
      brushWidth(addFloat({"brush_width", "Brush Size"}, 50, {}, {1, 1000})),
      brushOpacity(addFloat({"brush_opacity", "Brush Opacity"}, 0.5f, {}, {0.01f, 1})),
      brushDottiness(addFloat({"brush_dottiness", "Brush Dottiness"}, 0.05f, {}, {0.01f, 1})),
      brushHardness(addFloat({"brush_hardness", "Brush Hardness"}, 1, {}, {0, 1}))
{}

} // namespace kelm
