/*
 * Connects the curve property, its editor widget and the pixels picked in the render view. Edits
 * flow from the editor into the property, and outside changes flow back through
 * propModelValueChanged. Picked pixels are sampled on the thread that reports them, and only the
 * result is handed to the GUI through the dispatcher. Two atomics tell those callbacks whether the
 * layer is enabled and how large a square to sample.
 */
#include "utils/kelm2/kelm2_qt/src/curves/curve_row.h"

#include "kelm2/core/core_members.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/layers/layer_manager.h"
#include "utils/kelm2/kelm2_qt/src/common/box_layouts.h"
#include "utils/kelm2/kelm2_qt/src/common/scoped_bool_restore.h"
#include "utils/kelm2/kelm2_qt/src/curves/curve_pixel_picker.h"
#include "utils/kelm2/kelm2_qt/src/curves/multi_curve_widget.h"
#include "utils/kelm2/kelm2_qt/src/curves/pixel_sampler.h"
#include "utils/kelm2/kelm2_qt/src/properties/qt_properties.h"

namespace kelm {

QtPropertyHandler_Curve::QtPropertyHandler_Curve(QtProperties& panel, QBoxLayout& layout,
                                                 PropertyCurve& property)
    : QtPropertyHandler(panel, layout, property),
      curves(property),
      layer(static_cast<const Layer*>(property.getOwner())),
      layerManager(layer->getLayerManager()),
      editor(
          new TovanMultiCurveWidget(panel, panel.getUIContext(), layerManager.getLocalization())),
      layerEnabled(layer->isEnabled())
{
    editor->setEnabled(layerEnabled);
    setLayout(createVBoxLayout());
    this->layout()->addWidget(editor);

    connect(editor, &TovanMultiCurveWidget::curveDataChanged, this,
            [this](const MultiCurveBezier& edited) {
                // While it is set, propModelValueChanged does not load the editor's own edit back
                // into it.
                const ScopedBoolRestore guard(writing);
                edit([&] { curves.setValue(edited); });
            });
    connect(editor, &TovanMultiCurveWidget::uiStateChanged, this,
            [this](const SharedArray<std::uint8_t>& state) {
                withProperty([&] { curves.getValue().setUiState(state); });
            });
    connect(&editor->getPicker(), &CurvePixelPicker::sampleSizeChanged, this,
            [this](int size) { sampleSize = size; });

    // Attached last, since callbacks may come from other threads as soon as this is done, and they
    // use the members above.
    PropertyObserver::attach(layerManager);
    RenderViewObserver::attach(layerManager.getMembers().renderView);
}

QtPropertyHandler_Curve::~QtPropertyHandler_Curve()
{
    // Detached before the members that the callbacks use are destroyed.
    RenderViewObserver::detach();
    PropertyObserver::detach();
}

void QtPropertyHandler_Curve::updateUI()
{
    editor->setHistograms(curves.getValue());
}

void QtPropertyHandler_Curve::propModelValueChanged()
{
    if (!writing)
        editor->setCurveData(curves.getValue());
}

void QtPropertyHandler_Curve::onPropertyChanged(PropertyOwner* changedOwner, Property* /*changed*/)
{
    if (changedOwner != layer || !isActive())
        return;

    // Stored at once, so that picks are refused without waiting for the GUI to run the lambda.
    layerEnabled = layer->isEnabled();
    gui.run([this] {
        if (!layerEnabled)
            editor->getPicker().setActive(false);
        editor->setEnabled(layerEnabled);
    });
}

void QtPropertyHandler_Curve::onPixelPicked(Point pixel, TUtils::TNRegionData& image)
{
    // Read once, so the size that was tested against 0 is also the size that is sampled.
    const int size = sampleSize;
    if (size == 0 || !layerEnabled || !isActive())
        return;

    const PixelSample sample = sampleLayerInput(layerManager, layer, image, pixel, size);
    gui.run([this, sample] {
        editor->getPicker().onPixelSelectedChanged(sample.raw, sample.displayCorrected);
    });
}

} // namespace kelm
