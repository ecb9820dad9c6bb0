/*
 * Sends mouse, wheel and key events to a shown widget and checks the pixels it paints, the state
 * of the `RenderView` behind it and the calls that reach the host's listener. The fixture renders
 * a flat grey image, waits for it and throws away the calls of the set-up, so that a test sees
 * what it caused itself. While zoom and pan are untouched, widget coordinates less (400, 100) are
 * image pixels, which is how the expected numbers come about.
 */
#include "utils/kelm2/kelm2_qt/src/view/qt_render_view.h"

#include "kelm2/core/api/input_events.h"
#include "kelm2/core/display/image_cache_update_proc.h"
#include "kelm2/core/preferences/user_preferences.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/history/history.h"
#include "tests/support/core/test_core.h"
#include "utils/kelm2/kelm2_qt/src/view/view_overlays.h"

#include <QApplication>
#include <QBackingStore>
#include <QMenu>
#include <QTest>

namespace kelm::test {
namespace {

constexpr QRgb kGrey = qRgb(137, 137, 137); // Linear 0.25 in sRGB.
constexpr QRgb kSurround = qRgb(48, 48, 48);
constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kRed = qRgb(255, 0, 0);

/// A grey image of 200 by 100 at zoom 1, whose corner lies at (400, 100) of the widget.
class RenderViewWidget : public CoreTest {
public:
    RenderViewWidget()
    {
        members.userPreferences.renderView.outsideMargin->setValue(0);
        widget.setStyleSheet("background-color: #303030");
        widget.resize(1000, 300);
        widget.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));

        render(200, 100, TUtils::Color(0.25f));
        view.setZoom(1);
        settle();
        listener.take();
    }

    void settle()
    {
        view.getUpdateProc().waitUntilIdle();
        QApplication::processEvents();
        QApplication::processEvents(); // Paints what the first round has asked for.
    }

    // `grab` paints the widget anew, so a change shows here even before it has reached the screen.
    QRgb pixel(int x, int y) { return widget.grab().toImage().pixel(x, y); }

    void send(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton,
              Qt::KeyboardModifiers keys = {})
    {
        // `button` also serves as the set of held buttons. The moves of `drag` therefore name
        // none, and the widget has to remember the press itself.
        QMouseEvent event(type, at, button, button, keys);
        QApplication::sendEvent(&widget, &event);
    }

    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers keys = {},
              Qt::MouseButton button = Qt::LeftButton)
    {
        send(QEvent::MouseButtonPress, from, button, keys);
        send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, keys);
        send(QEvent::MouseMove, to, Qt::NoButton, keys);
        send(QEvent::MouseButtonRelease, to, button, keys);
    }

    RenderView& view = members.renderView;
    QtRenderView widget{members};
};

TEST_F(RenderViewWidget, APanShiftsTheOldPictureAtOnceAndAZoomLeavesIt)
{
    EXPECT_EQ(pixel(400, 100), kGrey);
    EXPECT_EQ(pixel(399, 100), kSurround);

    // With updates paused, the picture at hand stays the one computed for zoom 1 with its corner
    // at (400, 100). A pan by (30, 20) can be shown by shifting it to (430, 120); after a zoom no
    // shift fits, so it is painted where it was computed.
    view.pauseUpdates();
    drag({10, 10}, {40, 30}, {}, Qt::MiddleButton);
    EXPECT_EQ(pixel(430, 120), kGrey);
    EXPECT_EQ(pixel(429, 120), kSurround);

    view.zoomIn();
    EXPECT_EQ(pixel(400, 100), kGrey);
    EXPECT_EQ(pixel(399, 100), kSurround);
}

