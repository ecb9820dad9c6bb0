// A short list of numbered choices, exactly as large as its rows.
#pragma once

#include <QListWidget>

namespace kelm {

class CompactList final : public QListWidget {
public:
    void addListItem(const QString& text, int value);
    int getValue(int row) const { return item(row)->data(Qt::UserRole).toInt(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace kelm
