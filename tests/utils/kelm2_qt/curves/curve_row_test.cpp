/*
 * Runs the curve row inside the whole window, with the layer stack, the render view and the key
 * handling around it. Each test starts from a rendered image, an exposure layer and a selected
 * curves layer, then acts on the view, the canvas or the layers and reads the result from the
 * stored property, the widgets or the shared members. Some changes reach the widgets through the
 * event loop, so tests settle before they look.
 */
#include "kelm2/core/preferences/user_preferences.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/core/view/shown_image.h"
#include "kelm2/history/history.h"
#include "kelm2/layers/layer_manager.h"
#include "tests/support/qt/test_window.h"
#include "tests/support/qt/widget_input.h"
#include "utils/kelm2/kelm2_qt/src/curves/canvas/curve_canvas.h"
#include "utils/kelm2/kelm2_qt/src/curves/curve_pixel_picker.h"
#include "utils/kelm2/kelm2_qt/src/curves/multi_curve_widget.h"
#include "utils/kelm2/kelm2_qt/src/curves/pixel_sampler.h"
#include "utils/kelm2/kelm2_qt/src/layers/qt_layers_tree.h"
#include "utils/kelm2/kelm2_qt/src/view/qt_render_view.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

namespace kelm::test {
namespace {

using TUtils::Color;

/// An image of 0.25 under an exposure of one stop, and above that the selected curves layer.
class CurveRow : public WindowTest {
public:
    CurveRow()
    {
        open();
        // The curves layer receives 0.25 * 2 = 0.5, because one stop of exposure doubles the
        // value.
        render(200, 100, Color(0.25f));
        create(layer_class::kExposure).findProperty<PropertyFloat>("exposure")->setValue(1);
        layer = &create(layer_class::kCurves);
    }

    Layer& create(const char* classId)
    {
        ErrorChain error;
        Layer* const made = members.layerManager.createLayer(classId, {}, error);
        settle();
        return *made;
    }

    BezierFunction storedCurve() const
    {
        // Reads what the layer holds, not what the canvas shows. The curve is copied out, since
        // the object that it is taken from is gone when the function returns.
        return *MultiCurveBezier(layer->findProperty<PropertyCurve>("curve_graph")->getValue())
                    .getCurve(0);
    }

    // The offset counts pixels from the view's centre, and a negative one lies above it. The pixel
    // info is updated by hand so that it is current when the caller goes on.
    void pointAtView(QEvent::Type type, int down, Qt::MouseButton button = Qt::NoButton)
    {
        QtRenderView& view = find<QtRenderView>();
        const QPoint at = view.rect().center() + QPoint(0, down);
        QMouseEvent event(type, at, view.mapToGlobal(at), button, Qt::LeftButton, {});
        QApplication::sendEvent(&view, &event);
        view.updatePixelInfo();
    }

    Layer* layer = nullptr;
};

TEST_F(CurveRow, ThePickerMakesOneSmoothPointInOneStep)
{
    members.renderView.pixelInfoCorrectedColors->setValue(true);
    CurvePixelPicker& picker = find<CurvePixelPicker>();
    picker.setActive(true);
    pointAtView(QEvent::MouseMove, 0);
    for (const QLabel* label : picker.findChildren<QLabel*>())
        EXPECT_EQ(label->text(), "0.500");
    // The swatch shows the linear 0.5 encoded as sRGB: about 0.7354 * 255, rounded to 188.
    EXPECT_TRUE(picker.findChild<QLabel*>()->parent()->findChild<QWidget*>()->styleSheet().contains(
        "rgb(188, 188, 188)"));

    TovanQtCurveWidget& canvas = find<TovanQtCurveWidget>();
    const double rise = -20 * canvas.getScene().view.y.valuesPerPixel();
    pointAtView(QEvent::MouseButtonPress, 0, Qt::LeftButton);
    // Each position is measured from the centre, where the press was, so the last one alone
    // decides the rise: 20 pixels, not 5 + 10 + 20 = 35.
    for (const int down : {-5, -10, -20})
        pointAtView(QEvent::MouseMove, down);
    pointAtView(QEvent::MouseButtonRelease, -20, Qt::LeftButton);

    const BezierFunction curve = storedCurve();
    ASSERT_EQ(curve.getPointCount(), 3);
    EXPECT_EQ(curve.getPoint(1).type, PointType::Smooth);
    EXPECT_NEAR(curve.getPoint(1).centre.x, 0.5f, 1e-5f);
    EXPECT_NEAR(curve.getPoint(1).centre.y, 0.5 + rise, 1e-4f);

    press(Qt::Key_Z, Qt::ControlModifier);
    // One undo takes back both the added point and its move.
    EXPECT_EQ(storedCurve().getPointCount(), 2);
    EXPECT_EQ(canvas.getUndoAction(), UndoAction::None);

    // The picker hands every key to the canvas, which passes the window's keys on.
    press(Qt::Key_Q);
    EXPECT_EQ(members.history.getCompareMode(), CompareMode::Horizontal);
}

TEST_F(CurveRow, TheWindowsKeysWorkWhileTheCanvasHasTheFocus)
{
    TovanQtCurveWidget& canvas = find<TovanQtCurveWidget>();
    // Without an active window no widget has the focus, and the keys below would have no receiver.
    getWindow().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&getWindow()));
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, canvas.rect().center());
    ASSERT_EQ(QApplication::focusWidget(), &canvas);

    const auto pressInFocus = [](Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QCoreApplication::processEvents();
    };
    const double zoom = members.renderView.getZoom();
    pressInFocus(Qt::Key_Plus);
    EXPECT_GT(members.renderView.getZoom(), zoom);
    pressInFocus(Qt::Key_Q);
    EXPECT_EQ(members.history.getCompareMode(), CompareMode::Horizontal);
    pressInFocus(Qt::Key_H);
    EXPECT_TRUE(members.userPreferences.uiPosAndSizes.historyCollapsed->getValue());

    // Escape needs a running render to abort, and take() clears the earlier commands so that the
    // count holds this one alone.
    beginRender(200, 100);
    listener.take();
    pressInFocus(Qt::Key_Escape);
    EXPECT_EQ(listener.count(HostCommand::AbortRender), 1);
    core.renderFinished();
}

