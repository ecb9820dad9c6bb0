// What the history list, its delegate and the painter of its cells share.
#pragma once

#include "kelm2/history/compare_state.h"

#include <QFont>
#include <QFontMetrics>
#include <QMargins>
#include <QModelIndex>
#include <QRect>

namespace kelm {

class HistoryProperties;
class PropertyInt;

/// A row holds only its tooltip and, under this role, the id of its item.
constexpr int kHistoryIdRole = Qt::UserRole;

/// `kNoHistoryItem` for an invalid index.
int getItemId(const QModelIndex& index);

/// What the pointer is over.
struct HistoryHover {
    int id = kNoHistoryItem;
    int slot = 0; ///< The compare slot that this part of the cell stands for; 0 for none.

    bool operator==(const HistoryHover&) const = default;
};

struct CellFont {
    explicit CellFont(const QFont& font = {}) : font(font), metrics(font) {}

    QFont font;
    QFontMetrics metrics;
};

/// Built when the preferences or the layout change, never for a paint.
struct CellFonts {
    /// All but the letter font.
    void load(const HistoryProperties& props);

    /// The largest letters that fit a slot's part of a thumbnail; nothing while compare is off.
    void fitCompareLetterFont(QSize thumbSize, CompareMode mode);

    CellFont res;
    CellFont note;
    CellFont shortcut;
    CellFont letter;
};

/// A preference in pixels, within bounds that are safe to compute with: loaded values are
/// unchecked.
int getLength(const PropertyInt& preference);

/// Between a cell and its thumbnail.
QMargins getCellMargins(const HistoryProperties& props);

/// The half or quarter of `rect` that stands for a compare slot; empty when the mode lacks it.
QRect getSlotPart(const QRect& rect, CompareMode mode, int slot);

} // namespace kelm
