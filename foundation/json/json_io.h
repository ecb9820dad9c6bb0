// Reading and writing JSON: as text, as a file, and framed inside a stream.
#pragma once

#include "foundation/error_chain.h"
#include "foundation/json/json_fwd.h"
#include "foundation/text/char_string.h"

class PStream;

namespace kelm {

/// The code of every JSON and framing error. Errors of a stream pass through unchanged.
constexpr int kJsonError = 1;

/// The loaders refuse arrays and objects nested deeper, so a document may be walked recursively.
constexpr int kMaxJsonDepth = 512;

/// Writes a 32-bit version, a 32-bit length and the text without its terminator.
TUtils::ErrorChain writeJSONToStream(int version, const TUtils::CharString& text, PStream& stream);

/// Reads what `writeJSONToStream` wrote. `version` is set even when the rest fails, `text` only
/// on success. With `checkVersion`, a version other than `expectedVersion` ends the reading.
TUtils::ErrorChain getJSONFromStream(int& version, int expectedVersion, bool checkVersion,
                                     TUtils::CharString& text, PStream& stream);

/// Both loaders accept comments, and leave `document` as it was when they fail. A fault is said as
/// `describeJsonSyntaxError` says it, after "Error parsing JSON data at " or "Error parsing JSON
/// file (path) at ".
TUtils::ErrorChain loadRapidJSONDocFromCharString(JsonDocument& document,
                                                  const TUtils::CharString& text);

/// Where and why `text` does not parse as `loadRapidJSONDocFromCharString` parses it, in words for
/// the user: "line 3, column 14: Missing a comma or '}' after an object member." Empty when it
/// parses.
TUtils::CharString describeJsonSyntaxError(const TUtils::CharString& text);

/// The file is UTF-8, or UTF-16 or UTF-32 with a byte-order mark. A file that cannot be opened is
/// named with the system's reason.
TUtils::ErrorChain loadRapidJSONDocFromFile(JsonDocument& document, TUtils::TextRef path);

/// Compact, with at most 12 decimal places. A NaN or an infinity fails and leaves `text` alone.
TUtils::ErrorChain saveRapidJSONDocToCharString(TUtils::CharString& text, const JsonValue& value);

/// Indented, with each array on one line. Any failure leaves the old file as it was.
TUtils::ErrorChain saveRapidJSONDocToFile(TUtils::TextRef path, const JsonValue& value);

/// Rewinds `stream` and writes the bytes of a Base64 text, with a zero for each "=" of padding.
/// Writes nothing for a value that is no text or cannot be decoded, and drops stream errors.
void decodeBase64ValueToStream(const JsonValue& value, PStream& stream);

} // namespace kelm
