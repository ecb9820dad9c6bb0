#include "tests/support/qt/widget_input.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace kelm::test {

void settle()
{
    for (int turn = 0; turn < 4; ++turn) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

std::string describeMenu(const QMenu& menu)
{
    QStringList entries;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator())
            entries.append("-");
        else if (!action->isEnabled())
            entries.append("(" + action->text() + ")");
        else
            entries.append((action->isChecked() ? "*" : "") + action->text());
    }
    return entries.join('|').toStdString();
}

QAction* findEntry(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    ADD_FAILURE() << "No entry " << text.toStdString() << " in " << describeMenu(menu);
    return nullptr;
}

void hoverEntry(QMenu& menu, const QString& text)
{
    menu.setActiveAction(findEntry(menu, text));
}

void clickEntry(QMenu& menu, const QString& text)
{
    hoverEntry(menu, text);
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(menu.activeAction()).center());
    settle();
}

bool rollWheel(QWidget& widget)
{
    QWheelEvent event({2, 2}, widget.mapToGlobal({2, 2}), {}, {0, -120}, {}, {}, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(&widget, &event);
    return event.isAccepted();
}

std::function<void(QFileDialog&)> choosePath(const std::string& path)
{
    return [path](QFileDialog& dialog) {
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(path));
        static_cast<QDialog&>(dialog).accept();
    };
}

} // namespace kelm::test
