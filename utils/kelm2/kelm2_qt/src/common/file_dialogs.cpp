/*
 * Builds each dialog in a `ModalDialog`, sets it up and runs it to get a path or show a message.
 * The path dialogs share one last step, which runs the dialog and reads the choice only when it
 * was accepted. The filter pointer works both ways: it is read before the run and written after
 * it, and a cancelled dialog leaves it unchanged.
 */
#include "utils/kelm2/kelm2_qt/src/common/file_dialogs.h"

#include "utils/kelm2/kelm2_qt/src/common/modal_dialog.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>

namespace kelm {

namespace {

/// "b" for "B (*.b *.c)"; empty when no pattern names an extension.
QString getFirstSuffix(const QString& filter)
{
    // A pattern such as "*.*" does not match, which gives an empty suffix.
    return QRegularExpression(R"(\*\.(\w+))").match(filter).captured(1);
}

void preselectFilter(QFileDialog& dialog, const QString* filter)
{
    if (filter && !filter->isEmpty())
        dialog.selectNameFilter(*filter);
}

QString ask(ModalDialog<QFileDialog>& dialog, QString* selectedFilter)
{
    // A dialog deleted along with its parent counts as rejected too, so the lines below touch only
    // a living one.
    if (dialog.exec() != QDialog::Accepted)
        return {};

    if (selectedFilter)
        *selectedFilter = dialog->selectedNameFilter();
    return dialog->selectedFiles().value(0);
}

} // namespace

QString askOpenFileName(QWidget* parent, const QString& caption, const QString& start,
                        const QString& filter, QString* selectedFilter)
{
    ModalDialog<QFileDialog> dialog(parent, caption, start, filter);
    dialog->setFileMode(QFileDialog::ExistingFile);
    preselectFilter(*dialog, selectedFilter);
    return ask(dialog, selectedFilter);
}

QString askSaveFileName(QWidget* parent, const QString& caption, const QString& start,
                        const QString& filter, QString* selectedFilter)
{
    ModalDialog<QFileDialog> dialog(parent, caption, start, filter);

    // A desktop's own dialog would check for overwriting before the suffix is added.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    preselectFilter(*dialog, selectedFilter);

    // Refers to the dialog itself, not its wrapper; the connection ends with the dialog, so the
    // reference is not used after it.
    const auto followFilter = [&box = *dialog](const QString& selected) {
        box.setDefaultSuffix(getFirstSuffix(selected));
    };
    // The signal reports only later choices, so the filter selected at the start is applied by
    // hand.
    followFilter(dialog->selectedNameFilter());
    QObject::connect(&*dialog, &QFileDialog::filterSelected, &*dialog, followFilter);

    return ask(dialog, selectedFilter);
}

QString askDirectory(QWidget* parent, const QString& caption, const QString& start)
{
    ModalDialog<QFileDialog> dialog(parent, caption, start);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    return ask(dialog, nullptr);
}

void showWarning(QWidget* parent, const QString& caption, const QString& text)
{
    ModalDialog<QMessageBox> box(QMessageBox::Warning, caption, text, QMessageBox::Ok, parent);
    // Otherwise Qt guesses the format, and a text that looks like HTML would be shown as markup.
    box->setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace kelm
