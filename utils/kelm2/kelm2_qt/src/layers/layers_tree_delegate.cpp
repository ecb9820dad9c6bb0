#include "utils/kelm2/kelm2_qt/src/layers/layers_tree_delegate.h"

#include <QPainter>
#include <QWidget>

#include <utility>

namespace kelm {

namespace {

/// Paints the icon at the left of the cell, and takes its place from the cell.
void paintLeadingIcon(QPainter& painter, const QIcon& icon, QStyleOptionViewItem& cell)
{
    const int side = cell.decorationSize.height();
    const bool enabled = cell.state.testFlag(QStyle::State_Enabled);

    icon.paint(&painter, {cell.rect.topLeft(), QSize(side, cell.rect.height())}, Qt::AlignCenter,
               enabled ? QIcon::Normal : QIcon::Disabled);
    cell.rect.adjust(side, 0, 0, 0);
}

} // namespace

QtLayersTreeItemDelegate::QtLayersTreeItemDelegate(QObject* parent, QIcon subRowIcon)
    : QStyledItemDelegate(parent), subRowIcon(std::move(subRowIcon))
{}

void QtLayersTreeItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    if (index.column() == kNameColumn) {
        paintName(*painter, option, index);
        return;
    }

    QStyleOptionViewItem plain = option;
    plain.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver);
    QStyledItemDelegate::paint(painter, plain, index);
}

void QtLayersTreeItemDelegate::paintName(QPainter& painter, QStyleOptionViewItem option,
                                         const QModelIndex& index) const
{
    const QSize iconSize = option.decorationSize;
    initStyleOption(&option, index);
    option.decorationSize = iconSize;

    const QStyle& style = *option.widget->style();
    style.drawPrimitive(QStyle::PE_PanelItemViewItem, &option, &painter, option.widget);

    if (index.data(kSubRowRole).toBool())
        paintLeadingIcon(painter, subRowIcon, option);
    if (!option.icon.isNull())
        paintLeadingIcon(painter, QIcon(option.icon), option);

    option.features.setFlag(QStyleOptionViewItem::HasDecoration, false);
    option.icon = {};
    style.drawControl(QStyle::CE_ItemViewItem, &option, &painter, option.widget);
}

QSize QtLayersTreeItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (index.data(kSubRowRole).toBool())
        size.rwidth() += size.height();
    return size;
}

} // namespace kelm
