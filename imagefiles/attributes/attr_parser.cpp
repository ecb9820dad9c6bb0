/*
 * Turns a text such as `a=1; b=(1, 2.5)` into typed attributes of an OpenEXR header.
 * `WriteEXRExtraAttributes` walks over the text and `writeItem` cuts out one item at a time,
 * moving a shared position forward. `writeValue` then tries the value as an integer, a real, a
 * tuple and at last a string, and the first form that fits decides the type. Syntax errors come
 * back as an `ErrorChain`, while exceptions from the inserts pass through the helpers and are
 * turned into one at the top.
 */
#include "imagefiles/attributes/attr_parser.h"

#include "platform/numeric_locale.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

using TUtils::ErrorChain;
using TUtils::makeError;
using TUtils::TextRef;

namespace AttrParser {
namespace {

constexpr char kWhere[] = "AttrParser<ExrHeaderWrapper>::WriteEXRExtraAttributes";

constexpr std::string_view kWhiteSpace = " \t\r\n";
constexpr std::string_view kItemSeparators = " \t\r\n;";
constexpr std::string_view kNumberStart = "-+0123456789";

// Only lists up to this length are tried as integers; 9 or 16 numbers become a matrix of floats
// even when all are whole.
constexpr std::size_t kLargestIntTuple = 4;

/// The first position from `start` on that holds none of `characters`, or the end.
std::size_t skip(std::string_view text, std::size_t start, std::string_view characters)
{
    return std::min(text.find_first_not_of(characters, start), text.size());
}

std::string_view trim(std::string_view text)
{
    text.remove_prefix(skip(text, 0, kWhiteSpace));
    // For a text of white space alone, find_last_not_of gives npos, and npos + 1 wraps to 0, which
    // yields an empty view.
    return text.substr(0, text.find_last_not_of(kWhiteSpace) + 1);
}

bool looksLikeNumber(std::string_view text, std::string_view laterCharacters)
{
    // The first test fails for an empty text as well as for a wrong first character. The second
    // starts at 1, so the first character need not be among the later ones.
    return skip(text, 0, kNumberStart) > 0 && skip(text, 1, laterCharacters) == text.size();
}

std::vector<std::string_view> splitElements(std::string_view list)
{
    std::vector<std::string_view> elements;
    // The `<=` matters: "1," gives "1" and an empty element, and an empty list gives one empty
    // element. Neither parses as a number, so stray commas make the whole list fail.
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find(',', start), list.size());
        elements.push_back(trim(list.substr(start, end - start)));
        start = end + 1;
    }
    return elements;
}

/// Empty unless every element is a number of its kind.
template <class T>
std::vector<T> parseList(std::span<const std::string_view> elements,
                         bool (*parse)(std::string_view, T&))
{
    std::vector<T> values(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (!parse(elements[i], values[i]))
            return {};
    }
    return values;
}

void writeValue(ExrHeaderWrapper& header, TextRef name, std::string_view value)
{
    // Integers go first because `parseFloat` accepts them too. So 12 is an int and 1e3 a float,
    // while "12" in quotes starts with no digit or sign and stays a string.
    if (int integer = 0; parseInt(value, integer))
        header.insertInt(name, integer);
    else if (float real = 0.0f; parseFloat(value, real))
        header.insertFloat(name, real);
    else if (!writeTupleAttribute(header, name, value))
        header.insertString(name, std::string(unquote(value)));
}

ErrorChain unexpectedAt(std::string_view text, std::size_t position)
{
    // Must be tested first, since there is no character to show at the end of the text.
    if (position == text.size())
        return makeError(kWhere, -3, "Unexpected end of stream at position %d",
                         static_cast<int>(position));
    return makeError(kWhere, -4, "Unexpected token '%c' at position %d", text[position],
                     static_cast<int>(position));
}

