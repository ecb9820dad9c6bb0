/*
 * Shows the history as a wrapping grid of thumbnails and turns mouse input into selection,
 * compare-slot clicks or note editing. The scroll direction decides which side of a cell is fitted
 * to the viewport; a resize fits it again and hands the new size to the delegate. The delegate
 * paints, and also holds the hover state, which the mouse handlers bring up to date before they
 * act on it. One scroll fraction serves both scroll bars, but just the bar along the scroll
 * direction reads or writes it.
 */
#include "utils/kelm2/kelm2_qt/src/history/qt_history_list.h"

#include "kelm2/core/preferences/history_properties.h"
#include "kelm2/history/history.h"
#include "utils/kelm2/kelm2_qt/src/common/ui_context.h"
#include "utils/kelm2/kelm2_qt/src/history/qt_history_item_delegate.h"

#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace kelm {

QtHistoryList::QtHistoryList(History& history, const HistoryProperties& props, const UIContext& ui,
                             QWidget* parent)
    : QListView(parent),
      history(history),
      props(props),
      ui(ui),
      delegate(new QtHistoryItemDelegate(history, props, ui, *this))
{
    setViewMode(IconMode);
    setResizeMode(Adjust);
    setMovement(Static);
    setUniformItemSizes(true);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);
    setItemDelegate(delegate);
    connect(delegate, &QtHistoryItemDelegate::noteNotStored, this, &QtHistoryList::noteNotStored);

    setDragDropMode(NoDragDrop);
    // With no triggers set, the view opens no editor by itself; editNote() forces one open.
    setEditTriggers(NoEditTriggers);
    setSelectionMode(ExtendedSelection);
    setSelectionRectVisible(false);
    // Without tracking, move events would arrive only while a button is held, and the hover could
    // not follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setContextMenuPolicy(Qt::CustomContextMenu);

    rememberScrollPosition(horizontalScrollBar());
    rememberScrollPosition(verticalScrollBar());
}

/// Keeps the position as a fraction, so that it outlasts a new layout or a rescan.
void QtHistoryList::rememberScrollPosition(QScrollBar* bar)
{
    // A bar without a range leaves the fraction alone, which avoids a division by zero and lets
    // the position survive a list that is empty for a while. With a minimum of 0, value 100 of 400
    // is kept as 0.25, and a new maximum of 800 puts the bar at 200.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        if (bar->orientation() == scrollDirection && bar->maximum() > bar->minimum())
            scrollFraction = static_cast<double>(value) / (bar->maximum() - bar->minimum());
    });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int minimum, int maximum) {
        if (bar->orientation() == scrollDirection)
            bar->setValue(qRound(std::lerp(minimum, maximum, scrollFraction)));
    });
}

void QtHistoryList::setScrollDirection(Qt::Orientation direction)
{
    scrollDirection = direction;

    const bool vertical = direction == Qt::Vertical;
    // Cells flow across the scroll direction and wrap along it, so a vertical list fills rows from
    // left to right.
    setFlow(vertical ? LeftToRight : TopToBottom);
    // The bar is shown permanently because one that came and went would resize the viewport, and
    // with it the cells fitted to it.
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
}

void QtHistoryList::layoutCells()
{
    const bool vertical = scrollDirection == Qt::Vertical;
    const auto across = [vertical](QSize size) { return vertical ? size.width() : size.height(); };
    const QSize margins = QSize(0, 0).grownBy(getCellMargins(props));

    int base = ui.scaled(getLength(vertical ? *props.thumbWidth : *props.thumbHeight));
    const int extent = std::max(base + ui.scaled(across(margins)), 1);

    // The view wraps a line that reaches its last pixel.
    const int available = across(viewport()->size()) - 1;
    // Spreads the space left over among the cells of one line. With a scaled base of 100, margins
    // of 10 and 450 pixels available, 4 cells fit and 10 pixels remain, so the base grows by 2. A
    // viewport narrower than one cell gives a count of 0 and keeps the base as it is.
    if (const int cellCount = available / extent; cellCount > 0)
        base += available % extent / cellCount;

    const Size size = props.getThumbnailSize(base);
    thumbSize = {size.width, size.height};
    delegate->setCellSize(thumbSize + margins);
    setIconSize(thumbSize + margins);

    const QScrollBar* const bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    // Uses the extent from before the stretching, so that the pane can shrink back to a single
    // cell of the preferred size. The scroll bar lies outside the viewport and is added on top.
    const int minimum = extent + (bar->isVisible() ? across(bar->size()) : 0);
    setMinimumSize(vertical ? QSize(minimum, 0) : QSize(0, minimum));

    delegate->getFonts().fitCompareLetterFont(thumbSize, history.getCompareMode());
}

