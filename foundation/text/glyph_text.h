// A tiny built-in bitmap font, for stamping text into an image.
#pragma once

#include "foundation/text/char_string.h"

#include <cstdint>
#include <vector>

namespace TUtils {

/// The character's place in the font, or -1 when it has no glyph (a blank, for example).
int getGlyphIndex(char character);

struct TextBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; ///< Rows from the top; 1 is ink and 0 background.
};

/// Draws `text` in lines of 8 rows, 10 rows apart, and wraps it at `maxWidth` (at least 7). A
/// single line is as wide as its text, a wrapped one `maxWidth`.
TextBitmap renderTextBitmap(TextRef text, int maxWidth);

} // namespace TUtils
