/*
 * Keeps each text in one heap block, with a reference count in front of its characters. Writes
 * obtain their buffer from `reserveString`, which resizes a record held by one handle and
 * otherwise makes a fresh one, so other handles never see a change. Since that may move or free
 * the old characters, `append` and `assignView` first check whether their source lies inside the
 * string. The functions at the end work on plain buffers and views, without records.
 */
#include "foundation/text/char_string.h"

#include "platform/numeric_locale.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace TUtils {
namespace {

/// What precedes the characters. The count is a plain integer so that `realloc` may move it.
struct Record {
    std::int32_t references;
};

// `text` must be the start of a record's characters, not null and not a position within them.
Record* recordOf(char* text)
{
    return reinterpret_cast<Record*>(text) - 1;
}

std::atomic_ref<std::int32_t> referencesOf(char* text)
{
    return std::atomic_ref(recordOf(text)->references);
}

/// Makes a record, or resizes one that is not shared, and returns its text; null without memory.
char* allocateText(Record* unshared, std::size_t length)
{
    // Keeps the sum below from overflowing. "abc" takes 4 + 3 + 1 = 8 bytes.
    if (length > static_cast<std::size_t>(PTRDIFF_MAX) - sizeof(Record) - 1)
        return nullptr;

    auto* const record = static_cast<Record*>(std::realloc(unshared, sizeof(Record) + length + 1));
    // A failed `realloc` leaves the old block intact, so the handle remains valid.
    if (!record)
        return nullptr;

    record->references = 1;
    char* const text = reinterpret_cast<char*>(record + 1);
    text[length] = 0;
    return text;
}

bool pointsInto(const char* position, std::string_view text)
{
    // `std::less_equal` orders unrelated pointers too, where a plain `<=` promises nothing. The
    // end is included, as a source may be the empty tail at the terminator.
    return std::less_equal()(text.data(), position) &&
           std::less_equal()(position, text.data() + text.size());
}

std::string_view boundedView(const char* text, std::size_t limit)
{
    // Never reads past `limit`, so a text of that length needs no terminator.
    std::size_t length = 0;
    while (length < limit && text[length])
        ++length;
    return {text, length};
}

void assignView(CharString& string, std::string_view source)
{
    // Copies an overlapping source into its own record before the old one is let go.
    if (!string.isNull() && pointsInto(source.data(), string))
        string = CharString(source);
    else if (char* const buffer = reserveString(string, source.size(), false))
        source.copy(buffer, source.size());
}

} // namespace

CharString::CharString(const char* source)
{
    if (source)
        append(source);
}

CharString::CharString(std::string_view source)
{
    append(source);
}

void CharString::retain(char* text) noexcept
{
    // Relaxed order is enough: the caller's own reference keeps the record alive meanwhile.
    referencesOf(text).fetch_add(1, std::memory_order_relaxed);
}

void CharString::release(char* text) noexcept
{
    // The thread that drops the last reference must see the other threads' use of the record as
    // finished before it frees it.
    if (referencesOf(text).fetch_sub(1, std::memory_order_acq_rel) == 1)
        std::free(recordOf(text));
}

CharString& CharString::append(std::string_view piece)
{
    const std::string_view before = view();

    // A second reference keeps the old record, and with it the piece, where it is.
    const CharString source = text && pointsInto(piece.data(), before) ? *this : CharString();
    // From here on only the size of `before` may be used, as its characters may have moved.
    if (char* const buffer = reserveString(*this, before.size() + piece.size(), true))
        piece.copy(buffer + before.size(), piece.size());
    return *this;
}

CharString& CharString::operator+=(TextRef piece)
{
    return piece.isNull() ? *this : append(piece.view());
}

