/*
 * Builds a list whose fixed size is computed from its column's width hint and its row count.
 */
#include "utils/kelm2/kelm2_qt/src/curves/compact_list.h"

namespace kelm {

void CompactList::addListItem(const QString& text, int value)
{
    addItem(text);
    item(count() - 1)->setData(Qt::UserRole, value);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CompactList::sizeHint() const
{
    const int margin = 4 * frameWidth() + 2 * fontMetrics().horizontalAdvance(' ');
    // Row 0 stands for all rows, so they must be equally high.
    return {margin + sizeHintForColumn(0), margin + sizeHintForRow(0) * count()};
}

} // namespace kelm
