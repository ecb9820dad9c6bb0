/*
 * Drives the curve editor as a user would and reads the outcome from its scene. The fixture shows
 * one 400 by 400 canvas inside an owner window, and its helpers turn curve coordinates into mouse,
 * wheel and menu events that the canvas handles before they return. The tests then look at the
 * live scene, which follows the canvas through edits, undo and view changes. Pointer positions
 * pass through pixels, so values reached by dragging are often compared within a pixel or two,
 * while values set directly can be compared exactly.
 */
#include "utils/kelm2/kelm2_qt/src/curves/canvas/curve_canvas.h"

#include "foundation/localization/localization_manager.h"
#include "tests/support/qt/widget_input.h"
#include "tests/support/temp_folder.h"
#include "utils/kelm2/kelm2_qt/src/common/style_sheet.h"
#include "utils/kelm2/kelm2_qt/src/common/ui_context.h"

#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

namespace kelm::test {
namespace {

constexpr int kMaster = MultiCurveBezier::kMaster;
constexpr int kRed = MultiCurveBezier::kRed;
constexpr int kGreen = MultiCurveBezier::kGreen;
// The fitted view spans 1.1 units over 400 pixels, about 0.00276 each, so this is a little more
// than one pixel.
constexpr float kOnePixel = 0.0035f;

class CurveCanvas : public testing::Test {
public:
    CurveCanvas()
    {
        loadStyleSheetFile(kBuiltinStyleSheet, owner);
        canvas.setParent(&owner);
        canvas.resize(400, 400);
        canvas.updateCurveData({}, false);
        owner.show();
    }

    const BezierFunction& curve(int channel = kMaster) const { return scene.curve(channel); }
    // Point 1 is the end point at (1, 1) while the curve has its two default points, and the added
    // point once there are three.
    Vector2d middle(int channel = kMaster) const { return curve(channel).getPoint(1).centre; }

    void send(QEvent::Type type, Vector2d at, Qt::MouseButton button, Qt::MouseButtons held,
              Qt::KeyboardModifiers keys = {})
    {
        QMouseEvent event(type, scene.view.toPixel(at), button, held, keys);
        QApplication::sendEvent(&canvas, &event);
    }

    // Hovers first, as a real pointer would, then presses, moves in two steps and releases. Equal
    // ends make a plain click.
    void drag(Vector2d from, Vector2d to, Qt::KeyboardModifiers keys = {},
              Qt::MouseButton button = Qt::LeftButton)
    {
        send(QEvent::MouseMove, from, {}, {}, keys);
        send(QEvent::MouseButtonPress, from, button, button, keys);
        if (from != to) {
            send(QEvent::MouseMove, (from + to) / 2, {}, button, keys);
            send(QEvent::MouseMove, to, {}, button, keys);
        }
        send(QEvent::MouseButtonRelease, to, button, {}, keys);
    }

    // Sends the press, release, double click and release that Qt delivers for a double click, then
    // a hover so that the canvas looks again at what is under the pointer.
    void doubleClick(Vector2d at)
    {
        drag(at, at);
        send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, at, Qt::LeftButton, {});
        send(QEvent::MouseMove, at, {}, {});
    }

    void choose(const QString& entry, Vector2d at = {0.1f, 0.9f})
    {
        drag(at, at, {}, Qt::RightButton);
        QMenu* menu = canvas.findChild<QMenu*>();
        // These two entries sit in the submenu of the first action. The variable then no longer
        // points to the top menu, which is why that is looked up again to be closed.
        if (entry == "色阶" || entry == "默认")
            menu = menu->actions().front()->menu();
        findEntry(*menu, entry)->trigger();
        canvas.findChild<QMenu*>()->close();
        settle();
    }

    void turnWheel(int delta)
    {
        QWheelEvent event(scene.view.toExactPixel({0.5f, 0.5f}), {}, {}, {0, delta}, {}, {},
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&canvas, &event);
    }

