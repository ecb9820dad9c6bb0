#include "utils/kelm2/kelm2_qt/src/history/note_text_edit.h"

#include <QKeyEvent>

namespace kelm {

NoteTextEdit::NoteTextEdit(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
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

} // namespace kelm
