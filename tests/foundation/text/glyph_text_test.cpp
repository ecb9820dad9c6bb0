/*
 * Renders short texts with a built-in pixel font and checks glyph shapes, glyph numbers and line
 * wrapping. Bitmaps are turned into rows of text first, so that expected shapes can be read in the
 * source.
 */
#include "foundation/text/glyph_text.h"

#include <gmock/gmock.h>

#include <set>
#include <string>

namespace TUtils {
namespace {

std::vector<std::string> rowsOf(const TextBitmap& bitmap)
{
    std::vector<std::string> rows(bitmap.height);
    // Pixels are stored row by row without gaps, so dividing by the width gives the row.
    for (std::size_t i = 0; i < bitmap.pixels.size(); ++i)
        rows[i / bitmap.width] += bitmap.pixels[i] ? '#' : ' ';
    return rows;
}

TEST(GlyphText, DrawsAOne)
{
    EXPECT_THAT(rowsOf(renderTextBitmap("1", 100)),
                testing::ElementsAre(" # ", "## ", " # ", " # ", " # ", "###", "   ", "   "));
}

TEST(GlyphText, HasADistinctGlyphForEveryVisibleCharacter)
{
    std::set<std::vector<std::string>> shapes;
    for (char character = '!'; character <= '~'; ++character) {
        const TextBitmap bitmap = renderTextBitmap(std::string(1, character), 100);
        EXPECT_THAT(bitmap.pixels, testing::Contains(1)) << character;
        // Inserting fails if an earlier character has the same shape.
        EXPECT_TRUE(shapes.insert(rowsOf(bitmap)).second) << character;
    }

    for (const auto& [character, index] :
         {std::pair{'.', 12}, {'A', 14}, {'a', 40}, {'`', 66}, {'|', 94}, {' ', -1}, {'\0', -1}})
        EXPECT_EQ(getGlyphIndex(character), index) << character;
}

TEST(GlyphText, WrapsAtTheGivenWidth)
{
    // Two glyphs of width 3 with a gap make 7, and each further line adds 10 rows to the first 8.
    // Even a limit of 0 puts two glyphs on a line, so the result can be wider than asked.
    const struct {
        const char* text;
        int maxWidth;
        int width;
        int height;
    } cases[] = {
        {"", 100, 1, 8}, {"1 1", 100, 13, 8}, {"11", 0, 7, 8}, {"111", 0, 7, 18}, {"1 1", 8, 8, 28},
    };
    for (const auto& [text, maxWidth, width, height] : cases) {
        const TextBitmap bitmap = renderTextBitmap(text, maxWidth);
        EXPECT_EQ(std::pair(bitmap.width, bitmap.height), std::pair(width, height)) << text;
    }

    const std::vector<std::string> rows = rowsOf(renderTextBitmap("111", 8));
    EXPECT_EQ(rows[5], "### ### ");
    EXPECT_EQ(rows[15], "###     ");
}

} // namespace
} // namespace TUtils
