// The labels of editor rows.
#pragma once

#include <QLabel>

class QBoxLayout;
class QCheckBox;

namespace kelm {

/// Shows `text`, and takes the width that its row has to spare. Where the row is too narrow for
/// it, the text is cut short with an ellipsis, so that a long label never widens the row.
QLabel* makeRowLabel(const QString& text);

/// Shows `text` on as many lines as the row's width needs; a word longer than the row is cut.
QLabel* makeWrappedRowLabel(const QString& text);

/// A row label that clicks `checkBox` when it is clicked itself.
QLabel* makeCheckBoxLabel(const QString& text, QCheckBox& checkBox);

/// Adds `gap` and then `label` so that it never widens the row: the wheel scrolls it sideways.
void addLabelInScrollArea(QBoxLayout& layout, QLabel* label, int gap);

/// The same for a plain label with `text`.
void addLabelInScrollArea(QBoxLayout& layout, const QString& text, int gap);

} // namespace kelm