char* reserveString(CharString& string, std::size_t length, bool keepText)
{
    // A count of 1 cannot rise behind our back, because a new reference is copied from an existing
    // handle. The acquire pairs with the decrement in `release`.
    if (string.text && referencesOf(string.text).load(std::memory_order_acquire) == 1) {
        char* const resized = allocateText(recordOf(string.text), length);
        if (resized)
            string.text = resized;
        return resized;
    }

    CharString fresh;
    fresh.text = allocateText(nullptr, length);
    if (!fresh.text)
        return nullptr;

    const std::size_t kept = keepText ? string.view().copy(fresh.text, length) : 0;
    fresh.text[kept] = 0;
    // Hands the old record to `fresh`, whose destructor drops this handle's reference.
    string.swap(fresh);
    return string.text;
}

CharString& assignString(CharString& string, const char* text)
{
    if (!text)
        string.clear();
    else if (text != string.ptrOrNull())
        assignView(string, text);
    return string;
}

void assignStringN(CharString& string, const char* text, int count)
{
    // An empty `text` with a positive `count` gives an allocated empty text instead of a null
    // handle.
    if (!text || count <= 0)
        string.clear();
    else
        assignView(string, boundedView(text, static_cast<std::size_t>(count)));
}

CharString concatStrings(CharString a, TextRef b)
{
    a += b;
    return a;
}

void setStringLength(CharString& string, int length, char fill)
{
    if (length <= 0) {
        string.clear();
        return;
    }

    const std::size_t oldLength = string.length();
    const auto newLength = static_cast<std::size_t>(length);
    if (newLength == oldLength)
        return;

    // Cutting needs no more than this, since the new terminator ends the text. Padding "abc" to 5
    // with '.' overwrites the old terminator and gives "abc..".
    char* const buffer = reserveString(string, newLength, true);
    if (buffer && newLength > oldLength)
        std::fill(buffer + oldLength, buffer + newLength, fill);
}

CharString formatString(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);

    CharString result;
    // A null format or a negative length leaves the result a null handle; the first pass just
    // measures.
    const int length = format ? platform::formatClassic(nullptr, 0, format, arguments) : -1;
    if (length >= 0) {
        const auto size = static_cast<std::size_t>(length);
        if (char* const buffer = reserveString(result, size, false))
            platform::formatClassic(buffer, size + 1, format, arguments);
    }

    va_end(arguments);
    return result;
}

int copyStringBounded(char* destination, const char* source, int size)
{
    if (size <= 0)
        return 0;

    const std::string_view part =
        boundedView(source ? source : "", static_cast<std::size_t>(size) - 1);
    // `memmove` permits overlapping buffers. With `size` 4, "abcdef" becomes "abc" and the result
    // is 4.
    std::memmove(destination, part.data(), part.size());
    destination[part.size()] = 0;
    return static_cast<int>(part.size()) + 1;
}

int appendStringBounded(char* destination, const char* source, int size)
{
    if (size <= 0)
        return 0;

    const auto used =
        static_cast<int>(boundedView(destination, static_cast<std::size_t>(size)).size());
    // The result counts the appended part alone: "defghij" added to "abc" in 8 bytes writes "defg"
    // and returns 5. Without a terminator within `size`, nothing is written and 0 comes back.
    return copyStringBounded(destination + used, source, size - used);
}

int compareNoCase(std::string_view a, std::string_view b)
{
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        // Unsigned values place bytes above 127 after ASCII. Folding to lower case puts '_' before
        // the letters.
        const int difference = static_cast<unsigned char>(toLowerASCII(a[i])) -
                               static_cast<unsigned char>(toLowerASCII(b[i]));
        if (difference != 0)
            return difference;
    }
    // With a common prefix the shorter text comes first: "ab" against "ABC" gives -1.
    return (a.size() > b.size()) - (a.size() < b.size());
}

void sortStringsNoCase(CharString* items, int first, int last)
{
    if (first >= last)
        return;

    // `last` is included, hence the + 1. The sort is not stable, so "Abc" and "abc" may end up in
    // either order.
    std::sort(items + first, items + last + 1, [](const CharString& a, const CharString& b) {
        return !b.isNull() && (a.isNull() || compareNoCase(a, b) < 0);
    });
}

} // namespace TUtils
