// Matches names against shell-style patterns.
#pragma once

#include "foundation/text/char_string.h"

namespace TUtils {

// Flags of `wildcardMatch`. The separator that they speak of is the backslash.
constexpr int kWildcardNoEscape = 1;    ///< A backslash in the pattern escapes nothing.
constexpr int kWildcardPathName = 2;    ///< No wildcard matches a separator.
constexpr int kWildcardPeriod = 4;      ///< No wildcard matches a leading period.
constexpr int kWildcardLeadingDir = 8;  ///< The match may end at a separator of the text.
constexpr int kWildcardIgnoreCase = 16; ///< ASCII letters match in either case.
constexpr int kWildcardPrefixDirs = 32; ///< A text that is a folder prefix of the pattern matches.
constexpr int kWildcardUTF8 = 64;       ///< "?" matches a whole character rather than one byte.

constexpr int kWildcardMatch = 0;
constexpr int kWildcardNoMatch = 1;

/// Understands "*", "?", bracket expressions and backslash escapes. Returns `kWildcardMatch` or
/// `kWildcardNoMatch`.
int wildcardMatch(const char* pattern, const char* text, int flags);

/// False when either is null.
bool matchesWildcard(TextRef pattern, TextRef text, bool caseSensitive);

} // namespace TUtils
