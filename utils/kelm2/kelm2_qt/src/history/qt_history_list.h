// The grid of thumbnails in the history pane.
#pragma once

#include "utils/kelm2/kelm2_qt/src/history/history_cell.h"

#include <QListView>

namespace kelm {

class History;
class QtHistoryItemDelegate;
struct UIContext;

/// GUI thread only.
class QtHistoryList : public QListView {
    Q_OBJECT

public:
    /// Borrows all three, which outlive the list.
    QtHistoryList(History& history, const HistoryProperties& props, const UIContext& ui,
                  QWidget* parent);

    /// Vertical for a pane on the left, horizontal for one at the bottom.
    void setScrollDirection(Qt::Orientation direction);

    /// Sizes the cells so that those across the scroll direction fill the viewport.
    void layoutCells();

    void loadFonts();

    /// While compare is on, a click fills a slot and nothing can be selected.
    void applyCompareMode(CompareMode mode);

    /// Opens the note editor over the cell; nothing for an invalid index.
    void editNote(const QModelIndex& index);

Q_SIGNALS:
    /// The note that was typed could not be written to the item's file.
    void noteNotStored(const QString& reason);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void rememberScrollPosition(QScrollBar* bar);

    bool isSlotClick(const QMouseEvent& event) const;
    void updateHover(QPoint position);
    void setHover(const QModelIndex& index, int slot);
    bool showsInfoOnListHover() const;

    History& history;
    const HistoryProperties& props;
    const UIContext& ui;
    QtHistoryItemDelegate* const delegate;

    QSize thumbSize;
    QPersistentModelIndex hoveredIndex;
    Qt::Orientation scrollDirection = Qt::Vertical;
    double scrollFraction = 0.0;
};

} // namespace kelm
