// The property panel's row for the curves of a curves layer.
#pragma once

#include "kelm2/core/view/render_view_observer.h"
#include "kelm2/properties/property_observer.h"
#include "utils/kelm2/kelm2_qt/src/common/gui_dispatcher.h"
#include "utils/kelm2/kelm2_qt/src/properties/qt_property_handler.h"

namespace kelm {

class Layer;
class LayerManager;
class PropertyCurve;
class TovanMultiCurveWidget;

/// Holds the curve editor, and samples the layer's input for its pixel picker.
class QtPropertyHandler_Curve final : public QtPropertyHandler,
                                      private RenderViewObserver,
                                      private PropertyObserver {
public:
    /// The property's owner is a layer.
    QtPropertyHandler_Curve(QtProperties& panel, QBoxLayout& layout, PropertyCurve& property);
    ~QtPropertyHandler_Curve() override;

private:
    void updateUI() override;
    void propModelValueChanged() override;

    /// Any thread.
    void onPropertyChanged(PropertyOwner* changedOwner, Property* changed) override;
    void onPixelPicked(Point pixel, TUtils::TNRegionData& image) override;

    PropertyCurve& curves;
    const Layer* const layer; ///< Outside `withProperty` it may be gone: only compare it.
    LayerManager& layerManager;
    TovanMultiCurveWidget* const editor;

    bool writing = false; ///< The change that is being announced is the editor's own.
    std::atomic<bool> layerEnabled;
    std::atomic<int> sampleSize = 0;
    GuiDispatcher gui;
};

} // namespace kelm
