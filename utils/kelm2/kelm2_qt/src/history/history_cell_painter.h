// Draws one cell of the history list: the thumbnail, its texts and its compare marks.
#pragma once

#include "utils/kelm2/kelm2_qt/src/history/history_cell.h"

class QPainter;
class QPalette;

namespace kelm {

struct HistoryItemData;

/// One cell at the moment of its paint.
struct HistoryCell {
    int id;
    int row;
    const HistoryItemData& data; ///< It must have a thumbnail.

    QRect rect; ///< With the margins.
    const QPalette& palette;
    int padding; ///< Beside the texts; also the width of the selection frame.

    bool selected;
    bool listHovered;
    HistoryHover hover;
    CompareState compare;
};

/// Leaves the painter's state as it was.
void paintHistoryCell(QPainter& painter, const HistoryCell& cell, const HistoryProperties& props,
                      const CellFonts& fonts);

} // namespace kelm
