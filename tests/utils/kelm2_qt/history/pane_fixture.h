// The history pane on its own, over a real core.
#pragma once

#include "tests/support/core/history_folder.h"
#include "tests/support/qt/widget_input.h"
#include "utils/kelm2/kelm2_qt/src/common/ui_context.h"
#include "utils/kelm2/kelm2_qt/src/history/qt_history.h"
#include "utils/kelm2/kelm2_qt/src/history/qt_history_list.h"

#include <QAction>
#include <QMouseEvent>
#include <QTest>

namespace kelm::test {

/// The list's viewport starts 300 pixels wide.
class PaneTest : protected HistoryFolders, public CoreTest, protected HistoryDriver {
protected:
    PaneTest() : HistoryDriver(*this, folder.path())
    {
        pane.resize(300, 600);
        pane.show();
        settle();
        pane.resize(pane.width() + 300 - viewport.width(), 600);
        settle();
    }

    /// White renders of 16:9. Answers their ids by row.
    std::vector<int> addItems(int count)
    {
        std::vector<int> ids;
        for (int i = 0; i < count; ++i)
            ids.insert(ids.begin(), saveRender(TUtils::Color(1.0f))->id);
        settle();
        return ids;
    }

    QRect getCell(int row) const { return list.visualRect(list.model()->index(row, 0)); }

    void click(QPoint at, Qt::KeyboardModifiers keys = {}, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(&viewport, button, keys, at);
    }

    void hover(QPoint at)
    {
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, {}, {});
        QApplication::sendEvent(&viewport, &move);
    }

    /// Of the toolbar or the menu; null when there is none.
    static QAction* findAction(const QWidget& owner, const QString& text)
    {
        for (QAction* action : owner.findChildren<QAction*>()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    void trigger(const QString& text) { findAction(pane, text)->trigger(); }

    UIContext ui;
    QtHistory pane{members, ui};
    QtHistoryList& list = *pane.findChild<QtHistoryList*>();
    QWidget& viewport = *list.viewport();
};

} // namespace kelm::test
