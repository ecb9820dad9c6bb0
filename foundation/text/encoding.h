// Conversion between UTF-8 and UTF-16, and Base64 decoding.
#pragma once

#include "foundation/text/char_string.h"

#include <string>

namespace TUtils {

// A byte that is not valid UTF-8 travels as the code point U+100000 + byte and comes back
// unchanged. Both converters return the units produced without the terminator, which they write
// when there is room. Without `output` they only measure; convert with a `count` of that + 1.

int utf8ToUtf16(const char* text, char16_t* output, int count);
int utf16ToUtf8(const char16_t* text, char* output, int count);

/// A text in both encodings. It borrows the form that it is given and makes the other on first use.
class DualString {
public:
    static DualString fromUTF8(const char* text);
    static DualString fromWide(const char16_t* text);

    /// Each is null when there is no text, and valid while this object stays where it is.
    const char16_t* wide();
    const char* UTF8();

    CharString toCharString() { return UTF8(); }

private:
    const char* givenUTF8 = nullptr;
    const char16_t* givenWide = nullptr;
    std::string madeUTF8;
    std::u16string madeWide;
};

/// The room that `base64Decode` needs for `length` characters.
constexpr int base64DecodedSize(int length)
{
    return length / 4 * 3;
}

/// Writes `base64DecodedSize(length)` bytes, padding as zeros, and returns how many are data. -1
/// for a null input, a length that is no multiple of 4, or too little `room`.
int base64Decode(const char* input, int length, void* output, int room, char char62 = '+',
                 char char63 = '/', char padChar = '=');

} // namespace TUtils
