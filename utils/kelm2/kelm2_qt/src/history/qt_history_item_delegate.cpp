/*
 * Connects the list's cells with the history: it gathers what a cell's paint needs and lets a note
 * be edited in place. The model supplies just the id, with which the data is looked up at each
 * paint and each start of an edit. A finished note goes straight to the history, and a failure to
 * store it is reported by a signal.
 */
#include "utils/kelm2/kelm2_qt/src/history/qt_history_item_delegate.h"

#include "foundation/timer.h"
#include "kelm2/core/preferences/history_properties.h"
#include "kelm2/history/history.h"
#include "utils/kelm2/kelm2_qt/src/common/qt_text.h"
#include "utils/kelm2/kelm2_qt/src/common/ui_context.h"
#include "utils/kelm2/kelm2_qt/src/history/history_cell_painter.h"
#include "utils/kelm2/kelm2_qt/src/history/note_text_edit.h"

#include <QAbstractItemView>
#include <QPainter>

namespace kelm {

namespace {

constexpr int kCellPadding = 3;

} // namespace

QtHistoryItemDelegate::QtHistoryItemDelegate(History& history, const HistoryProperties& props,
                                             const UIContext& ui, QAbstractItemView& view)
    : QStyledItemDelegate(&view), history(history), props(props), ui(ui), view(view)
{}

void QtHistoryItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    if (!index.isValid())
        return;

    // The timer covers the cell alone. Its result is written after the measurement, so the cost of
    // drawing that text is not included.
    const TUtils::Timer timer;
    paintCell(*painter, option, index);

    if (props.showLastPaintTime->getValue()) {
        const qint64 elapsed = timer.elapsed(TUtils::Timer::Unit::Microseconds);
        painter->drawText(option.rect, Qt::AlignRight | Qt::AlignBottom | Qt::TextDontClip,
                          QString("%1 micros").arg(elapsed));
    }
}

void QtHistoryItemDelegate::paintCell(QPainter& painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    const int id = getItemId(index);
    // Kept in a local for the whole paint, because `HistoryCell` only refers to the data. An item
    // without a thumbnail is skipped here, which upholds what `HistoryCell` requires.
    const auto data = history.findItemData(id);
    if (!data || !data->thumbnail)
        return;

    const HistoryCell cell{
        .id = id,
        .row = index.row(),
        .data = *data,
        .rect = option.rect,
        .palette = option.palette,
        .padding = ui.scaled(kCellPadding),
        .selected = option.state.testFlag(QStyle::State_Selected),
        .listHovered = view.viewport()->underMouse(),
        .hover = hover,
        .compare = history.getCompareState(),
    };
    paintHistoryCell(painter, cell, props, fonts);
}

QSize QtHistoryItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return cellSize;
}

QWidget* QtHistoryItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                             const QModelIndex&) const
{
    auto* const editor = new NoteTextEdit(parent);
    connect(editor, &NoteTextEdit::editingFinished, this,
            &QtHistoryItemDelegate::commitAndCloseEditor);
    return editor;
}

void QtHistoryItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const auto data = history.findItemData(getItemId(index));
    if (!data)
        return;

    // The cast holds because `createEditor` makes no other kind of editor.
    auto* const text = static_cast<NoteTextEdit*>(editor);
    text->setPlainText(toQString(data->note));
    text->moveCursor(QTextCursor::End);
}

/// A note that could not be stored does not show in the cell.
void QtHistoryItemDelegate::setModelData(QWidget* editor, QAbstractItemModel*,
                                         const QModelIndex& index) const
{
    // The model is left alone, since it has no note except as part of the tooltip.
    const QString note = static_cast<NoteTextEdit*>(editor)->toPlainText();
    if (const ErrorChain error = history.setImageNote(getItemId(index), toCharString(note)))
        Q_EMIT noteNotStored(toQString(getErrorChainText(error)));
}

void QtHistoryItemDelegate::updateEditorGeometry(QWidget* editor,
                                                 const QStyleOptionViewItem& option,
                                                 const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

void QtHistoryItemDelegate::commitAndCloseEditor()
{
    // `sender()` is set only during a call through a signal, so this must stay a slot of the
    // editor and not be called directly. The commit comes before the close, because the view lets
    // go of the editor when it closes. `NoHint` keeps the view from opening the next item's
    // editor.
    auto* const editor = qobject_cast<QWidget*>(sender());
    Q_EMIT commitData(editor);
    Q_EMIT closeEditor(editor, NoHint);
}

} // namespace kelm
