// Normalises, splits and joins paths as text, without asking the file system.
#pragma once

#include "foundation/text/char_string.h"

namespace TUtils {

// Both separators are read and "/" is written. One leading separator is the root. Drives ("C:") and
// a leading double separator are understood too, so that paths stored on Windows still split.

constexpr bool isPathSeparator(char character)
{
    return character == '/' || character == '\\';
}

/// True for a path that starts with a separator or a drive.
bool isAbsolutePath(TextRef path);

/// Merges runs of separators, except a leading pair, and cleans the result. Never a null string.
CharString normalizePath(TextRef path);

/// Resolves "." and ".." and drops a trailing separator in a path whose separators are single.
/// A ".." never removes the first segment of a path without a root: "abc/../d" gives "abc/d".
void cleanPath(CharString& path);

/// The last segment of the normalised path.
CharString getFileName(TextRef path);

/// The file name's text after its last dot; a null string when it has no dot.
CharString getFileExtension(TextRef path);

/// The normalised path without its last segment; a null string when it has no separator.
CharString getDirectory(TextRef path);

/// `name` inside `folder`, normalised; an absolute `name` stands alone.
CharString joinPath(TextRef folder, TextRef name);

/// Replaces the extension (given without a dot), or removes it when `newExtension` is empty. A name
/// without an extension gets none.
CharString replaceExtension(const CharString& path, TextRef newExtension);

} // namespace TUtils
