/*
 * Builds zero-terminated text in a buffer that is either borrowed from the caller or owned on the
 * heap. The append methods lead to `appendView`, which writes in place while text and terminator
 * fit and otherwise goes through `moveToHeap`. `ownsBuffer` decides whether a buffer is freed when
 * it is replaced or the builder ends.
 */
#include "foundation/text/string_builder.h"

#include "platform/numeric_locale.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace TUtils {
namespace {

// Low enough that rounding up to the granularity cannot overflow.
constexpr std::int64_t kMaxCapacity = std::int64_t{1} << 48;

std::int64_t clampGranularity(std::int64_t granularity)
{
    return std::clamp<std::int64_t>(granularity, 16, 1 << 30);
}

} // namespace

StringBuilder::StringBuilder(std::int64_t granularity, float growthFactor)
    : granularity(clampGranularity(granularity)),
      growthFactor(growthFactor > 1 ? std::min(growthFactor, 1024.0f) : 0)
{}

StringBuilder::~StringBuilder()
{
    if (ownsBuffer)
        std::free(text);
}

// Does not clamp the granularity, so callers pass a suitable one. A growth factor given to the
// constructor is dropped as well.
void StringBuilder::reset(std::int64_t newGranularity)
{
    if (ownsBuffer)
        std::free(text);

    granularity = newGranularity;
    growthFactor = 0;
    ownsBuffer = false;
    bufferSize = 0;
    textLength = 0;
    text = nullptr;
}

void StringBuilder::attachBuffer(std::span<char> buffer, Contents contents)
{
    reset(kDefaultGranularity);
    if (buffer.empty())
        return;

    text = buffer.data();
    bufferSize = std::ssize(buffer);
    if (contents == Contents::Keep)
        textLength = std::find(text, text + bufferSize - 1, '\0') - text;
    text[textLength] = 0;
}

void StringBuilder::initFromText(TextRef source)
{
    const CharString copy(source.view()); // The source may be this builder's own text.
    // 100 characters give a granularity of 128, while 5 give 8, which is raised to 16.
    const auto suitable = static_cast<std::int64_t>(std::bit_ceil(copy.length()));
    reset(copy.empty() ? kDefaultGranularity : clampGranularity(suitable));
    append(copy);
}

StringBuilder& StringBuilder::appendView(std::string_view piece)
{
    if (piece.empty())
        return *this;

    const std::int64_t newLength = textLength + std::ssize(piece);
    // Equality counts as full because of the terminator: 16 bytes hold 15 characters. Without a
    // buffer the size is 0, so the first piece always goes to the heap.
    if (newLength >= bufferSize) {
        moveToHeap(newLength + 1, piece);
        return *this;
    }

    std::memmove(text + textLength, piece.data(), piece.size());
    textLength = newLength;
    text[textLength] = 0;
    return *this;
}

StringBuilder& StringBuilder::appendN(const char* piece, std::int64_t count)
{
    std::int64_t length = 0;
    while (piece && length < count && piece[length])
        ++length;
    return appendView({piece, static_cast<std::size_t>(length)});
}

StringBuilder& StringBuilder::appendInteger(std::int32_t value, int base)
{
    // Enough for the longest case, 32 binary digits and the terminator.
    char digits[34];
    formatInteger(value, digits, base, sizeof digits);
    return append(digits);
}

StringBuilder& StringBuilder::appendf(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    appendv(format, arguments);
    va_end(arguments);
    return *this;
}

StringBuilder& StringBuilder::appendv(const char* format, std::va_list arguments)
{
    if (!format)
        return *this;

    // Formatted aside: in place it would overwrite the terminator of an argument that is our text.
    char shortPiece[1024];
    const int result = platform::formatClassic(shortPiece, sizeof shortPiece, format, arguments);
    if (result < 0)
        return *this;

    const auto length = static_cast<std::size_t>(result);
    if (length < sizeof shortPiece)
        return appendView({shortPiece, length});

    CharString longPiece;
    if (char* const buffer = reserveString(longPiece, length, false))
        platform::formatClassic(buffer, length + 1, format, arguments);
    return append(longPiece);
}

void StringBuilder::clear()
{
    textLength = 0;
    if (text)
        *text = 0;
}

// Allocates anew even if the capacity would do, so pointers from `Data` become stale.
bool StringBuilder::reserve(std::int64_t bytes)
{
    return moveToHeap(std::max(bytes, textLength + 1), {});
}

// Changes no member until the allocation has succeeded, so a failure leaves the text as it was.
bool StringBuilder::moveToHeap(std::int64_t bytes, std::string_view piece)
{
    const auto grown = static_cast<std::int64_t>(static_cast<double>(bufferSize) * growthFactor);
    const std::int64_t wanted = std::max(bytes, grown);
    if (wanted > kMaxCapacity)
        return false;

    // Rounds up to a multiple: 1025 bytes at a granularity of 1024 become 2048.
    const std::int64_t newSize = (wanted + granularity - 1) / granularity * granularity;
    char* const moved = static_cast<char*>(std::malloc(static_cast<std::size_t>(newSize)));
    if (!moved)
        return false;

    // The old buffer goes last, because the piece may lie in it.
    char* const end = std::copy(piece.begin(), piece.end(), std::copy_n(text, textLength, moved));
    *end = 0;
    if (ownsBuffer)
        std::free(text);

    text = moved;
    textLength = end - moved;
    bufferSize = newSize;
    ownsBuffer = true;
    return true;
}

CharString StringBuilder::toCharString() const
{
    if (!text)
        return {};
    return CharString(view().substr(0, std::numeric_limits<std::int32_t>::max()));
}

void formatInteger(std::int64_t value, char* destination, int base, int size)
{
    if (size <= 0)
        return;

    int length = 0;
    if (base >= 2 && base <= 16) {
        const auto bits = static_cast<std::uint64_t>(value);
        // Negating as unsigned also works for the smallest 64-bit value, whose magnitude a signed
        // type cannot hold.
        std::uint64_t magnitude = value < 0 ? 0 - bits : bits;
        // The test for length 0 makes the value 0 print as one digit.
        while (length < size - 1 && (magnitude > 0 || length == 0)) {
            destination[length++] = "0123456789ABCDEF"[magnitude % static_cast<unsigned>(base)];
            magnitude /= static_cast<unsigned>(base);
        }
        if (value < 0 && base == 10 && length < size - 1)
            destination[length++] = '-';
    }

    // Digits were produced lowest first: -42 is stored as "24-" and turned round here. With a
    // `size` of 3 the sign finds no room and "42" remains.
    std::reverse(destination, destination + length);
    destination[length] = 0;
}

} // namespace TUtils
