/*
 * A plain text editor that reports Ctrl+Return as the end of editing and cuts its text back
 * whenever it outgrows a note.
 */
#include "utils/kelm2/kelm2_qt/src/history/note_text_edit.h"

#include "imagefiles/raw/raw_format.h"

#include <QKeyEvent>

namespace kelm {

NoteTextEdit::NoteTextEdit(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    connect(this, &QTextEdit::textChanged, this, &NoteTextEdit::keepWithinNoteSize);
}

void NoteTextEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return && event->modifiers() == Qt::ControlModifier) {
        event->accept();
        Q_EMIT editingFinished();
    } else {
        QTextEdit::keyPressEvent(event);
    }
}

void NoteTextEdit::keepWithinNoteSize()
{
    // The limit applies to UTF-8 bytes, not to characters. `setPlainText` emits `textChanged` and
    // so enters this method again; that pass ends at the comparison once nothing is left to cut.
    // It also puts the cursor at the start, hence the move.
    const QByteArray text = toPlainText().toUtf8();
    const std::string_view kept = cutToNote({text.constData(), std::size_t(text.size())});
    if (kept.size() == std::size_t(text.size()))
        return;

    setPlainText(QString::fromUtf8(kept.data(), static_cast<int>(kept.size())));
    moveCursor(QTextCursor::End);
}

} // namespace kelm
