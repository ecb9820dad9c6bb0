// Compares, splits and rewrites texts.
#pragma once

#include "foundation/containers/table.h"
#include "foundation/text/char_string.h"

namespace TUtils {

/// Compares at most `count` characters, but always the first. Returns the difference of the first
/// pair that differs, as signed bytes, or 0.
int compareStringsN(const char* a, const char* b, int count);

// Flags of `splitString`.
constexpr int kSplitAppend = 1;        ///< Keeps what the table holds.
constexpr int kSplitKeepEmpty = 2;     ///< Adds empty pieces, as null strings.
constexpr int kSplitAllocateEmpty = 4; ///< Makes those allocated empty texts instead.

/// Splits `text` at each of the `separators` and returns the number of pieces added. An empty text
/// or separator set leaves the table as it is.
int splitString(TextRef text, TextRef separators, Table<CharString>& pieces, int flags = 0);

/// Replaces each occurrence from left to right and never searches replaced text again. An empty
/// pattern changes nothing.
void replaceAll(CharString& string, TextRef pattern, TextRef replacement);

/// The same for a text in a buffer of `size` bytes; what no longer fits is cut off.
void replaceInBuffer(char* text, int size, TextRef pattern, TextRef replacement);

} // namespace TUtils