TEST_F(RenderViewWidget, KeysWheelAndDoubleClickMoveTheView)
{
    QTest::keyClick(&widget, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(view.imageToView({0, 0}, Rounding::Nearest), (Point{200, 100}));

    QWheelEvent notch({300, 150}, {}, {}, {0, -120}, {}, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &notch);
    EXPECT_DOUBLE_EQ(view.getZoom(), 0.5);
    send(QEvent::MouseButtonDblClick, {5, 5}, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(view.getZoom(), 1);
}

TEST_F(RenderViewWidget, WheelZoomKeepsThePointUnderThePointer)
{
    // Larger than the view, so that the image need not be brought back into it.
    view.setZoom(8);
    const struct {
        QPoint pointer;
        int delta;
    } notches[] = {{{300, 100}, 120}, {{700, 220}, 120}, {{620, 130}, -120}, {{450, 170}, -120}};
    for (const auto& [pointer, delta] : notches) {
        const NormPoint under = view.viewToNorm({pointer.x(), pointer.y()});
        const double zoom = view.getZoom();
        QWheelEvent notch(pointer, widget.mapToGlobal(pointer), {}, {0, delta}, {}, {},
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&widget, &notch);

        ASSERT_NE(view.getZoom(), zoom) << delta;
        const NormPoint now = view.viewToNorm({pointer.x(), pointer.y()});
        const NormPoint onePixel = view.pixelsToNorm({1, 1});
        EXPECT_NEAR(now.x, under.x, onePixel.x) << pointer.x() << " " << delta;
        EXPECT_NEAR(now.y, under.y, onePixel.y) << pointer.y() << " " << delta;
    }
}

TEST_F(RenderViewWidget, DrawsARegionOnceTheDragIsLargeEnough)
{
    view.enableRenderRegion->setValue(true);
    // Both sides count: 5 pixels across are too few even with 20 down, while 7 by 7 will do.
    drag({450, 120}, {455, 140});
    EXPECT_TRUE(view.renderRegionToImage().isEmpty());
    drag({450, 120}, {457, 127});
    EXPECT_EQ(view.renderRegionToImage(), (Rect{50, 20, 57, 27}));
    // With Alt the press marks the centre: (540, 170) is image pixel (140, 70), and the drag of 20
    // by 10 extends to both sides, giving 120 to 160 and 60 to 80.
    drag({540, 170}, {560, 180}, Qt::AltModifier);
    EXPECT_EQ(view.renderRegionToImage(), (Rect{120, 60, 160, 80}));

    // The region starts at 520 in the widget, so 519 belongs to the outline, one pixel outside it.
    // The compare mode takes the outline away.
    EXPECT_EQ(pixel(519, 165), kWhite);
    members.history.setCompareMode(CompareMode::Horizontal);
    settle();
    EXPECT_EQ(pixel(519, 165), kGrey);
}

TEST_F(RenderViewWidget, ANewRegionStartsWithThePixelThatTheProbeNames)
{
    view.enableRenderRegion->setValue(true);
    view.setZoom(4);
    const NormRect elsewhere{0.9, 0.9, 0.95, 0.95};
    // At zoom 4, four neighbouring positions cover each place the pointer can have within an image
    // pixel; rounding to the nearest would name the wrong pixel at some of them.
    for (int offset = 0; offset < 4; ++offset) {
        const QPoint pressed(300 + offset, 100 + offset);
        const Point probed = view.viewToImage({pressed.x(), pressed.y()}, Rounding::Down);

        // Moves the region out of the way, since a press on a handle left by the last drag would
        // change that region instead of starting a new one.
        view.setRenderRegion(elsewhere, true);
        drag(pressed, pressed + QPoint(40, 40));
        const Rect downwards = view.renderRegionToImage();
        EXPECT_EQ((Point{downwards.x0, downwards.y0}), probed) << offset;

        view.setRenderRegion(elsewhere, true);
        drag(pressed, pressed - QPoint(40, 40));
        const Rect upwards = view.renderRegionToImage();
        EXPECT_EQ((Point{upwards.x1 - 1, upwards.y1 - 1}), probed) << offset;
    }
}

TEST_F(RenderViewWidget, AHandleDragTellsTheHostOnceAndLeavesNoTrail)
{
    view.enableRenderRegion->setValue(true);
    for (const bool texts : {true, false}) {
        members.userPreferences.renderRegion.showRectTexts->setValue(texts);
        view.setRenderRegion({0.25, 0.2, 0.75, 0.8}, true);
        const Rect handle =
            RegionOverlay(members).layoutHandles()[RenderRegionEditor::kRight].draw[0];
        // The right edge is at 150 in the image, 550 in the widget, and the grip lies a little to
        // the right of it. The drag puts the edge at the pointer, 515, so x1 becomes 115; shifting
        // the edge by 40 would have given 110.
        const QPoint grip(handle.x0 + 1, 150);

        send(QEvent::MouseButtonPress, grip, Qt::LeftButton);
        settle();
        send(QEvent::MouseMove, grip - QPoint(40, 0));
        settle();
        // The backing store keeps what partial repaints have left, while `grab` paints everything
        // afresh, so an area that the move failed to repaint makes the two differ. The cast needs
        // a raster backing store, whose paint device is a QImage.
        const QImage onScreen = static_cast<QImage*>(widget.backingStore()->paintDevice())->copy();
        EXPECT_EQ(onScreen.convertToFormat(QImage::Format_RGB32),
                  widget.grab().toImage().convertToFormat(QImage::Format_RGB32))
            << texts;
        EXPECT_EQ(onScreen.pixel(grip - QPoint(35, 0)),
                  kRed); // The edge has jumped to the pointer.
        EXPECT_EQ(listener.take(), HostCalls());

        send(QEvent::MouseButtonRelease, grip - QPoint(40, 0), Qt::LeftButton);
        EXPECT_EQ(listener.take(), (HostCalls{{2, 6}}));
        EXPECT_EQ(view.renderRegionToImage().x1, 115);
    }
}

TEST_F(RenderViewWidget, SplitLinesShowAndCanBeDragged)
{
    members.history.setCompareMode(CompareMode::Quadrants);
    EXPECT_EQ(pixel(500, 5), kWhite);
    EXPECT_EQ(pixel(5, 150), kWhite);

    send(QEvent::MouseMove, {519, 5});
    EXPECT_EQ(widget.cursor().shape(), Qt::SplitHCursor);
    send(QEvent::MouseMove, {520, 5});
    EXPECT_EQ(widget.cursor().shape(), Qt::ArrowCursor);

    // The lines start at (500, 150), and this point is in reach of both, so both move. They go to
    // the pointer itself: keeping the offset would end at (245, 80).
    drag({505, 145}, {250, 75});
    EXPECT_EQ(view.getSplit(view.getViewRect()), (Point{250, 75}));
}

TEST_F(RenderViewWidget, MarksBucketsAndThePickedSquare)
{
    EXPECT_EQ(getBucketColor(1), QColor(127, 0, 0));
    EXPECT_EQ(getBucketColor(8), QColor(63, 0, 0));

    members.userPreferences.renderView.bucketOutlineDrawMode->setValue(1);
    // In the widget the bucket covers 500 to 520 by 150 to 170, so (519, 169) is its last pixel:
    // this outline lies inside, unlike that of a render region.
    core.regionStarted({{100, 50, 120, 70}}, nullptr);
    EXPECT_EQ(pixel(519, 169), kWhite);
    core.regionFinished({{100, 50, 120, 70}});
    EXPECT_EQ(pixel(519, 169), kGrey);

    QEnterEvent enter({}, {}, {});
    QApplication::sendEvent(&widget, &enter);
    // A square of 5 by 5 around x = 400 runs from 398 to 402. The image starts at 400, so the left
    // side is cut off and 398 keeps the background.
    send(QEvent::MouseMove, {400, 150});
    widget.setPickedPixel(true, 5, 5);
    EXPECT_EQ(pixel(402, 150), kRed);
    EXPECT_EQ(pixel(398, 150), kSurround);
}

TEST_F(RenderViewWidget, PluginsSeeEventsFirstAndFillTheContextMenu)
{
    using Owner = TUtils::PopupMenuOwnerWindow;
    // One list takes the calls of both interfaces, so that their order is checked too: a command
    // as it is, a chosen item as 100 plus its id, the closing of the menu as -1.
    struct Plugin : TUtils::InputEventsListener, TUtils::CustomPopupMenuCallback {
        int onMiddleButtonDown(Owner*, int, int, bool, bool) override { return kConsumed; }
        int onCommand(Owner*, int command) override { return heard.push_back(command), kConsumed; }
        void addItems(Owner*, TUtils::PopupMenu& menu, int first, int& end) override
        {
            menu.addItem(first, "one", false, true);
            menu.addItem(first + 1, "two", true, true);
            end = first + 2;
        }
        void itemChosen(Owner*, int id) override { heard.push_back(100 + id); }
        void menuClosed(Owner*, TUtils::PopupMenu&) override { heard.push_back(-1); }
        std::vector<int> heard;
    } plugin;
    core.addInputEventsListener(&plugin);
    core.addPopupMenuCallback(&plugin);

    const ViewState before = view.getViewRect();
    drag({10, 10}, {40, 30}, {}, Qt::MiddleButton);
    EXPECT_EQ(view.getViewRect(), before);
    QTest::keyClick(&widget, Qt::Key_C, Qt::ControlModifier);

    // The right press returns only after the menu has closed, so the choice has to be queued
    // beforehand and runs in the menu's own event loop.
    QTimer::singleShot(0, [this] {
        auto* menu = widget.findChild<QMenu*>();
        menu->setActiveAction(menu->actions()[1]);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    send(QEvent::MouseButtonPress, {5, 5}, Qt::RightButton);
    EXPECT_EQ(plugin.heard, (std::vector{3, 103, -1}));

    // `plugin` is local while the core lives on in the fixture, so the core must let go of it
    // before the test returns.
    core.removeInputEventsListener(&plugin);
    core.removePopupMenuCallback(&plugin);
}

} // namespace
} // namespace kelm::test
