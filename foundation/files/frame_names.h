// Puts frame numbers into file names.
#pragma once

#include "foundation/text/char_string.h"

namespace TUtils {

// An `output` of `size` bytes is always terminated, and cut when the name does not fit.

/// Replaces each "#" of the file name by the frame, padded with zeros to `width` digits. Without a
/// "#" the number goes before the extension. A `width` of 0 or less only removes the marks.
void makeFrameFileName(TextRef pattern, int width, int frame, char* output, int size,
                       bool dotBeforeNumber);

/// Replaces the one-character `mark` in the file name of `source`, never in its folders; with
/// `dotBefore` a dot comes before each replacement. True when a mark was replaced or the output
/// cut.
bool replaceMarkInFileName(char* output, int size, TextRef source, TextRef mark,
                           TextRef replacement, bool dotBefore);

/// Puts `text` before the extension, after a dot with `dotBefore`; without an extension it is just
/// appended.
void insertBeforeExtension(TextRef source, TextRef text, char* output, int size, bool dotBefore);

/// Replaces the placeholders "<frame>", "<frame04>", "%d", "%04i", "%u" and their like. A number
/// wider than its field keeps its lowest digits, and "%%" stays as it is. Never a null string.
CharString expandFramePattern(TextRef pattern, int frame);

/// Writes `value` right-aligned in exactly `width` characters, or, when `width` is 0 or less, in at
/// most `maxDigits` characters. `output` needs one byte more. Returns the length.
int formatIntegerField(int value, char* output, int width, bool zeroPad, int maxDigits);

} // namespace TUtils
