// The layers tab inside the whole window, judged by the pixels on the screen.
#include "kelm2/layers/layer_manager.h"
#include "tests/support/qt/test_window.h"
#include "utils/kelm2/kelm2_qt/src/layers/qt_layers_tree.h"
#include "utils/kelm2/kelm2_qt/src/properties/qt_properties.h"
#include "utils/kelm2/kelm2_qt/src/properties/qt_property_handler.h"
#include "utils/kelm2/kelm2_qt/src/view/qt_render_view.h"

#include <QSlider>
#include <QTest>

namespace kelm::test {
namespace {

using LayersInWindow = WindowTest;

TEST_F(LayersInWindow, ASliderAndASwitchChangeTheDisplayedImage)
{
    open();
    render(64, 64, TUtils::Color(0.25f));

    // Takes the red part of the pixel in the middle of the view, and repeats the grab until it has
    // the level or the wait runs out.
    const auto showsGrey = [&view = find<QtRenderView>()](int level) {
        return waitUntil(
            [&] { return qRed(view.grab().toImage().pixel(view.rect().center())) == level; });
    };
    EXPECT_TRUE(showsGrey(137)); // 0.25 in sRGB.

    ErrorChain error;
    const Layer* const layer = members.layerManager.createLayer(layer_class::kExposure, {}, error);
    const QWidget* const row = find<QtProperties>().findRow(layer->findProperty("exposure"));
    // The slider counts in thousandths, so this is an exposure of 1. It doubles 0.25 to 0.5, which
    // is 188 in sRGB.
    row->findChild<QSlider*>()->setValue(1000);
    EXPECT_TRUE(showsGrey(188));

    QtLayersTree& tree = find<QtLayersTree>();
    const int y = tree.visualItemRect(tree.findRow(layer)).center().y();
    // The switch is at the left edge of the row. Turning the layer off has to bring back the first
    // grey.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, {5, y});
    EXPECT_TRUE(showsGrey(137));
}

} // namespace
} // namespace kelm::test
