// Drives widgets, menus and modal dialogs as a user would.
#pragma once

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>

class QAction;
class QFileDialog;
class QMenu;

namespace kelm::test {

/// Runs what is queued, and what that queues in turn, deferred deletions included.
void settle();

/// The entries, separated by "|": "-" for a separator, "(text)" when disabled, "*text" when
/// checked.
std::string describeMenu(const QMenu& menu);

/// Null, failing the test, when the menu has no such entry.
QAction* findEntry(const QMenu& menu, const QString& text);

/// Moves the pointer to an entry of an open menu, and clicks it.
void hoverEntry(QMenu& menu, const QString& text);
void clickEntry(QMenu& menu, const QString& text);

/// One notch towards the user. Answers whether the widget took it.
bool rollWheel(QWidget& widget);

/// Hands the next modal `Dialog` to `answer`, which must close or delete it.
template <class Dialog>
class DialogAnswer {
public:
    explicit DialogAnswer(std::function<void(Dialog&)> answer)
    {
        poll.callOnTimeout([this, answer] {
            if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
                poll.stop();
                answer(*dialog);
            }
        });
        poll.start(1);
    }

    ~DialogAnswer() { EXPECT_FALSE(poll.isActive()) << "No dialog was opened"; }

private:
    QTimer poll;
};

/// Types `path` into a file dialog and accepts it, agreeing to overwrite without being asked.
std::function<void(QFileDialog&)> choosePath(const std::string& path);

} // namespace kelm::test
