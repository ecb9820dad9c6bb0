// The layers tab, shown with the built-in look beside a real core.
#pragma once

#include "kelm2/layers/layer_manager.h"
#include "tests/support/core/test_core.h"
#include "tests/support/qt/widget_input.h"
#include "utils/kelm2/kelm2_qt/src/common/ui_context.h"
#include "utils/kelm2/kelm2_qt/src/layers/qt_layers_tree.h"
#include "utils/kelm2/kelm2_qt/src/layers/qt_tab_layers.h"
#include "utils/kelm2/kelm2_qt/src/properties/qt_properties.h"
#include "utils/kelm2/kelm2_qt/src/properties/qt_property_handler.h"

#include <memory>
#include <stdexcept>

namespace kelm::test {

/// Starts with the default tree over a grey render.
class LayersTabTest : public CoreTest {
public:
    LayersTabTest();

    Layer& find(const char* classId) { return *manager.findLayerByClass(classId); }

    /// The new layer is selected.
    Layer& create(const char* classId, const char* name, const Table<Layer*>& at = {});

    void select(std::initializer_list<const Layer*> layers);

    /// Renders with that many lights, named "L0" and so on, and shows the Sorvel layer's rows.
    Layer& showSorvel(int lightCount);

    /// The first pixel of the render as the layers correct it for the display.
    TUtils::Color getShownColor();

    /// The first widget of its class in the row of a property. Throws when there is none.
    template <class Widget>
    Widget& editor(const PropertyOwner& owner, const char* name)
    {
        const QWidget* const row = panel->findRow(owner.findProperty(name));
        Widget* const widget = row ? row->findChild<Widget*>() : nullptr;
        if (!widget)
            throw std::runtime_error(std::string("No such editor for ") + name);
        return *widget;
    }

    LayerManager& manager = members.layerManager;
    UIContext ui;
    std::unique_ptr<QtTabLayers> tab;
    QtLayersTree* tree = nullptr;
    QtProperties* panel = nullptr;
};

} // namespace kelm::test