/// Inserts the item that starts at `position`, and moves `position` to the next one.
ErrorChain writeItem(ExrHeaderWrapper& header, std::string_view text, std::size_t& position)
{
    const auto findToken = [text](std::size_t start) {
        return std::min(text.find_first_of("=;", start), text.size());
    };

    const std::size_t equals = findToken(position);
    // A ';' or the end of the text before any '=' means that the item has no value part.
    if (!text.substr(equals).starts_with('='))
        return unexpectedAt(text, equals);
    // `position` is never on white space, because the caller and the last step below skip it, so
    // an empty name always shows up as this equality.
    if (equals == position)
        return makeError(kWhere, -1, "attribute name expected at position %d",
                         static_cast<int>(position));

    const std::size_t valueStart = skip(text, equals + 1, kWhiteSpace);
    // The value ends at the next ';' or '=', inside quotes too. For "a=1; b=2" it spans 2 to 3,
    // and `position` then moves to 5, the start of `b`.
    const std::size_t valueEnd = findToken(valueStart);
    if (text.substr(valueEnd).starts_with('='))
        return unexpectedAt(text, valueEnd);
    if (valueEnd == valueStart)
        return makeError(kWhere, -2, "attribute value expected at position %d",
                         static_cast<int>(valueStart));

    const std::string name(trim(text.substr(position, equals - position)));
    writeValue(header, name, trim(text.substr(valueStart, valueEnd - valueStart)));
    position = skip(text, valueEnd, kItemSeparators);
    return {};
}

} // namespace

ErrorChain WriteEXRExtraAttributes(ExrHeaderWrapper& header, TextRef text)
{
    if (text.isNull())
        return {};

    // Positions in messages count from the first character that is not white space.
    const std::string_view items = text.view().substr(skip(text.view(), 0, kWhiteSpace));
    try {
        std::size_t position = 0;
        // Runs at least once, so an empty text that is not null is reported as an unexpected end
        // at position 0. Separators after the last item are skipped by `writeItem` and end the
        // loop.
        do {
            if (auto error = writeItem(header, items, position))
                return error;
        } while (position < items.size());
    } catch (const std::exception& exception) {
        return makeError(kWhere, -1, "%s", exception.what());
    }
    return {};
}

bool parseInt(std::string_view text, int& value)
{
    if (!looksLikeNumber(text, "0123456789"))
        return false;

    using Limits = std::numeric_limits<int>;
    // The copy gives strtoll the terminating zero that a view lacks. Its result saturates at 64
    // bits and the clamp narrows it: 3000000000 becomes 2147483647.
    const long long wide = std::strtoll(std::string(text).c_str(), nullptr, 10);
    value = static_cast<int>(std::clamp<long long>(wide, Limits::min(), Limits::max()));
    return true;
}

bool parseFloat(std::string_view text, float& value)
{
    if (!looksLikeNumber(text, "-+0123456789.e"))
        return false;

    // Must live until after strtod, which takes its decimal point from the current locale.
    const platform::ClassicNumericLocale classicNumbers;
    value = static_cast<float>(std::strtod(std::string(text).c_str(), nullptr));
    return true;
}

bool writeTupleAttribute(ExrHeaderWrapper& header, TextRef name, std::string_view text)
{
    const std::size_t close = text.find(')');
    // The first ')' must close the text but for white space, so nested or repeated tuples are
    // refused.
    if (!text.starts_with('(') || close == std::string_view::npos ||
        skip(text, close + 1, kWhiteSpace) != text.size())
        return false;

    // The inserts refuse an empty list and every count that no OpenEXR type has.
    const std::vector<std::string_view> elements = splitElements(text.substr(1, close - 1));
    // A failed parse gives an empty list, which the insert refuses, and the floats get their turn:
    // (1, 2) is stored as integers, (1, 2.5) as floats.
    if (elements.size() <= kLargestIntTuple &&
        header.insertIntValues(name, parseList(elements, parseInt)))
        return true;
    return header.insertFloatValues(name, parseList(elements, parseFloat));
}

std::string_view unquote(std::string_view text)
{
    const bool quoted =
        (text.starts_with('"') || text.starts_with('\'')) && text.ends_with(text[0]);
    if (!quoted)
        return text;
    // A lone quote character both starts and ends the text, and would make the length below wrap
    // around.
    return text.size() < 2 ? std::string_view() : text.substr(1, text.size() - 2);
}

} // namespace AttrParser