    const UIContext ui;
    const std::unique_ptr<LocalizationManager> localization = newDefaultLocalizationManager();
    // Declared before the canvas, so the canvas is destroyed first and leaves its parent. In the
    // other order the owner would delete a child that was not made with new.
    QWidget owner;
    TovanQtCurveWidget canvas{*localization, owner};
    const CurveScene& scene = canvas.getScene();
};

TEST_F(CurveCanvas, FitsTheCurveAndZoomsWithinItsLimits)
{
    EXPECT_EQ(scene.view.getRange(), (Box2d{{-0.05f, -0.05f}, {1.05f, 1.05f}}));
    QStringList labels;
    for (const GridLine& line : scene.view.x.makeGrid(INT_MAX))
        labels << line.label;
    EXPECT_EQ(labels.join(' '), "0.0 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9 1.0");

    // One notch in halves the span of 1.1 around the centre: 0.5 - 0.55 / 2 = 0.225. One notch out
    // multiplies it by 1.5, so 0.55 becomes 0.825 and the upper end 0.9125; the two do not cancel
    // out.
    turnWheel(120);
    EXPECT_NEAR(scene.view.x.firstValue, 0.225f, 1e-5f);
    turnWheel(-120);
    EXPECT_NEAR(scene.view.y.lastValue, 0.9125f, 1e-5f);

    // Without a limit, thirty more notches would multiply the span by over 190000.
    for (int i = 0; i < 30; ++i)
        turnWheel(-120);
    EXPECT_LT(scene.view.x.lastValue - scene.view.x.firstValue, 100);
    canvas.setViewRange({{0, NAN}, {INFINITY, 1}});
    EXPECT_TRUE(scene.view.getRange().max.isFinite());
}

TEST_F(CurveCanvas, ADragIsOneStepAndSnapsOrLocks)
{
    doubleClick({0.5f, 0.1f}); // With one curve the marker finds it from any row.
    ASSERT_EQ(curve().getPointCount(), 3);
    EXPECT_EQ(curve().getPoint(1).type, PointType::Automatic);

    const Vector2d added = middle();
    drag(added, {0.5f, 0.75f});
    EXPECT_NEAR(curve().evaluate(0.5f), 0.75f, 2 * kOnePixel);
    EXPECT_EQ(canvas.getUndoText(), "撤消 move selected point(s)");
    canvas.undo();
    EXPECT_EQ(middle(), added);

    // The pointer goes 0.02 across but about 0.3 up, so Alt locks the smaller direction and x
    // stays. The new step also discards the undone one, which leaves nothing to redo.
    drag(added, {0.52f, 0.8f}, Qt::AltModifier);
    EXPECT_NEAR(middle().x, 0.5f, kOnePixel);
    EXPECT_EQ(canvas.getRedoAction(), UndoAction::None);

    choose("对齐网格");
    drag(middle(), {0.31f, 0.59f});
    EXPECT_FLOAT_EQ(middle().x, 0.3f);
    EXPECT_FLOAT_EQ(middle().y, 0.6f);
}

TEST_F(CurveCanvas, APointDraggedBesideTheEndKeepsTheCurveCalmAndCanBeClickedAgain)
{
    doubleClick({0.5f, 0.5f});
    ASSERT_EQ(curve().getPointCount(), 3);
    // Each round picks the point up where the last drag left it. Past 0.998 it is less than one
    // pixel from the end point at 1.
    for (int step = 0; step < 4 && middle().x < 0.998f; ++step)
        drag(middle(), {1, 0.5f});
    ASSERT_GT(middle().x, 0.998f);
    EXPECT_NEAR(middle().y, 0.5f, 2 * kOnePixel);
    for (int i = 0; i <= 1000; ++i) {
        const float y = curve().evaluate(i / 1000.0f);
        ASSERT_GE(y, -1e-6f) << i;
        ASSERT_LE(y, 1 + 1e-6f) << i;
    }

    // Anywhere on its dot, on either side.
    for (const float dx : {-kOnePixel, kOnePixel}) {
        // Clears the selection, so that the index checked below comes from this round's click.
        drag({0.2f, 0.9f}, {0.2f, 0.9f});
        ASSERT_EQ(curve().getSelectedCount(), 0) << dx;
        const Vector2d at = middle() + Vector2d{dx, 0};
        drag(at, at);
        EXPECT_EQ(curve().getSelectedIndex(0), 1) << dx;
        EXPECT_EQ(curve().getPointCount(), 3) << dx;
    }
}

TEST_F(CurveCanvas, AHandleDragMakesThePointSmoothAndScalesItsOpposite)
{
    for (const bool shift : {false, true}) {
        canvas.updateCurveData({}, false);
        doubleClick({0.5f, 0.5f});
        const BezierPoint before = curve().getPoint(1);
        drag(before.centre + before.right, before.centre + before.right / 2,
             shift ? Qt::ShiftModifier : Qt::NoModifier);

        EXPECT_EQ(curve().getPoint(1).type, PointType::Smooth);
        // The right handle was dragged to half its length: the left one shrinks by the same
        // factor, or keeps its length with Shift.
        EXPECT_NEAR(curve().getPoint(1).left.length() / before.left.length(), shift ? 1 : 0.5f,
                    0.05f);
    }
}

TEST_F(CurveCanvas, AnUndoneHandleDragLeavesThePointToMoveWithItsGroup)
{
    doubleClick({0.5f, 0.5f});
    const BezierPoint before = curve().getPoint(1);
    drag(before.centre + before.right, {0.6f, 0.7f});
    canvas.undo();

    // Control takes the end point along with the selected middle one. Both go down by 0.2, from
    // 0.5 to 0.3 for the middle, which fails if the drag still moves the handle of the undone
    // step.
    drag({1, 1}, {1, 0.8f}, Qt::ControlModifier);
    EXPECT_NEAR(middle().y, 0.3f, 2 * kOnePixel);
}

TEST_F(CurveCanvas, ADragEndsWhenItsReleaseWentElsewhere)
{
    send(QEvent::MouseMove, {1, 1}, {}, {});
    send(QEvent::MouseButtonPress, {1, 1}, Qt::LeftButton, Qt::LeftButton);
    // No button is held in this move, so the canvas must take the release as missed and leave the
    // end point where it was.
    send(QEvent::MouseMove, {0.8f, 0.5f}, {}, {});
    EXPECT_EQ(middle(), (Vector2d{1, 1}));
}

TEST_F(CurveCanvas, AnUndoTakesTheMarkerOffTheOldCurve)
{
    canvas.movePoint(kMaster, 1, {1, 0.5f});
    canvas.updateSelectedPixel(TUtils::Color(0.5f));
    ASSERT_TRUE(scene.marker);
    QTest::keyClick(&canvas, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(scene.marker);
    EXPECT_FALSE(canvas.beginMarkerDrag());

    // The marker now sits on the restored diagonal, and starting to drag it adds a point there, so
    // y is 0.5.
    canvas.updateSelectedPixel(TUtils::Color(0.5f));
    ASSERT_TRUE(canvas.beginMarkerDrag());
    canvas.endMarkerDrag();
    EXPECT_NEAR(middle().y, 0.5f, 1e-4f);
}

TEST_F(CurveCanvas, TheMarkerAndThePickGoWhenThePointerLeaves)
{
    for (const Vector2d at : {Vector2d{0.3f, 0.3f}, Vector2d{1, 1}}) {
        send(QEvent::MouseMove, at, {}, {});
        ASSERT_TRUE(scene.marker || scene.pick) << at.x;

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&canvas, &leave);
        EXPECT_FALSE(scene.marker || scene.pick || scene.hoveredChannel) << at.x;
    }
}

TEST_F(CurveCanvas, TheMarkerFollowsTheCurveThroughADrag)
{
    const auto expectOnTheDraggedPoint = [&](const char* drag) {
        ASSERT_TRUE(scene.marker && scene.pick) << drag;
        EXPECT_EQ(*scene.marker, scene.pickedPoint().centre) << drag;
        EXPECT_NEAR(scene.marker->y, curve().evaluate(scene.marker->x), 1e-5f) << drag;
    };

    // The press that follows a double click drags the point that it added at the marker.
    const Vector2d at{0.5f, 0.5f};
    send(QEvent::MouseMove, at, {}, {});
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at, Qt::LeftButton, {});
    send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at, Qt::LeftButton, {});
    // Unlike in doubleClick(), no hover comes before this press, so the canvas must itself have
    // picked the point that the double click added.
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {0.6f, 0.8f}, {}, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {0.6f, 0.8f}, Qt::LeftButton, {});
    ASSERT_NEAR(middle().y, 0.8f, 2 * kOnePixel);
    expectOnTheDraggedPoint("pointer");

    canvas.updateSelectedPixel(TUtils::Color(0.3f));
    ASSERT_TRUE(canvas.beginMarkerDrag());
    canvas.dragMarkerBy(-40);
    expectOnTheDraggedPoint("picker");
    canvas.endMarkerDrag();
}