void QtHistoryList::loadFonts()
{
    delegate->getFonts().load(props);
}

void QtHistoryList::applyCompareMode(CompareMode mode)
{
    delegate->getFonts().fitCompareLetterFont(thumbSize, mode);

    const bool comparing = mode != CompareMode::Off;
    // Changing the selection mode does not drop what is already selected, hence the explicit clear
    // when comparing starts.
    setSelectionMode(comparing ? NoSelection : ExtendedSelection);
    if (comparing)
        clearSelection();
    viewport()->update();
}

void QtHistoryList::editNote(const QModelIndex& index)
{
    // AllEditTriggers opens the editor although the view's own triggers are off.
    edit(index, AllEditTriggers, nullptr);
}

bool QtHistoryList::isSlotClick(const QMouseEvent& event) const
{
    return event.button() == Qt::LeftButton && history.getCompareMode() != CompareMode::Off;
}

void QtHistoryList::mousePressEvent(QMouseEvent* event)
{
    // The click below acts on the hover state, which must match this position even if no move
    // event came before the press.
    updateHover(event->pos());

    if (isSlotClick(*event)) {
        const HistoryHover hover = delegate->getHover();
        const bool keep = event->modifiers().testFlag(Qt::ShiftModifier);
        history.setCompareSlot(hover.slot, hover.id, keep, /*toggle=*/true);
    } else if (event->button() == Qt::MiddleButton) {
        editNote(indexAt(event->pos()));
    } else {
        QListView::mousePressEvent(event);
    }
}

/// Two quick clicks on a slot are two clicks.
void QtHistoryList::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt reports the second press of a quick pair as a double click instead of a press, so it is
    // passed on by hand.
    if (isSlotClick(*event))
        mousePressEvent(event);
    else
        QListView::mouseDoubleClickEvent(event);
}

void QtHistoryList::mouseReleaseEvent(QMouseEvent* event)
{
    updateHover(event->pos());
    QListView::mouseReleaseEvent(event);
}

void QtHistoryList::mouseMoveEvent(QMouseEvent* event)
{
    updateHover(event->pos());
    QListView::mouseMoveEvent(event);
}

void QtHistoryList::resizeEvent(QResizeEvent* event)
{
    // The cell size is settled before the base class arranges the items for the new viewport.
    layoutCells();
    QListView::resizeEvent(event);
}

bool QtHistoryList::viewportEvent(QEvent* event)
{
    const QEvent::Type type = event->type();
    // No move event tells of the pointer leaving the viewport, so the hover is cleared here.
    if (type == QEvent::Leave)
        setHover({}, 0);
    // Information shown on list hover concerns all cells, whereas setHover() repaints just the old
    // and the new one.
    if ((type == QEvent::Enter || type == QEvent::Leave) && showsInfoOnListHover())
        viewport()->update();
    return QListView::viewportEvent(event);
}

bool QtHistoryList::showsInfoOnListHover() const
{
    const std::array preferences{props.showInfoRes, props.showInfoNote, props.showShortcutKey};
    return std::ranges::any_of(preferences, [](const PropertyInt* preference) {
        return InfoVisibility{preference->getValue()} == InfoVisibility::OnHistoryHover;
    });
}

void QtHistoryList::updateHover(QPoint position)
{
    const QModelIndex index = indexAt(position);
    const CompareMode mode = history.getCompareMode();

    // Slots count from 1, and the first part that contains the pointer wins. Slot 0 stands for a
    // cell hovered outside its slots, or for no cell at all.
    for (int slot = 1; index.isValid() && slot <= kCompareSlotCount; ++slot) {
        if (getSlotPart(visualRect(index), mode, slot).contains(position)) {
            setHover(index, slot);
            return;
        }
    }
    setHover(index, 0);
}

void QtHistoryList::setHover(const QModelIndex& index, int slot)
{
    const HistoryHover hover{getItemId(index), slot};
    if (hover == delegate->getHover())
        return;

    delegate->setHover(hover);
    // The previous cell is repainted before its index is overwritten. The index is persistent, so
    // it follows its row when rows move, and turns invalid when the row goes, which makes this
    // update do nothing.
    update(hoveredIndex);
    update(index);
    hoveredIndex = index;
}

} // namespace kelm
