// Paints the rows of the layer tree.
#pragma once

#include <QIcon>
#include <QStyledItemDelegate>

namespace kelm {

/// The columns of the layer tree. The switch is shown first; the name carries the indentation.
enum LayerColumn : int { kNameColumn = 0, kSwitchColumn = 1, kLayerColumnCount };

/// True in the name cell of a layer that is listed above its parent, at the parent's level.
constexpr int kSubRowRole = Qt::UserRole + 1;

class QtLayersTreeItemDelegate final : public QStyledItemDelegate {
public:
    QtLayersTreeItemDelegate(QObject* parent, QIcon subRowIcon);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const QIcon subRowIcon;
};

} // namespace kelm
