/*
 * Converts text between UTF-8 and UTF-16 one code point at a time and decodes Base64 into bytes.
 * Each converter loops over zero-terminated input: a take function moves the text pointer past one
 * code point, and a put function hands its units to an `Output`, until the text ends or the next
 * code point does not fit. `DualString` runs a converter twice, first to measure and then to fill
 * a string of that size.
 */
#include "foundation/text/encoding.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

namespace TUtils {
namespace {

constexpr char32_t kFirstEscape = 0x100000;
constexpr char32_t kLastEscape = 0x1000FF;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstPaired = 0x10000;
constexpr char32_t kHighSurrogate = 0xD800;
constexpr char32_t kLowSurrogate = 0xDC00;
constexpr char32_t kLastSurrogate = 0xDFFF;

/// The largest code point of the UTF-8 forms with 0, 1 and 2 continuation bytes.
constexpr std::array<char32_t, 3> kLargestOfForm = {0x7F, 0x7FF, 0xFFFF};

// Both directions depend on this range: `takeUTF8` refuses a well-formed sequence that lands in
// it, and `putUTF8` turns its members back into single bytes.
bool isEscape(char32_t codePoint)
{
    return codePoint >= kFirstEscape && codePoint <= kLastEscape;
}

// The count of limits exceeded is the count of continuation bytes: 0x20AC is above 0x7F and 0x7FF
// but not 0xFFFF, which gives 2.
int continuationsFor(char32_t codePoint)
{
    return static_cast<int>(std::ranges::count_if(
        kLargestOfForm, [codePoint](char32_t largest) { return codePoint > largest; }));
}

/// Collects converted units, or only counts them when there is no buffer.
template <class Unit>
class Output {
public:
    Output(Unit* units, int room) : units(units), room(room) {}

    // While measuring, everything fits, whatever `room` says.
    bool fits(int count) const { return !units || count <= room - length; }

    void put(char32_t unit)
    {
        if (units)
            units[length] = static_cast<Unit>(unit);
        ++length;
    }

    // Text that fills the buffer exactly gets no terminator.
    int finish()
    {
        if (units && length < room)
            units[length] = 0;
        return length;
    }

private:
    Unit* units;
    int room;
    int length = 0;
};

/// Takes one code point off the text. A byte that starts no valid sequence is taken alone and
/// escaped; so in their turn are the continuation bytes behind it.
char32_t takeUTF8(const char*& text)
{
    const auto lead = static_cast<unsigned char>(*text++);
    if (lead < 0x80)
        return lead;

    // `text` is already one past the lead, so returning this at any point below consumes just that
    // byte.
    const char32_t escape = kFirstEscape + lead;
    // 0xE2 is 11100010 in binary: three leading ones, so two continuations. A stray continuation
    // byte such as 0x82 gives 0 and is escaped.
    const int continuations = std::countl_one(lead) - 1;
    if (continuations < 1 || continuations > 3)
        return escape;

    char32_t codePoint = lead & (0x3Fu >> continuations);
    for (int i = 0; i < continuations; ++i) {
        // The terminator fails this test too, so a sequence cut off by the end of the text is not
        // read past it.
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) != 0x80)
            return escape;
        codePoint = codePoint << 6 | (byte & 0x3Fu);
    }

    // The bytes C0 80 decode to 0, which needs no continuation but came with one.
    const bool overlong = continuationsFor(codePoint) != continuations;
    if (overlong || isEscape(codePoint) || codePoint > kLastCodePoint)
        return escape;

    text += continuations;
    return codePoint;
}

char32_t takeUTF16(const char16_t*& text)
{
    const char32_t first = *text++;
    // Callers stop at a zero unit, so `first` is not the terminator and there is a unit behind it
    // to read.
    const char32_t second = *text;
    if (first < kHighSurrogate || first > kLastSurrogate || second < kLowSurrogate ||
        second > kLastSurrogate)
        return first;

    ++text;
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return kFirstPaired + ((first - kHighSurrogate) << 10) + (second - kLowSurrogate);
}

/// False when it does not fit. A pair must leave room for the terminator.
bool putUTF16(Output<char16_t>& output, char32_t codePoint)
{
    const bool paired = codePoint >= kFirstPaired;
    if (!output.fits(paired ? 3 : 1))
        return false;

    if (paired)
        output.put(kHighSurrogate + ((codePoint - kFirstPaired) >> 10));
    // Subtracting 0x10000 would not alter the low ten bits, so they are taken directly: 0x1F600
    // gives D83D, then DE00.
    output.put(paired ? kLowSurrogate + (codePoint & 0x3FF) : codePoint);
    return true;
}

