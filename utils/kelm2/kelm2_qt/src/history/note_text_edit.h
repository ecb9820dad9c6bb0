// The editor in which a history item's note is typed.
#pragma once

#include <QTextEdit>

namespace kelm {

/// Plain text. Return breaks the line, and Ctrl+Return finishes. It takes no more text than a note
/// holds.
class NoteTextEdit : public QTextEdit {
    Q_OBJECT

public:
    explicit NoteTextEdit(QWidget* parent);

Q_SIGNALS:
    void editingFinished();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void keepWithinNoteSize();
};

} // namespace kelm
