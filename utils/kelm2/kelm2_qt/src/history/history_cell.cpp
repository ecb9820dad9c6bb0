/*
 * Turns the unchecked values of the history preferences into fonts and lengths that can be
 * computed with, passing both through one clamp. The compare letter is sized apart from the other
 * fonts, because it depends on the thumbnail size and the compare mode and not on a preference.
 */
#include "utils/kelm2/kelm2_qt/src/history/history_cell.h"

#include "kelm2/core/preferences/history_properties.h"
#include "kelm2/history/history.h"

#include <algorithm>

namespace kelm {

namespace {

constexpr const char* kFontFamily = "Helvetica";
constexpr int kMinLetterPoints = 3;
constexpr int kMaxLetterPoints = 79;
constexpr int kMaxLength = 4096;

CellFont makeTextFont(const PropertyInt& points)
{
    return CellFont(QFont(kFontFamily, getLength(points), QFont::Bold));
}

bool lettersFit(const QFontMetrics& metrics, QSize room)
{
    return metrics.height() <= room.height() &&
           std::ranges::all_of(std::string_view("ABCD"), [&](char letter) {
               return metrics.horizontalAdvance(QChar(letter)) <= room.width();
           });
}

} // namespace

int getItemId(const QModelIndex& index)
{
    return index.isValid() ? index.data(kHistoryIdRole).toInt() : kNoHistoryItem;
}

void CellFonts::load(const HistoryProperties& props)
{
    res = makeTextFont(*props.fontSizeRes);
    note = makeTextFont(*props.fontSizeNote);
    shortcut = makeTextFont(*props.fontSizeShortcut);
}

void CellFonts::fitCompareLetterFont(QSize thumbSize, CompareMode mode)
{
    if (mode == CompareMode::Off)
        return;

    const QRect part = getSlotPart({{0, 0}, thumbSize}, mode, 1);
    const QSize room(part.width() * 3 / 4, part.height() * 3 / 4);

    // The smallest size is the fallback and stays even if it does not fit. The loop grows by one
    // point until the height or one of the letters exceeds the room, and keeps the last size that
    // passed. A part of 80 by 60 leaves a room of 60 by 45.
    letter = CellFont(QFont(kFontFamily, kMinLetterPoints));
    for (int points = kMinLetterPoints + 1; points <= kMaxLetterPoints; ++points) {
        const CellFont larger(QFont(kFontFamily, points, QFont::Black));
        if (!lettersFit(larger.metrics, room))
            break;
        letter = larger;
    }
}

int getLength(const PropertyInt& preference)
{
    return std::clamp(preference.getValue(), 0, kMaxLength);
}

QMargins getCellMargins(const HistoryProperties& props)
{
    return {getLength(*props.cellMarginLeft), getLength(*props.cellMarginTop),
            getLength(*props.cellMarginRight), getLength(*props.cellMarginBottom)};
}

QRect getSlotPart(const QRect& rect, CompareMode mode, int slot)
{
    // `QRect::right()` is the last column inside, while `Rect` ends one past it. A `rect` at 0
    // that is 100 wide has a right() of 99, so 100 is passed, and x1 - x0 is a width again.
    const Rect whole{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
    const Rect part = History::getCompareRectAt(whole, 0.5f, 0.5f, mode, slot);
    return {part.x0, part.y0, part.x1 - part.x0, part.y1 - part.y0};
}

} // namespace kelm
