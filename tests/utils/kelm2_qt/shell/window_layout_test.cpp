/*
 * Opens test windows and checks how sizes, position and closed panes pass between the widgets and
 * the stored preferences. Helpers find the three splitters and drag their handles as a user would,
 * after which the tests compare splitter sizes with `stored`. Two tests also save the preferences
 * as text and load them into a second window, which stands for the next start. Others change a
 * property or begin a render on a host thread and look at how the window follows.
 */
#include "utils/kelm2/kelm2_qt/src/shell/window_layout.h"

#include "kelm2/core/preferences/user_preferences.h"
#include "tests/support/error_assertions.h"
#include "tests/support/qt/test_window.h"
#include "tests/support/qt/widget_input.h"
#include "utils/kelm2/kelm2_qt/src/history/qt_history.h"
#include "utils/kelm2/kelm2_qt/src/layers/qt_tab_layers.h"
#include "utils/kelm2/kelm2_qt/src/shell/controls/qt_render_view_main_control.h"
#include "utils/kelm2/kelm2_qt/src/view/qt_render_view.h"

#include <QAction>
#include <QIcon>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace kelm::test {
namespace {

QSplitter& historySplitterOf(const TestWindow& host)
{
    return host.find<QtHistorySplitter>();
}

QSplitter& mainSplitterOf(const TestWindow& host)
{
    // Relies on the history splitter lying directly in the main one: the cast is not checked, so a
    // widget put between the two would make the result invalid.
    return *static_cast<QSplitter*>(historySplitterOf(host).parentWidget());
}

QSplitter& layersSplitterOf(const TestWindow& host)
{
    return *host.find<QtTabLayers>().getLayersSplitter();
}

/// Drags the handle until the first part has `size`.
void dragTo(QSplitter& splitter, int size)
{
    QSplitterHandle* const handle = splitter.handle(1);
    const QPoint grip = handle->rect().center();
    // The first part starts at 0, so the handle's own offset is that part's present size. Going
    // from 420 to 330 gives -90, a drag towards the start.
    const int distance =
        size - (splitter.orientation() == Qt::Horizontal ? handle->x() : handle->y());
    const QPoint target = grip + (splitter.orientation() == Qt::Horizontal ? QPoint(distance, 0)
                                                                           : QPoint(0, distance));

    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    // The event names the left button as held, which makes the move count as a drag.
    QMouseEvent move(QEvent::MouseMove, target, handle->mapToGlobal(target), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip);
}

class Layout : public WindowTest {
protected:
    UIPosAndSizes& stored = members.userPreferences.uiPosAndSizes;
};

TEST_F(Layout, SurvivesTheTripThroughThePreferenceText)
{
    // On this screen one stored unit is 1.5 pixels: 420 is stored as 280, and 330 as 220. The
    // window of 1950 by 900 at (90, 60) thus comes back as 1300 by 600 at (60, 40) on the plain
    // screen.
    DenseScreen screen(144, 144);
    open(&screen);
    getWindow().resize(1950, 900);
    getWindow().move(90, 60);
    dragTo(historySplitterOf(*this), 420);
    EXPECT_EQ(stored.historyWidth->getValue(), 280);
    dragTo(historySplitterOf(*this), 330);
    EXPECT_EQ(stored.historyWidth->getValue(), 220);
    dragTo(layersSplitterOf(*this), 300);
    // One pixel belongs to the handle, which leaves 510 for the right part, or 340 units.
    dragTo(mainSplitterOf(*this), 1950 - 1 - 510);
    press(Qt::Key_L);
    press(Qt::Key_P);

    // The next start is on a plain screen.
    TestWindow next;
    ASSERT_OK(next.core.loadUserPreferences(core.saveUserPreferences()));
    next.open();
    EXPECT_EQ(next.getWindow().size(), QSize(1300, 600));
    EXPECT_EQ(next.getWindow().pos(), QPoint(60, 40));
    EXPECT_EQ(historySplitterOf(next).sizes().front(), 220);
    EXPECT_EQ(mainSplitterOf(next).sizes().back(), 0);
    EXPECT_EQ(layersSplitterOf(next).sizes().front(), 0);

    // Closing the panes must not lose their sizes: the same keys bring back 340 and 200, from 510
    // and 300 pixels.
    next.press(Qt::Key_L);
    next.press(Qt::Key_P);
    EXPECT_EQ(mainSplitterOf(next).sizes().back(), 340);
    EXPECT_EQ(layersSplitterOf(next).sizes().front(), 200);
}

TEST_F(Layout, IgnoresAPositionThatIsUnsetOrOffEveryScreen)
{
    // At 1.5 pixels a unit, 100,000 becomes 150,000, and the largest int no longer fits an int.
    for (const int x : {UIPosAndSizes::kUnset, 100'000, std::numeric_limits<int>::max()}) {
        DenseScreen screen(144, 144);
        stored.setPositionApplied(false);
        stored.windowX->setValue(x);
        // This y is good by itself but comes to 15 pixels, so applying it without x would already
        // break the limit of 10 below.
        stored.windowY->setValue(10);
        build(&screen);

        EXPECT_LT(getWindow().pos().manhattanLength(), 10) << x;
        EXPECT_FALSE(stored.isPositionApplied()) << x;
        EXPECT_NE(stored.windowX->getValue(), UIPosAndSizes::kUnset);
    }
}

TEST_F(Layout, KeysAndDoubleClicksToggleThePanes)
{
    open();
    const struct {
        Qt::Key key;
        QSplitter& splitter;
        int index;
        int size;
        const PropertyBool& collapsed;
    } panes[] = {
        {Qt::Key_H, historySplitterOf(*this), 0, 220, *stored.historyCollapsed},
        {Qt::Key_L, mainSplitterOf(*this), 1, 300, *stored.rightPanelCollapsed},
        {Qt::Key_P, layersSplitterOf(*this), 0, 270, *stored.layerTreeCollapsed},
    };
    for (const auto& [key, splitter, index, size, collapsed] : panes) {
        SCOPED_TRACE(static_cast<char>(key));
        QTest::mouseDClick(splitter.handle(1), Qt::RightButton);
        EXPECT_EQ(splitter.sizes().at(index), size);

        press(key);
        EXPECT_EQ(splitter.sizes().at(index), 0);
        EXPECT_TRUE(collapsed.getValue());

        // The handle stays when its pane is closed, so it can still take the double click that
        // opens it.
        QTest::mouseDClick(splitter.handle(1), Qt::LeftButton);
        EXPECT_EQ(splitter.sizes().at(index), size);
        EXPECT_FALSE(collapsed.getValue());
    }
}

TEST_F(Layout, HistoryPaneMovesWhileTheWindowIsOpen)
{
    open();
    QSplitter& splitter = historySplitterOf(*this);
    PropertyInt& position = *members.userPreferences.history.historyUiPosition;

    runOnHostThread([&] { position.setValue(1); });
    EXPECT_EQ(splitter.orientation(), Qt::Vertical);
    EXPECT_EQ(splitter.widget(1), &find<QtHistory>());
    EXPECT_EQ(splitter.sizes().back(), 200);

    QTest::mouseDClick(splitter.handle(1), Qt::LeftButton);
    EXPECT_EQ(splitter.sizes().back(), 0);
    press(Qt::Key_H);

    position.setValue(0);
    EXPECT_EQ(splitter.widget(0), &find<QtHistory>());
    // Width and height are kept apart: the 200 below the view has not replaced the 220 beside it.
    EXPECT_EQ(splitter.sizes().front(), 220);
}

TEST_F(Layout, ANarrowWindowShowsEveryCommandOfTheHistory)
{
    open();
    getWindow().resize(900, 600);
    settle();

    const auto& toolbar = *find<QtHistory>().findChild<QToolBar*>();
    for (QAction* action : toolbar.actions()) {
        if (action->isVisible()) {
            // QToolBar hides the widgets of actions that it has no room for, so a visible widget
            // means that the command did not go into the overflow menu.
            EXPECT_TRUE(toolbar.widgetForAction(action)->isVisible())
                << action->text().toStdString();
        }
    }
}

TEST_F(Layout, ANarrowRenderToolbarMarksTheActionsThatItHasNoRoomFor)
{
    open();
    auto& toolbar = *find<QtRenderViewMainControl>().findChild<QToolBar*>();
    toolbar.resize(toolbar.minimumSizeHint().width(), toolbar.height());
    QCoreApplication::processEvents();

    // Qt itself gives this name to the overflow button of a toolbar.
    const auto* const overflow = toolbar.findChild<QToolButton*>("qt_toolbar_ext_button");
    ASSERT_TRUE(overflow && overflow->isVisible());
    EXPECT_EQ(overflow->icon().pixmap(16).toImage(),
              QIcon(":/icons/right_arrow.png").pixmap(16).toImage())
        << "a marker that shows on the dark toolbar";
}

TEST_F(Layout, FitsTheWindowToARenderThatAHostThreadSetsUp)
{
    stored.historyCollapsed->setValue(true);
    stored.rightPanelCollapsed->setValue(true);
    open();

    runOnHostThread([&] { beginRender(700, 400); });
    const QSize view = find<QtRenderView>().size();
    // The height shows that the view gets 20 pixels more than the render. Across, that makes 720,
    // less one pixel for each handle. Room for the closed panes, 220 and 300 by default, would
    // bring it to 1240.
    EXPECT_GE(view.width(), 718) << "the two handles stay";
    EXPECT_LT(view.width(), 1000);
    EXPECT_EQ(view.height(), 420);
}

TEST_F(Layout, TheRenderViewKeepsRoomBesideTheLargestThumbnails)
{
    HistoryProperties& history = members.userPreferences.history;
    history.historyUiPosition->setValue(1);
    history.thumbHeight->setValue(256);
    history.thumbAspect->setValue(0);
    stored.historyHeight->setValue(120);
    stored.windowHeight->setValue(500);
    open();

    runOnHostThread([&] { beginRender(200, 150); });
    settle();
    EXPECT_GE(find<QtRenderView>().height(), 100);
}

TEST_F(Layout, TheNextStartOpensAtTheSizeItHadWithThePanesAsTheyWere)
{
    // The offscreen screen is too small for a window that fits a render beside both panes.
    const auto openOnALargeScreen = [](TestWindow& window) {
        window.open();
        UIPosAndSizes& ui = window.members.userPreferences.uiPosAndSizes;
        ui.screenWidth->setValue(1920);
        ui.screenHeight->setValue(1080);
    };
    openOnALargeScreen(*this);
    runOnHostThread([&] { beginRender(700, 400); });
    press(Qt::Key_H);
    press(Qt::Key_L);
    // Taken after both panes have closed. The same render begins in the next window too, and
    // fitting that window to it without the panes could make it narrower than this.
    const QSize size = getWindow().size();

    TestWindow next;
    ASSERT_OK(next.core.loadUserPreferences(core.saveUserPreferences()));
    openOnALargeScreen(next);
    runOnHostThread([&] { next.beginRender(700, 400); });
    EXPECT_EQ(next.getWindow().size(), size);
    EXPECT_EQ(historySplitterOf(next).sizes().front(), 0);
    EXPECT_EQ(mainSplitterOf(next).sizes().back(), 0);
}

} // namespace
} // namespace kelm::test
