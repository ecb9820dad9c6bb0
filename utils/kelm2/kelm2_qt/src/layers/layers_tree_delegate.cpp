/*
 * Paints a tree cell in steps: the style draws the panel, the icons are painted by hand, and the
 * style draws the remaining content in the space they leave. A switch cell stops after its centred
 * icon.
 */
#include "utils/kelm2/kelm2_qt/src/layers/layers_tree_delegate.h"

#include <QPainter>
#include <QWidget>

#include <utility>

namespace kelm {

namespace {

/// Grey alone would not tell a disabled switch from an enabled one.
constexpr double kDisabledOpacity = 0.5;

void paintIcon(QPainter& painter, const QIcon& icon, const QRect& area,
               const QStyleOptionViewItem& cell)
{
    const bool enabled = cell.state.testFlag(QStyle::State_Enabled);
    const QRect place =
        QStyle::alignedRect(cell.direction, Qt::AlignCenter, cell.decorationSize, area);

    painter.setOpacity(enabled ? 1 : kDisabledOpacity);
    icon.paint(&painter, place, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
    // The same painter goes on to draw the rest, which must not come out faded.
    painter.setOpacity(1);
}

/// Paints the icon at the left of the cell, and takes its place from the cell.
void paintLeadingIcon(QPainter& painter, const QIcon& icon, QStyleOptionViewItem& cell)
{
    const int side = cell.decorationSize.height();
    paintIcon(painter, icon, {cell.rect.topLeft(), QSize(side, cell.rect.height())}, cell);
    // With a decoration height of 16, a cell starting at x 40 now starts at 56, so the next icon
    // or the text follows on without overlap.
    cell.rect.adjust(side, 0, 0, 0);
}

} // namespace

QtLayersTreeItemDelegate::QtLayersTreeItemDelegate(QObject* parent, QIcon subRowIcon)
    : QStyledItemDelegate(parent), subRowIcon(std::move(subRowIcon))
{}

void QtLayersTreeItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);

    // The icon is taken out of the option so that the style neither draws it a second time nor
    // reserves room for it.
    const QIcon icon = std::exchange(cell.icon, {});
    cell.features.setFlag(QStyleOptionViewItem::HasDecoration, false);
    // initStyleOption() may shrink this to the icon's actual size, so the view's size is put back.
    cell.decorationSize = option.decorationSize;

    const bool isSwitch = index.column() == kSwitchColumn;
    // Keeps selection and hover highlighting out of the switch column.
    if (isSwitch)
        cell.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver);

    const QStyle& style = *cell.widget->style();
    // Drawn while the rectangle still spans the whole cell, so that the background also lies
    // behind the icons.
    style.drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, cell.widget);

    if (isSwitch) {
        paintIcon(*painter, icon, cell.rect, cell);
        return;
    }

    if (index.data(kSubRowRole).toBool())
        paintLeadingIcon(*painter, subRowIcon, cell);
    if (!icon.isNull())
        paintLeadingIcon(*painter, icon, cell);
    style.drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
}

QSize QtLayersTreeItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The base class does not count the sub-row icon, so a hint of 90 by 20 becomes 110 by 20.
    if (index.data(kSubRowRole).toBool())
        size.rwidth() += size.height();
    return size;
}

} // namespace kelm
