/*
 * Renders text into a bitmap with one byte per pixel, using a font drawn as strings. A character's
 * index in `kCharacters` selects its band and its cell there, and its width is measured from the
 * ink. `renderTextBitmap` first has `layOut` place all characters, then sizes the bitmap from the
 * last placement, and only then draws. A glyph of -1 stands for a blank throughout: it takes up
 * width but must not reach `isInk`.
 */
#include "foundation/text/glyph_text.h"

#include <algorithm>
#include <string_view>

namespace TUtils {
namespace {

using namespace std::string_view_literals;

// Includes the rows below the baseline, which letters such as g and y use.
constexpr int kGlyphRows = 8;
// The widest a glyph can be, and therefore also the smallest line width that `renderTextBitmap`
// accepts.
constexpr int kGlyphColumns = 7;
// Two more than the glyph rows, so wrapped lines have two empty rows between them.
constexpr int kLineHeight = 10;
// The width of any character without a glyph. That includes a line feed, which starts no new line
// here.
constexpr int kBlankAdvance = 5;

/// The characters in the order of their glyphs. The zero holds the place of a glyph without one.
constexpr std::string_view kCharacters = "0123456789+-.\0"
                                         "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                         "abcdefghijklmnopqrstuvwxyz"
                                         "`~!@#$%^&*()_=[{]};:'\",<>/?\\|"sv;

// Must agree with the drawing: glyph number 10 is the first of the second band. A new character
// has to be inserted at the same position in `kCharacters` and in the bands, or the glyphs behind
// it shift.
constexpr int kGlyphsPerBand = 10;
// One column more than is ever scanned, so neighbours stay apart in the drawing. Ink in that
// eighth column would be ignored.
constexpr int kCellWidth = kGlyphColumns + 1;

/// The glyphs side by side, each at the left of its cell.
constexpr std::string_view kBands[][kGlyphRows] = {
    {
        " ##      #       ##     ###       #     ####     ##     ####     ##      ##     ",
        "#  #    ##      #  #       #     ##     #       #          #    #  #    #  #    ",
        "# ##     #         #     ##     # #     ###     ###       #      ##     #  #    ",
        "## #     #        #        #    ####       #    #  #      #     #  #     ###    ",
        "#  #     #       #         #      #        #    #  #     #      #  #       #    ",
        " ##     ###     ####    ###       #     ###      ##      #       ##      ##     ",
        "                                                                                ",
        "                                                                                ",
    },
    {
        "                        ####     ##     ###      ###    ###     ####    ####    ",
        "                        #       #  #    #  #    #       #  #    #       #       ",
        " #                      ###     #  #    ###     #       #  #    ###     ###     ",
        "###     ###             #       ####    #  #    #       #  #    #       #       ",
        " #                      #       #  #    #  #    #       #  #    #       #       ",
        "                #       ####    #  #    ###      ###    ###     ####    #       ",
        "                                                                                ",
        "                                                                                ",
    },
    {
        " ###    #  #    ###        #    #  #    #       #   #   #   #    ###    ###     ",
        "#       #  #     #         #    # #     #       ## ##   ##  #   #   #   #  #    ",
        "#       ####     #         #    ##      #       # # #   # # #   #   #   #  #    ",
        "# ##    #  #     #         #    # #     #       #   #   # # #   #   #   ###     ",
        "#  #    #  #     #      #  #    #  #    #       #   #   #  ##   #   #   #       ",
        " ###    #  #    ###      ##     #  #    ####    #   #   #   #    ###    #       ",
        "                                                                                ",
        "                                                                                ",
    },
    {
        " ###    ###      ###    #####   #  #    #   #   #     # #   #   #   #   #####   ",
        "#   #   #  #    #         #     #  #    #   #   #     #  # #    #   #       #   ",
        "#   #   #  #     ##       #     #  #    #   #   #  #  #   #      # #       #    ",
        "# # #   ###        #      #     #  #     # #    #  #  #   #       #       #     ",
        "#  #    # #        #      #     #  #     # #     # # #   # #      #      #      ",
        " ## #   #  #    ###       #      ##       #      #   #  #   #     #     #####   ",
        "                                                                                ",
        "                                                                                ",
    },
    {
        "        #                  #              #             #       #        #      ",
        "        #                  #             #              #                       ",
        " ###    ###      ##      ###     ##     ###      ###    ###     #        #      ",
        "#  #    #  #    #       #  #    ####     #      #  #    #  #    #        #      ",
        "#  #    #  #    #       #  #    #        #      #  #    #  #    #        #      ",
        " ###    ###      ##      ###     ###     #       ###    #  #    #        #      ",
        "                                                   #                     #      ",
        "                                                 ##                     #       ",
    },
    {
        "#       #                                                                #      ",
        "#       #                                                                #      ",
        "# #     #       ####    ###      ##     ###      ###    # #      ###    ###     ",
        "##      #       # # #   #  #    #  #    #  #    #  #    ##      ##       #      ",
        "# #     #       # # #   #  #    #  #    #  #    #  #    #         ##     #      ",
        "# #      #      # # #   #  #     ##     ###      ###    #       ###       #     ",
        "                                        #          #                            ",
        "                                        #          #                            ",
    },
    {
        "                                                #               #        ####   ",
        "                                                 #              #       #    #  ",
        "#  #    # #     #   #   #  #    #  #    ####             # #    #       # ## #  ",
        "#  #    # #     # # #    ##     #  #      #             # #     #       # ####  ",
        "#  #    # #     # # #    ##     #  #     #                              #       ",
        " ###     #       # #    #  #     ###    ####                    #        ####   ",
        "                                   #                                            ",
        "                                 ##                                             ",
    },
    {
        "          #     ##   #   #       #               #      #                       ",
        " # #     ####   ##  #   # #     # #     # #     #        #                      ",
        "#####   # #        #             #       #      #        #              ###     ",
        " # #     ###      #             # # #   # #     #        #                      ",
        "#####     # #    #  ##          #  #            #        #              ###     ",
        " # #    ####    #   ##           ## #           #        #                      ",
        "          #                                      #      #       ####            ",
        "                                                                                ",
    },
    {
        "##        #     ##      #                       #       # #                     ",
        "#        #       #       #                      #       # #               #     ",
        "#        #       #       #       #      #                                #      ",
        "#       #        #        #                                             #       ",
        "#        #       #       #                                               #      ",
        "#        #       #       #       #      #                        #        #     ",
        "##        #     ##      #       #                               #               ",
        "                                                                                ",
    },
    {
        "          #     ###     #       #       ",
        "#         #        #    #       #       ",
        " #       #        #      #      #       ",
        "  #      #       #       #      #       ",
        " #      #                 #     #       ",
        "#       #        #        #     #       ",
        "                                #       ",
        "                                        ",
    },
};

// `glyph` must be a valid index, not -1. For 'A', index 14, the band is 14 / 10 = 1 and the cell
// starts at 14 % 10 * 8 = column 32.
bool isInk(int glyph, int row, int column)
{
    return kBands[glyph / kGlyphsPerBand][row][glyph % kGlyphsPerBand * kCellWidth + column] != ' ';
}

// Finds the rightmost inked column of all rows and adds 1. Empty columns at the left of a glyph
// count as part of its width, and the gap to the next character does not; `layOut` adds that.
int advanceOf(int glyph)
{
    if (glyph < 0)
        return kBlankAdvance;

    int advance = 0;
    for (int row = 0; row < kGlyphRows; ++row) {
        // Starts at the width found so far, since ink further left cannot widen it. For 'A' the
        // top row has ink in columns 1 and 2 and gives 3; the second row has ink in column 3 and
        // gives 4, which the other rows leave alone.
        for (int column = advance; column < kGlyphColumns; ++column) {
            if (isInk(glyph, row, column))
                advance = column + 1;
        }
    }
    return advance;
}

// Where one character goes, in pixels from the top left corner of the bitmap. The defaults
// describe a blank without width at the origin, which is what `renderTextBitmap` falls back on for
// an empty text.
struct Placement {
    int glyph = -1;
    int left = 0;
    int top = 0;
    int advance = 0;
};

// Places each character from the one before it, so `left` grows along a line and `top` never
// decreases. Lines break between any two characters, not only at blanks. A blank that is wrapped
// is kept and indents its new line.
std::vector<Placement> layOut(std::string_view text, int maxWidth)
{
    std::vector<Placement> placements;
    for (const char character : text) {
        Placement next{.glyph = getGlyphIndex(character)};
        next.advance = advanceOf(next.glyph);

        // The first character stays at the origin by default and is not checked against
        // `maxWidth`.
        if (!placements.empty()) {
            // This reference points into the vector, so it must not be used after the `push_back`
            // below, which may move the elements.
            const Placement& previous = placements.back();
            // One empty column separates neighbours.
            const int left = previous.left + previous.advance + 1;
            // A character may end exactly at the edge. In "AB" both letters are 4 wide, so B
            // starts at 5 and ends at 9: it stays on the line with a `maxWidth` of 9 and wraps to
            // left 0, top 10 with 8.
            const bool wraps = left + next.advance > maxWidth;
            next.left = wraps ? 0 : left;
            next.top = previous.top + (wraps ? kLineHeight : 0);
        }
        placements.push_back(next);
    }
    return placements;
}

// Needs a real glyph and a bitmap already sized to contain the placement; neither is checked here.
void draw(const Placement& placement, TextBitmap& bitmap)
{
    for (int row = 0; row < kGlyphRows; ++row) {
        // The cast comes first so that the product is computed in `std::size_t` and not in `int`.
        const std::size_t start =
            static_cast<std::size_t>(placement.top + row) * bitmap.width + placement.left;
        // Goes no further than the glyph's own width. A full seven columns could run over the
        // right edge into the next row of pixels.
        for (int column = 0; column < placement.advance; ++column)
            bitmap.pixels[start + column] = isInk(placement.glyph, row, column);
    }
}

} // namespace

// Upper and lower case have glyphs of their own: 'A' is 14 and 'a' is 40.
int getGlyphIndex(char character)
{
    const std::size_t index = kCharacters.find(character);
    // A zero character would be found, at the place that is held in the table, so it is excluded
    // explicitly.
    return character && index != kCharacters.npos ? static_cast<int>(index) : -1;
}

TextBitmap renderTextBitmap(TextRef text, int maxWidth)
{
    // A wrapped character is put at the left edge without another width check, so the line must
    // have room for the widest possible glyph.
    maxWidth = std::max(maxWidth, kGlyphColumns);
    const std::vector<Placement> placements = layOut(text.view(), maxWidth);
    // The last placement is on the lowest line and, if there is only one line, also reaches
    // furthest right, so it alone determines the size.
    const Placement last = placements.empty() ? Placement() : placements.back();

    TextBitmap bitmap;
    // A `top` above 0 means that the text has wrapped. "AB" on one line gives 5 + 4 = 9 columns;
    // an empty text still gets one, for a bitmap of 1 by 8.
    bitmap.width = last.top > 0 ? maxWidth : std::max(last.left + last.advance, 1);
    // The last line adds only its glyph rows, without the space below: two lines are 10 + 8 = 18
    // high.
    bitmap.height = last.top + kGlyphRows;
    // New elements are zero, which is background, so only glyphs need drawing.
    bitmap.pixels.resize(static_cast<std::size_t>(bitmap.width) * bitmap.height);

    for (const Placement& placement : placements) {
        // Blanks have done their work in the layout, and an index of -1 would lie outside the
        // bands.
        if (placement.glyph >= 0)
            draw(placement, bitmap);
    }
    return bitmap;
}

} // namespace TUtils
