// The shared, copy-on-write UTF-8 text that names, labels, paths and settings travel in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

namespace TUtils {

class TextRef;

/// A handle to a zero-terminated text. Copies share one record and may go to other threads; a write
/// makes the record private first.
///
/// A null handle reads as the empty text, yet is not equal to a handle that holds one. An operation
/// that cannot get memory leaves the handle as it was. The source of a write may point into the
/// string that is being written.
class CharString {
public:
    CharString() = default;

    /// A null `source` gives a null handle.
    CharString(const char* source);
    CharString(const std::string& source) : CharString(std::string_view(source)) {}

    /// An empty view gives an allocated empty text.
    explicit CharString(std::string_view source);

    CharString(const CharString& other) noexcept : text(other.text)
    {
        if (text)
            retain(text);
    }

    CharString(CharString&& other) noexcept : text(std::exchange(other.text, nullptr)) {}

    CharString& operator=(CharString other) noexcept
    {
        swap(other);
        return *this;
    }

    ~CharString()
    {
        if (text)
            release(text);
    }

    /// The text, never null: a null handle gives "".
    const char* ptr() const { return text ? text : ""; }
    const char* ptrOrNull() const { return text; }
    std::string_view view() const { return ptr(); }
    operator std::string_view() const { return view(); }
    std::string toStdString() const { return ptr(); }

    /// Scans the text; the length is not stored.
    std::size_t length() const { return view().size(); }

    /// True for a null handle and for an empty text.
    bool empty() const { return !text || !*text; }
    bool isNull() const { return !text; }

    /// Makes the handle null.
    void clear() { *this = CharString(); }
    void swap(CharString& other) noexcept { std::swap(text, other.text); }

    /// Appends `piece`; a null handle becomes an allocated text even when `piece` is empty.
    CharString& append(std::string_view piece);

    /// Appends `piece`; a null one changes nothing.
    CharString& operator+=(TextRef piece);
    CharString& operator+=(char character) { return append({&character, 1}); }

    /// Tells a null handle from an empty text.
    bool operator==(const CharString& other) const
    {
        return text == other.text || (text && other.text && view() == other.view());
    }

    /// Against plain text only the characters count, so a null handle equals "".
    bool operator==(std::string_view other) const { return view() == other; }
    bool operator==(const std::string& other) const { return view() == other; }
    bool operator==(const char* other) const { return view() == (other ? other : ""); }

    /// Byte order, with the null handle first.
    bool operator<(const CharString& other) const
    {
        return other.text && (!text || view() < other.view());
    }

private:
    friend char* reserveString(CharString& string, std::size_t length, bool keepText);

    static void retain(char* text) noexcept;
    static void release(char* text) noexcept;

    char* text = nullptr; ///< Lies right behind its reference count, in one heap block.
};

/// A parameter that borrows a zero-terminated text, or no text, from whatever the caller holds.
class TextRef {
public:
    TextRef() = default;
    TextRef(const char* source) : text(source) {}
    TextRef(const CharString& source) : text(source.ptrOrNull()) {}
    TextRef(const std::string& source) : text(source.c_str()) {}

    /// The text, never null.
    const char* ptr() const { return text ? text : ""; }
    const char* ptrOrNull() const { return text; }
    std::string_view view() const { return ptr(); }

    bool empty() const { return !text || !*text; }
    bool isNull() const { return !text; }

private:
    const char* text = nullptr;
};

/// Gives `string` a private buffer of `length` + 1 bytes for the caller to fill, and returns it;
/// null when there is no memory. The text survives, cut to `length`, when `keepText` is set or the
/// record was not shared. The last byte is always a terminator.
char* reserveString(CharString& string, std::size_t length, bool keepText);

/// The text, or null for a null handle.
inline const char* getStringData(const CharString& string)
{
    return string.ptrOrNull();
}

inline std::int64_t getStringLength(const CharString& string)
{
    return static_cast<std::int64_t>(string.length());
}

/// Two null handles are equal; a null handle and an empty text are not.
inline bool areStringsEqual(const CharString& a, const CharString& b)
{
    return a == b;
}

/// Copies `text` into `string`, reusing a record that is not shared. Null makes the handle null.
CharString& assignString(CharString& string, const char* text);

/// Assigns at most `count` characters. A null text or a count of 0 or less makes the handle null.
void assignStringN(CharString& string, const char* text, int count);

inline void appendString(CharString& string, TextRef text)
{
    string += text;
}

/// `a` followed by `b`; shares the record of `a` when `b` is null.
CharString concatStrings(CharString a, TextRef b);

inline CharString operator+(CharString a, TextRef b)
{
    return concatStrings(std::move(a), b);
}

/// Cuts the text to `length` or pads it with `fill`; 0 or less makes the handle null.
void setStringLength(CharString& string, int length, char fill);

/// A new string formatted printf-style, with numbers as the "C" locale writes them.
[[gnu::format(printf, 1, 2)]] CharString formatString(const char* format, ...);

/// Copies what fits into `size` bytes and terminates it. Returns the bytes written, terminator
/// included.
int copyStringBounded(char* destination, const char* source, int size);

/// Appends what fits into a buffer of `size` bytes. Returns the bytes written, terminator included.
int appendStringBounded(char* destination, const char* source, int size);

/// Orders two texts with ASCII letters folded to lower case, whatever the locale.
int compareNoCase(std::string_view a, std::string_view b);

inline bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && compareNoCase(a, b) == 0;
}

constexpr char toLowerASCII(char character)
{
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a')
                                                : character;
}

/// Sorts `items[first]` to `items[last]`, both included, ignoring case; null handles come first.
void sortStringsNoCase(CharString* items, int first, int last);

template <class Traits>
std::basic_ostream<char, Traits>& operator<<(std::basic_ostream<char, Traits>& stream,
                                             const CharString& string)
{
    return stream << string.ptr();
}

} // namespace TUtils

template <>
struct std::hash<TUtils::CharString> {
    std::size_t operator()(const TUtils::CharString& string) const noexcept
    {
        return std::hash<std::string_view>()(string.view());
    }
};
