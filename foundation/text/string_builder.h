// Assembles a text piece by piece, optionally starting in a buffer on the caller's stack.
#pragma once

#include "foundation/text/char_string.h"

#include <cstdarg>
#include <cstdint>
#include <span>
#include <string_view>

namespace TUtils {

/// Belongs to one thread. A null or empty piece changes nothing, nor does one for which there is no
/// memory. A piece may point into the builder's own text.
class StringBuilder {
public:
    /// What becomes of the text in a buffer that is attached.
    enum class Contents { Discard, Keep };

    /// Capacities are multiples of `granularity` (16 to 2^30) and grow at least by `growthFactor`
    /// when that is above 1 (at most 1024).
    explicit StringBuilder(std::int64_t granularity = kDefaultGranularity, float growthFactor = 0);

    /// Starts in `buffer`, as `attachBuffer` does.
    explicit StringBuilder(std::span<char> buffer) { attachBuffer(buffer); }

    StringBuilder(const StringBuilder&) = delete;
    StringBuilder& operator=(const StringBuilder&) = delete;
    ~StringBuilder();

    /// Starts afresh in the caller's buffer, which must outlive its use here. The text moves to the
    /// heap when it outgrows the buffer.
    void attachBuffer(std::span<char> buffer, Contents contents = Contents::Discard);

    /// Starts afresh with a copy of `source` and a granularity that suits its length.
    void initFromText(TextRef source);
    void initFromCharString(const CharString& source) { initFromText(source); }

    StringBuilder& append(TextRef piece) { return appendView(piece.view()); }
    StringBuilder& append(char character) { return appendN(&character, 1); }
    StringBuilder& appendCharString(const CharString& piece) { return append(piece); }
    StringBuilder& appendView(std::string_view piece);

    /// Appends at most `count` characters, fewer when `piece` ends first.
    StringBuilder& appendN(const char* piece, std::int64_t count);

    /// Appends what `formatInteger` writes.
    StringBuilder& appendInteger(std::int32_t value, int base = 10);

    /// Appends printf-style, with numbers as the "C" locale writes them.
    [[gnu::format(printf, 2, 3)]] StringBuilder& appendf(const char* format, ...);
    [[gnu::format(printf, 2, 0)]] StringBuilder& appendv(const char* format,
                                                         std::va_list arguments);

    /// Empties the text and keeps the buffer.
    void clear();

    /// Moves the text to a new heap buffer of at least `bytes`. False when there is no memory.
    bool reserve(std::int64_t bytes);

    /// The text; null while there is no buffer.
    char* Data() { return text; }

    /// The text, never null.
    const char* ptr() const { return text ? text : ""; }
    std::string_view view() const { return {ptr(), static_cast<std::size_t>(textLength)}; }
    std::int64_t length() const { return textLength; }
    std::int64_t capacity() const { return bufferSize; }
    bool empty() const { return textLength == 0; }

    /// A copy of the text; a null string while there is no buffer.
    CharString toCharString() const;

private:
    static constexpr std::int64_t kDefaultGranularity = 1024;

    void reset(std::int64_t newGranularity);
    bool moveToHeap(std::int64_t bytes, std::string_view piece);

    std::int64_t granularity = kDefaultGranularity;
    float growthFactor = 0;
    bool ownsBuffer = false;
    std::int64_t bufferSize = 0;
    std::int64_t textLength = 0;
    char* text = nullptr;
};

/// Writes `value` in a base from 2 to 16 (any other gives an empty text) into `size` bytes. Only
/// base 10 gets a sign, and the high digits are lost when the room runs out.
void formatInteger(std::int64_t value, char* destination, int base, int size);

} // namespace TUtils
