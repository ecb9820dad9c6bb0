#include "foundation/files/frame_names.h"

#include "foundation/files/path.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace TUtils {
namespace {

constexpr int kMaxFieldWidth = 12;
constexpr int kMaxPlainLength = 16;

struct Placeholder {
    int width = 0;
    bool zeroPad = false;
    bool isUnsigned = false;
};

/// The last `count` digits, or all when there are fewer.
std::string lowestDigits(std::int64_t value, int count)
{
    const std::string digits = std::to_string(value < 0 ? -value : value);
    const auto kept = std::min(digits.size(), static_cast<std::size_t>(std::max(count, 0)));
    return digits.substr(digits.size() - kept);
}

/// In a field that is too narrow, the sign takes the place of a digit.
std::string integerField(std::int64_t value, int width, bool zeroPad, int maxLength)
{
    const std::string sign = value < 0 ? "-" : "";
    const int room = (width > 0 ? width : maxLength) - static_cast<int>(sign.size());
    const std::string digits = lowestDigits(value, room);
    if (width <= 0)
        return room < 0 ? "" : sign + digits;

    const std::string padding(static_cast<std::size_t>(room) - digits.size(), zeroPad ? '0' : ' ');
    return zeroPad ? sign + padding + digits : padding + sign + digits;
}

bool takePrefix(std::string_view& text, std::string_view prefix)
{
    if (!text.starts_with(prefix))
        return false;

    text.remove_prefix(prefix.size());
    return true;
}

/// Takes a placeholder off the front of `pattern`, which stays as it is when none starts there.
std::optional<Placeholder> takePlaceholder(std::string_view& pattern)
{
    std::string_view rest = pattern;
    const bool bracketed = takePrefix(rest, "<frame");
    if (!bracketed && !takePrefix(rest, "%"))
        return std::nullopt;

    Placeholder placeholder{.zeroPad = takePrefix(rest, "0")};
    for (; !rest.empty() && rest[0] >= '0' && rest[0] <= '9'; rest.remove_prefix(1))
        placeholder.width = std::min(placeholder.width * 10 + (rest[0] - '0'), kMaxFieldWidth);

    const std::string_view endings = bracketed ? ">" : "diuDIU";
    if (rest.empty() || endings.find(rest[0]) == endings.npos)
        return std::nullopt;

    placeholder.isUnsigned = toLowerASCII(rest[0]) == 'u';
    pattern = rest.substr(1);
    return placeholder;
}

} // namespace

void makeFrameFileName(TextRef pattern, int width, int frame, char* output, int size,
                       bool dotBeforeNumber)
{
    if (!output || size <= 0)
        return;

    if (pattern.isNull() || width <= 0) {
        replaceMarkInFileName(output, size, pattern, "#", "", false);
        return;
    }

    // Zeros beyond the output's end would only be cut off again.
    const int shownWidth = width - kMaxPlainLength > size ? size + kMaxPlainLength : width;
    const CharString number = formatString("%0*i", shownWidth, frame);
    if (!replaceMarkInFileName(output, size, pattern, "#", number, false))
        insertBeforeExtension(pattern, number, output, size, dotBeforeNumber);
}

bool replaceMarkInFileName(char* output, int size, TextRef source, TextRef mark,
                           TextRef replacement, bool dotBefore)
{
    const std::string_view text = source.view();
    if (mark.empty() || text.size() < mark.view().size()) {
        copyStringBounded(output, mark.empty() ? source.ptr() : "", size);
        return false;
    }

    const std::size_t nameStart = text.size() - getFileName(source).length();
    std::string result(text.substr(0, nameStart));
    bool replaced = false;
    for (std::size_t i = nameStart; i < text.size(); ++i) {
        if (text[i] != *mark.ptr()) {
            result += text[i];
            continue;
        }

        if (dotBefore && i > 0 && text[i - 1] != '.')
            result += '.';
        result += replacement.view();
        replaced = true;
    }

    copyStringBounded(output, result.c_str(), size);
    return replaced || std::ssize(result) >= size;
}

void insertBeforeExtension(TextRef source, TextRef text, char* output, int size, bool dotBefore)
{
    std::string result(source.view());
    const std::size_t dot = result.find_last_of("./\\");
    if (dot == result.npos || dot == 0 || result[dot] != '.') {
        result += text.view();
    } else {
        const bool needsDot = dotBefore && result[dot - 1] != '.';
        result.insert(dot, text.view());
        if (needsDot)
            result.insert(dot, 1, '.');
    }
    copyStringBounded(output, result.c_str(), size);
}

CharString expandFramePattern(TextRef pattern, int frame)
{
    std::string result;
    std::string_view rest = pattern.view();
    while (!rest.empty()) {
        if (takePrefix(rest, "%%")) {
            result += "%%";
        } else if (const auto field = takePlaceholder(rest)) {
            const std::int64_t value =
                field->isUnsigned ? std::int64_t{static_cast<std::uint32_t>(frame)} : frame;
            result += integerField(value, field->width, field->zeroPad, kMaxPlainLength);
        } else {
            result += rest[0];
            rest.remove_prefix(1);
        }
    }
    return result;
}

int formatIntegerField(int value, char* output, int width, bool zeroPad, int maxDigits)
{
    const std::string field = integerField(value, width, zeroPad, maxDigits);
    output[field.copy(output, field.size())] = 0;
    return static_cast<int>(field.size());
}

} // namespace TUtils
