/*
 * Drives the history pane the way a user does, with clicks, keys and the actions of its toolbar
 * and menu, and compares what the list shows with what the history holds. New renders enter at row
 * 0, so the ids from addItems() match the rows until something is added or removed. Loading and
 * layout finish later than the call that starts them, which is why finishLoading() and settle()
 * stand between an action and its checks. Where a message box is expected, its answer is set up
 * before the action that opens it.
 */
#include "tests/utils/kelm2_qt/history/pane_fixture.h"

#include "kelm2/core/view/shown_image.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/qt/test_window.h"
#include "utils/kelm2/kelm2_qt/src/common/qt_text.h"

#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextEdit>
#include <gmock/gmock.h>

#include <cerrno>
#include <cstring>

namespace kelm::test {
namespace {

using Pane = PaneTest;
using Slots = std::array<int, 4>;
using TUtils::Color;

// At the left, two columns of 149 share the 300 pixels and cells fill row by row. At the bottom,
// two rows of 80 share a height of 161 and cells fill column by column, so the second cell lies
// under the first.
TEST_F(Pane, CellsShareTheViewportAtTheLeftAndAtTheBottom)
{
    addItems(3);
    EXPECT_EQ(getCell(0), QRect(0, 0, 149, 84));
    EXPECT_EQ(getCell(1), QRect(149, 0, 149, 84));
    EXPECT_EQ(getCell(2), QRect(0, 84, 149, 84));

    props.historyUiPosition->setValue(static_cast<int>(HistoryPosition::Bottom));
    settle();
    // The new position has to be settled first, because the height is corrected by what the
    // viewport measures in that layout.
    pane.resize(600, pane.height() + 161 - viewport.height());
    settle();
    EXPECT_EQ(getCell(1), QRect(0, 80, 140, 80));
    EXPECT_EQ(getCell(2), QRect(140, 0, 140, 80));
    EXPECT_TRUE(list.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(list.verticalScrollBar()->isVisible());
}

TEST_F(Pane, SurvivesCellsWithoutASize)
{
    addItems(1);
    for (PropertyInt* length : {props.thumbWidth, props.cellMarginLeft, props.cellMarginRight})
        length->setValue(0);
    // Makes sure that the property takes a zero and does not clamp it, as the test would prove
    // nothing otherwise.
    ASSERT_EQ(props.thumbWidth->getValue(), 0);
    settle();
    EXPECT_FALSE(pane.grab().isNull());
}

TEST_F(Pane, ScrollPositionOutlastsARescan)
{
    addItems(6);
    pane.resize(pane.width(), 160);
    settle();
    QScrollBar& bar = *list.verticalScrollBar();
    // Six cells make three rows of 84, 252 pixels in all, in a viewport at most 160 high. The
    // position 50 is therefore within the range of the bar.
    bar.setValue(50);

    trigger("重载历史");
    finishLoading();
    settle();
    EXPECT_EQ(bar.value(), 50);
}

TEST_F(Pane, NoteIsTypedInPlaceAndOutlastsASave)
{
    const int id = addItems(1)[0];
    click(getCell(0).center(), {}, Qt::MiddleButton);
    // A QPointer turns null when its widget is destroyed. It shows below that the editor survives
    // the arrival of another item and is gone after the note is stored.
    const QPointer editor = pane.findChild<QTextEdit*>();
    ASSERT_TRUE(editor);

    QTest::keyClicks(editor, "one");
    // Return alone breaks the line, and with Control it stores the note. Until then the item's own
    // note stays empty.
    QTest::keyClick(editor, Qt::Key_Return);
    addItems(1);
    ASSERT_TRUE(editor);
    EXPECT_TRUE(history.findItemData(id)->note.empty());

    QTest::keyClicks(editor, "two");
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    settle();
    EXPECT_FALSE(editor);
    EXPECT_STREQ(history.findItemData(id)->note.ptr(), "one\ntwo");
    // The render added in the meantime has pushed the item from row 0 to row 1.
    EXPECT_EQ(list.model()->index(1, 0).data(Qt::ToolTipRole), "one\ntwo");
}

TEST_F(Pane, AFileThatCannotBeReadSaysWhyOverItsCell)
{
    addItems(1);
    const std::string damaged = folder.write("kelmHistory_z.tnimg", "not an image");
    // Keeps what the rescan writes to stderr out of the test's output. The capture has to be ended
    // by the matching call below, since GoogleTest allows one at a time.
    testing::internal::CaptureStderr();
    trigger("重载历史");
    finishLoading();
    settle();
    testing::internal::GetCapturedStderr();

    const std::string tip =
        list.model()->index(0, 0).data(Qt::ToolTipRole).toString().toStdString();
    // The text written to the file has 12 bytes, which is the number the message ends with.
    EXPECT_EQ(tip,
              '"' + damaged +
                  "\" cannot be read: Error reading raw image header: Expected 32 bytes, got 12");
    EXPECT_EQ(list.model()->index(1, 0).data(Qt::ToolTipRole), "");
}

TEST_F(Pane, TheNoteFieldTakesNoMoreThanANoteHolds)
{
    addItems(1);
    click(getCell(0).center(), {}, Qt::MiddleButton);
    QTextEdit* const editor = pane.findChild<QTextEdit*>();
    ASSERT_TRUE(editor);

    // 1,023 bytes fit; a character that would cross the limit is left out whole.
    const QString fits(1022, 'x');
    // Each of the two characters takes three bytes in UTF-8, and 1,022 + 3 is already over the
    // limit, so neither gets in. One byte stays free, which "y" then takes and "z" no longer
    // finds.
    editor->insertPlainText(fits + "暖光");
    EXPECT_EQ(editor->toPlainText(), fits);
    QTest::keyClicks(editor, "yz");
    EXPECT_EQ(editor->toPlainText(), fits + "y");
}

TEST_F(Pane, ANoteThatCannotBeStoredIsReported)
{
    const int id = addItems(1)[0];
    click(getCell(0).center(), {}, Qt::MiddleButton);
    QTextEdit* const editor = pane.findChild<QTextEdit*>();
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, "lost");

    QString caption;
    QString text;
    {
        const DialogAnswer<QMessageBox> warning([&](QMessageBox& box) {
            caption = box.windowTitle();
            // Both texts are joined, so the checks hold whichever of them names the file and the
            // cause.
            text = box.text() + box.informativeText();
            box.accept();
        });
        // With no byte allowed in a file, the write fails with EFBIG. The block ends the limit and
        // the dialog's answer before the checks.
        const FileSizeLimit fullDisk(0);
        QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
        settle();
    }
    EXPECT_EQ(caption, "History note not saved");
    EXPECT_TRUE(text.contains(toQString(history.findItem(id)->fileName))) << text.toStdString();
    EXPECT_TRUE(text.contains(std::strerror(EFBIG))) << text.toStdString();
    EXPECT_TRUE(history.findItemData(id)->note.empty());
}

TEST_F(Pane, SaysWhyNoImageIsShownDuringARender)
{
    addItems(2);
    // The render is begun and not ended, so the view has to keep showing it whatever the user asks
    // for.
    beginRender(32, 18);
    const struct {
        const char* way;
        std::function<void()> ask;
        int selected; ///< A key selects no row whose image it cannot show; a click does.
    } asks[] = {
        {"key", [&] { pane.loadItemAtRow(1); }, 0},
        {"double click",
         [&] {
             click(getCell(1).center());
             QTest::mouseDClick(&viewport, Qt::LeftButton, {}, getCell(1).center());
         },
         1},
    };
    for (const auto& [way, ask, selected] : asks) {
        SCOPED_TRACE(way);
        // A new spy for each way starts at zero, so a double click that gave two notices would be
        // caught.
        QSignalSpy notices(&pane, &QtHistory::noticed);
        ask();
        finishLoading();
        EXPECT_TRUE(ShownImage(members.renderView).isRenderImage());
        ASSERT_EQ(notices.count(), 1);
        EXPECT_THAT(notices[0][0].toString().toStdString(), testing::HasSubstr("render has ended"));
        EXPECT_EQ(pane.getSelectedIds().count(), selected);
    }
}

TEST_F(Pane, LoadsAndRemovesWhatTheUserPicks)
{
    const std::vector<int> ids = addItems(3);
    // Waits for the load to finish, then compares the file in the view with the file of that row.
    // A view without a cache entry counts as not showing it. The rows are those from before the
    // removal.
    const auto showsRow = [&](int row) {
        finishLoading();
        const ShownImage shown(members.renderView);
        return shown.getCacheEntry() &&
               shown.getCacheEntry()->getFileName() == history.findItem(ids[row])->fileName;
    };

    click(getCell(1).center());
    QTest::mouseDClick(&viewport, Qt::LeftButton, {}, getCell(1).center());
    EXPECT_TRUE(showsRow(1));

    pane.loadItemAtRow(0);
    // There is no row 8. The call has to leave both the image and the selection at row 0.
    pane.loadItemAtRow(8);
    EXPECT_TRUE(showsRow(0));
    ASSERT_EQ(pane.getSelectedIds().count(), 1);
    EXPECT_EQ(pane.getSelectedIds()[0], ids[0]);

    click(getCell(2).center());
    click(getCell(0).center(), Qt::ControlModifier);
    // Two rows are selected, and the one clicked first is loaded although the other was clicked
    // last. Removing then takes both and leaves the middle one.
    trigger("载至 KELM");
    EXPECT_TRUE(showsRow(2));

    trigger("移除");
    EXPECT_EQ(dataHome.list("Trash/files").size(), 2u);
    EXPECT_EQ(list.model()->rowCount(), 1);
    EXPECT_EQ(getItemId(list.model()->index(0, 0)), ids[1]);
}

TEST_F(Pane, ARemovalThatFailsIsReportedAndKeepsTheItem)
{
    const int id = addItems(1)[0];
    const std::string fileName = history.findItem(id)->fileName.toStdString();
    // With a plain file in the place of the trash folder, nothing can be created below it, and the
    // move fails with ENOTDIR.
    dataHome.write("Trash", "a file where the trash would be");
    click(getCell(0).center());

    QString shown;
    {
        const DialogAnswer<QMessageBox> warning([&](QMessageBox& box) {
            shown = box.windowTitle() + ": " + box.text();
            box.accept();
        });
        trigger("移除");
        settle();
    }
    EXPECT_THAT(shown.toStdString(),
                testing::AllOf(testing::StartsWith("History image not removed: "),
                               testing::HasSubstr("Cannot move \"" + fileName + "\" to the trash"),
                               testing::HasSubstr(std::strerror(ENOTDIR))));
    EXPECT_EQ(list.model()->rowCount(), 1);
    EXPECT_TRUE(history.findItem(id));
}

TEST_F(Pane, ClicksFillTheCompareSlots)
{
    const int id = addItems(1)[0];
    // A cell is 149 wide, so x 10 lies in its left half and x 140 in its right half. In horizontal
    // mode the halves stand for slots A and B, and -1 marks an empty slot. A second click on the
    // same half empties its slot, and clicks fill slots without selecting the item.
    const QPoint left(10, 40);
    const QPoint right(140, 40);
    trigger("A/B 水平");

    click(right);
    EXPECT_EQ(history.getCompareState().itemIds, (Slots{-1, id, -1, -1}));
    click(right);
    EXPECT_EQ(history.getCompareState().itemIds, (Slots{-1, -1, -1, -1}));
    click(right);
    click(left, Qt::ShiftModifier);
    EXPECT_EQ(history.getCompareState().itemIds, (Slots{id, id, -1, -1}));
    EXPECT_TRUE(pane.getSelectedIds().empty());

    trigger("A/B 垂直");
    EXPECT_FALSE(findAction(pane, "A/B 水平")->isChecked());
    // A render that begins on the host's thread ends the comparison, and the button has to follow.
    runOnHostThread([this] { beginRender(8, 8); });
    EXPECT_FALSE(findAction(pane, "A/B 垂直")->isChecked());
}

TEST_F(Pane, MenuActsOnTheCurrentItem)
{
    const std::vector<int> ids = addItems(2);
    // Switched on and off again, vertical becomes the mode that filling a slot from the menu turns
    // on. Taking the item out of the slot turns comparing off.
    trigger("A/B 垂直");
    trigger("A/B 垂直");

    click(getCell(1).center(), {}, Qt::RightButton);
    trigger("置 B");
    EXPECT_EQ(history.getCompareMode(), CompareMode::Vertical);
    EXPECT_EQ(history.getCompareState().getItemId(2), ids[1]);
    trigger("置 B");
    EXPECT_EQ(history.getCompareMode(), CompareMode::Off);

    core.setOpenSceneEnabled(true);
    EXPECT_FALSE(findAction(pane, "打开场景"));

    // The existing pane has no entry for opening a scene after the switch. A pane built now lists
    // it, and emitting the signal by hand fills its menu without a click.
    const QtHistory later(members, ui);
    Q_EMIT later.findChild<QtHistoryList*>()->customContextMenuRequested({});
    EXPECT_EQ(describeMenu(*later.findChild<QMenu*>({}, Qt::FindDirectChildrenOnly)),
              "编辑注释|置 A|置 B|载至 KELM|移除|载入层|(打开场景)|-|重载历史");
}

TEST_F(Pane, PaintsWhileTheHostSavesTrimsAndChangesTheFolder)
{
    const TempFolder other;
    // The small size limit makes the history trim while it saves. The low pane leaves the list
    // something to scroll.
    props.maxSize->setValue(1);
    props.autoSave->setValue(true);
    pane.resize(pane.width(), 120);

    QTimer user;
    // An interval of zero runs this on each pass of the event loop. It takes in finished loads,
    // scrolls to 7, 14, 21 and so on below 60, and paints at once, all while the host is at work.
    user.callOnTimeout([this, step = 0]() mutable {
        history.finalizeLoading();
        list.verticalScrollBar()->setValue(++step * 7 % 60);
        viewport.repaint();
    });
    user.start(0);

    runOnHostThread([&] {
        for (int i = 1; i <= 30; ++i) {
            render(32, 18, Color(0.5f));
            // The folder changes at renders 6, 12, 18, 24 and 30, going to the other one first and
            // ending there.
            if (i % 6 == 0)
                props.path->setValue((i % 12 == 0 ? folder : other).path().c_str());
        }
    });
    finishLoading();
    settle();

    // How many items remain depends on trimming and timing, so the rows are compared with the
    // history and not with a fixed number.
    const Table<HistoryItemRef> items = history.getItems();
    ASSERT_EQ(list.model()->rowCount(), items.count());
    for (int row = 0; row < items.count(); ++row)
        EXPECT_EQ(getItemId(list.model()->index(row, 0)), items[row]->id);
}

} // namespace
} // namespace kelm::test
