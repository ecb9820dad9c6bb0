// A menu of paths, each of which is tried out while the pointer is over it.
#pragma once

#include <QMenu>

namespace kelm {

/// Its owner fills it on `aboutToShow`. A series of previews ends with either `chosen` or
/// `previewEnded`.
class HoverableQMenu : public QMenu {
    Q_OBJECT

public:
    explicit HoverableQMenu(QWidget* parent);

    /// Adds a disabled entry. Here and below `text` is shown as it is, without a mnemonic.
    void addHeader(const QString& text);

    void addEntry(const QString& text, const QString& value, bool checked = false);

Q_SIGNALS:
    /// Once for an entry, however the pointer moves within it.
    void previewed(const QString& value);

    /// The pointer left the menu, or the menu closed, without a choice.
    void previewEnded();

    void chosen(const QString& value);

protected:
    void leaveEvent(QEvent* event) override;

private:
    void preview(QAction* action);
    void choose(QAction* action);
    void endPreview();

    const QAction* previewedAction = nullptr;
};

} // namespace kelm