TEST_F(CurveCanvas, ARubberBandTakesThePointsOfSeveralCurvesAlong)
{
    for (const int channel : {kRed, kGreen}) {
        // With one channel shown, the double click adds to that curve. The points land on the
        // diagonal, at 0.35 and 0.6, and not in the clicked row.
        canvas.updateCurveChannel(1 << channel, false);
        doubleClick({channel == kRed ? 0.35f : 0.6f, 0.5f});
    }
    canvas.updateCurveChannel(1 << kRed | 1 << kGreen, false);

    // This band encloses no point and drops the selection, which is a step of its own. The next
    // one spans 0.3 to 0.7 and takes in both points, so lifting red by 0.2 brings green from 0.6
    // to 0.8.
    drag({0.1f, 0.9f}, {0.2f, 0.8f});
    EXPECT_EQ(canvas.getUndoAction(), UndoAction::DeselectPoints);
    drag({0.3f, 0.7f}, {0.7f, 0.3f});
    drag(middle(kRed), middle(kRed) + Vector2d{0, 0.2f});
    EXPECT_NEAR(middle(kGreen).y, 0.8f, 2 * kOnePixel);

    QTest::keyClick(&canvas, Qt::Key_1);
    EXPECT_EQ(curve(kGreen).getPoint(1).type, PointType::Corner);
    QTest::keyClick(&canvas, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&canvas, Qt::Key_Delete);
    // The two end points of each curve survive the deletion: 2 + 2 = 4.
    EXPECT_EQ(curve(kRed).getPointCount() + curve(kGreen).getPointCount(), 4);
    EXPECT_FALSE(scene.pick);
}