/// False when it does not fit.
bool putUTF8(Output<char>& output, char32_t codePoint)
{
    const int continuations = isEscape(codePoint) ? 0 : continuationsFor(codePoint);
    // Checked for the whole sequence before the first byte is put, so a full buffer never ends in
    // half a character.
    if (!output.fits(continuations + 1))
        return false;

    // The low byte of the shifted mask is the lead's marker: C0, E0 or F0 for 1, 2 or 3
    // continuations.
    const char32_t leadBits = continuations == 0 ? 0 : 0xFF80u >> continuations;
    // The mask also unwraps an escape: 0x1000E9 becomes the byte E9.
    output.put((leadBits | codePoint >> (6 * continuations)) & 0xFF);
    for (int i = continuations - 1; i >= 0; --i)
        output.put(0x80 | (codePoint >> (6 * i) & 0x3F));
    return true;
}

/// The values of the 62 letters and digits; every other character counts as 0.
constexpr auto kBase64Values = [] {
    constexpr std::string_view kDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::array<std::uint8_t, 256> values{};
    for (std::size_t i = 0; i < kDigits.size(); ++i)
        values[static_cast<unsigned char>(kDigits[i])] = static_cast<std::uint8_t>(i);
    return values;
}();

} // namespace

int utf8ToUtf16(const char* text, char16_t* output, int count)
{
    Output<char16_t> units(output, count);
    while (text && *text) {
        if (!putUTF16(units, takeUTF8(text)))
            break;
    }
    return units.finish();
}

int utf16ToUtf8(const char16_t* text, char* output, int count)
{
    Output<char> bytes(output, count);
    while (text && *text) {
        if (!putUTF8(bytes, takeUTF16(text)))
            break;
    }
    return bytes.finish();
}

DualString DualString::fromUTF8(const char* text)
{
    DualString string;
    string.givenUTF8 = text;
    return string;
}

DualString DualString::fromWide(const char16_t* text)
{
    DualString string;
    string.givenWide = text;
    return string;
}

// The given text is read here, not in `fromUTF8`, so it must still exist at the first call.
const char16_t* DualString::wide()
{
    if (!givenUTF8)
        return givenWide;

    // Emptiness marks a form not made yet; an empty text is simply converted again on each call.
    if (madeWide.empty()) {
        const int length = utf8ToUtf16(givenUTF8, nullptr, 0);
        madeWide.resize(static_cast<std::size_t>(length));
        // The extra place is the string's own terminator. Without it a final surrogate pair, which
        // asks for three places, would be dropped.
        utf8ToUtf16(givenUTF8, madeWide.data(), length + 1);
    }
    return madeWide.c_str();
}

const char* DualString::UTF8()
{
    if (!givenWide)
        return givenUTF8;

    if (madeUTF8.empty()) {
        const int length = utf16ToUtf8(givenWide, nullptr, 0);
        madeUTF8.resize(static_cast<std::size_t>(length));
        utf16ToUtf8(givenWide, madeUTF8.data(), length + 1);
    }
    return madeUTF8.c_str();
}

int base64Decode(const char* input, int length, void* output, int room, char char62, char char63,
                 char padChar)
{
    const int size = base64DecodedSize(length);
    // `room` must hold the padding as well: "TWE=" needs 3 bytes although 2 are data.
    if (!input || length < 0 || length % 4 != 0 || room < size)
        return -1;

    const auto valueOf = [&](char digit) -> std::uint32_t {
        if (digit == char62)
            return 62;
        return digit == char63 ? 63 : kBase64Values[static_cast<unsigned char>(digit)];
    };

    auto* bytes = static_cast<std::uint8_t*>(output);
    for (const char* group = input; group != input + length; group += 4) {
        // "TWE=" has the values 19, 22, 4 and 0, which join to the bytes 4D 61 00.
        const std::uint32_t bits = valueOf(group[0]) << 18 | valueOf(group[1]) << 12 |
                                   valueOf(group[2]) << 6 | valueOf(group[3]);
        for (const int shift : {16, 8, 0})
            *bytes++ = static_cast<std::uint8_t>(bits >> shift);
    }

    int padding = 0;
    // Stopping at `size` keeps the index inside the input: "====" counts three pads and returns 0.
    while (padding < size && input[length - 1 - padding] == padChar)
        ++padding;
    return size - padding;
}

} // namespace TUtils
