// The labels of editor rows.
#pragma once

#include <QLabel>

class QBoxLayout;
class QCheckBox;

namespace kelm {

/// Shows `text` as it is, and takes the width that its row has to spare.
QLabel* makeRowLabel(const QString& text);

/// A row label that clicks `checkBox` when it is clicked itself.
QLabel* makeCheckBoxLabel(const QString& text, QCheckBox& checkBox);

/// Adds `gap` and then `label` so that it never widens the row: the wheel scrolls it sideways.
void addLabelInScrollArea(QBoxLayout& layout, QLabel* label, int gap);

} // namespace kelm