TEST_F(CurveCanvas, TwentyStepsCanBeUndoneAndRedone)
{
    for (int step = 1; step <= 25; ++step)
        canvas.movePoint(kMaster, 1, {1, static_cast<float>(step)});

    // Of 25 steps the last 20 are kept, so undo stops at the value of step 5 and the ten calls
    // beyond that do nothing.
    for (int i = 0; i < 30; ++i)
        canvas.undo();
    EXPECT_EQ(middle().y, 5);
    for (int step = 6; step <= 25; ++step) {
        canvas.redo();
        EXPECT_EQ(middle().y, step);
    }
    EXPECT_EQ(canvas.getRedoText(), "重做");
}

TEST_F(CurveCanvas, UndoingAResetRestoresTheHiddenChannelsToo)
{
    canvas.movePoint(kGreen, 1, {1, 0.5f});
    canvas.updateCurveChannel(1 << kMaster | 1 << kRed, false);
    choose("全重置");
    EXPECT_TRUE(scene.curves.isChannelDefault(MultiCurveBezier::kAllChannels));

    // The size changes between the steps because undo must bring back the curves but not the old
    // pixel size: a width of 250 makes 249 the last pixel.
    canvas.resize(250, 300);
    choose("重置 Master");
    canvas.undo();
    canvas.undo();
    EXPECT_EQ(middle(kGreen).y, 0.5f);
    EXPECT_EQ(scene.channelMask, 1 << kMaster | 1 << kRed);
    EXPECT_EQ(scene.view.x.lastPixel, 249);
}

