// The brush settings of the render view. No tool paints with them.
#pragma once

#include "kelm2/properties/property_owner.h"
#include "kelm2/properties/property_owner_manager.h"

#include <QColor>
#include <QImage>

namespace kelm {

class QtRenderView;

/// Is its own manager, so that nothing saves or shows its properties.
class QtPainter final : private PropertyOwnerManager, public PropertyOwner {
public:
    /// Borrows both: `view` owns the painter, and `localization` outlives it.
    QtPainter(QtRenderView* view, LocalizationManager& localization);

    const char* getTypeName() const override { return "preferences.painter"; }
    CharString getDisplayName() const override { return "Painter Preferences"; }

    QtRenderView* const view;

    PropertyFloat* const brushWidth;
    PropertyFloat* const brushOpacity;
    PropertyFloat* const brushDottiness;
    PropertyFloat* const brushHardness;

    QImage brushImage;
    QColor foregroundColor = Qt::white;
    QColor backgroundColor = Qt::black;
};

} // namespace kelm