TEST_F(CurveRow, TheEditorsStateOutlivesItsPanelAndAHiddenWindow)
{
    const Box2d zoomed{{0.25f, 0.25f}, {0.75f, 0.5f}};
    find<TovanQtCurveWidget>().movePoint(0, 1, {1, 0.5f});
    find<TovanQtCurveWidget>().updateCurveChannel(0b0110, true);
    find<TovanQtCurveWidget>().setViewRange(zoomed);
    find<CurvePixelPicker>().setSizeRow(3);
    ui->hideUI();
    ui->showUI();

    // The new layer takes the selection, which destroys the curve panel. Widgets found before are
    // gone, so the canvas is looked up again once the old row is selected.
    create(layer_class::kConstant);
    EXPECT_EQ(getWindow().findChild<TovanQtCurveWidget*>(), nullptr);
    find<QtLayersTree>().setCurrentItem(find<QtLayersTree>().findRow(layer));
    settle();

    const TovanQtCurveWidget& canvas = find<TovanQtCurveWidget>();
    EXPECT_EQ(canvas.getScene().view.getRange(), zoomed);
    EXPECT_EQ(canvas.getScene().channelMask, 0b0110);
    EXPECT_EQ(canvas.getUndoAction(), UndoAction::MovePoints);
    EXPECT_EQ(find<CurvePixelPicker>().getSizeRow(), 3);

    layer->setEnabled(false);
    EXPECT_FALSE(canvas.isEnabled());
}

TEST_F(CurveRow, ASquareAtTheCornerAveragesOnlyThePixelsInside)
{
    render(200, 100, [](int x, int y) { return Color(x, y, 1); });
    const ShownImage image(members.renderView);
    // The 5 by 5 square around (0, 99) covers x from -2 to 2 and y from 97 to 101, of which 0 to 2
    // and 97 to 99 exist. Their average (1, 98, 1) is doubled by the exposure. Around x = -9 the
    // square ends at -7 and holds no pixel.
    EXPECT_EQ(sampleLayerInput(members.layerManager, layer, *image, {0, 99}, 5).raw,
              Color(2, 196, 2));
    EXPECT_EQ(sampleLayerInput(members.layerManager, layer, *image, {-9, 0}, 5).raw, Color(0));
}

TEST_F(CurveRow, PickingSurvivesARenderAndTheLayersDeletion)
{
    members.renderView.pixelInfoCorrectedColors->setValue(true);
    find<CurvePixelPicker>().setActive(true);
    pointAtView(QEvent::MouseMove, 0);
    pointAtView(QEvent::MouseButtonPress, 0, Qt::LeftButton);

    beginRender(200, 100);
    // The layer goes away on another thread in the middle of the drag. The move and the release
    // that follow must cope with that, and the view must get its arrow cursor back.
    runOnHostThread([this] {
        for (int i = 0; i < 20; ++i)
            core.updateRect({{0, 0, 200, 100}});
        members.layerManager.deleteLayer(layer, false);
    });
    settle();
    pointAtView(QEvent::MouseMove, 9);
    pointAtView(QEvent::MouseButtonRelease, 9, Qt::LeftButton);
    core.renderFinished();
    EXPECT_EQ(find<QtRenderView>().cursor().shape(), Qt::ArrowCursor);
}

} // namespace
} // namespace kelm::test