TEST_F(CurveCanvas, ThePopupAppliesBothCoordinatesAsOneStep)
{
    doubleClick({0.5f, 0.5f});
    QTest::keyClick(&canvas, Qt::Key_Return);
    QWidget* const popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);

    // Return in the first box moves the focus to the second, and Return there applies both, so the
    // focus is asked for anew in each round.
    for (const double value : {0.25, 0.625}) {
        auto* const box = qobject_cast<QDoubleSpinBox*>(popup->focusWidget());
        box->setValue(value);
        QTest::keyClick(box, Qt::Key_Return);
    }
    EXPECT_EQ(middle(), (Vector2d{0.25f, 0.625f}));
    canvas.undo();
    EXPECT_EQ(canvas.getUndoAction(), UndoAction::AddPoint);
}

TEST_F(CurveCanvas, FilesComeBackAndAFailureChangesNothing)
{
    const TempFolder folder;
    const auto useFile = [&](const char* entry, const char* name, const char* failure = nullptr) {
        // The answers must be in place before the entry is chosen, because the dialogs open and
        // close inside choose().
        const DialogAnswer<QFileDialog> file(choosePath(folder.path(name)));
        std::optional<DialogAnswer<QMessageBox>> warning;
        if (failure) {
            warning.emplace([failure, target = folder.path(name)](QMessageBox& box) {
                EXPECT_EQ(box.windowTitle(), failure);
                EXPECT_TRUE(box.text().contains(QString::fromStdString('"' + target + "\": ")))
                    << "the file and a reason: " << box.text().toStdString();
                box.accept();
            });
        }
        choose(entry);
    };

    canvas.movePoint(kRed, 1, {1, 2});
    useFile("保存", "a");
    folder.write("old.acv", "old");
    useFile("保存", "old.acv", "Curve export failed");
    EXPECT_EQ(folder.read("old.acv"), "old");

    // With the edit undone there is nothing left to undo, so a step recorded by the failed load
    // would show.
    canvas.undo();
    folder.write("cut.bcurve", folder.read("a.bcurve").substr(0, 200));
    useFile("载入", "cut.bcurve", "Curve import failed");
    EXPECT_EQ(canvas.getUndoAction(), UndoAction::None);

    useFile("载入", "a.bcurve");
    EXPECT_EQ(middle(kRed), (Vector2d{1, 2}));
    EXPECT_EQ(scene.channelMask, 1 << kRed);
}

TEST_F(CurveCanvas, ThemesReplaceTheWindowsStyleAndGiveItBack)
{
    EXPECT_EQ(canvas.property("masterCurveColor"), QColor(220, 220, 50));

    choose("色阶");
    canvas.applyThemePreset();
    turnWheel(120);
    EXPECT_EQ(canvas.grab().toImage().pixel(1, 1), qRgb(30, 30, 30));
    EXPECT_EQ(scene.view.getRange(), (Box2d{{0, 0}, {1, 1}}));

    // The second round starts with the window's style already back, and choosing the default again
    // must not change it.
    for (int again = 0; again < 2; ++again) {
        choose("默认");
        canvas.applyThemePreset();
        EXPECT_EQ(canvas.property("masterCurveColor"), QColor(220, 220, 50));
        EXPECT_EQ(canvas.property("drawBehaviorFlags"), 0);
    }
}

} // namespace
} // namespace kelm::test
