// Paints the cells of the history list, and edits their notes.
#pragma once

#include "utils/kelm2/kelm2_qt/src/history/history_cell.h"

#include <QStyledItemDelegate>

class QAbstractItemView;

namespace kelm {

class History;
struct UIContext;

/// GUI thread only.
class QtHistoryItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    /// Borrows the first three. `view` owns the delegate.
    QtHistoryItemDelegate(History& history, const HistoryProperties& props, const UIContext& ui,
                          QAbstractItemView& view);

    void setCellSize(QSize size) { cellSize = size; }
    CellFonts& getFonts() { return fonts; }

    HistoryHover getHover() const { return hover; }
    void setHover(HistoryHover value) { hover = value; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

Q_SIGNALS:
    /// Sent while the editor is still open, with the newest record's message.
    void noteNotStored(const QString& reason) const;

private:
    void paintCell(QPainter& painter, const QStyleOptionViewItem& option,
                   const QModelIndex& index) const;
    void commitAndCloseEditor();

    History& history;
    const HistoryProperties& props;
    const UIContext& ui;
    const QAbstractItemView& view;

    QSize cellSize;
    CellFonts fonts;
    HistoryHover hover;
};

} // namespace kelm
