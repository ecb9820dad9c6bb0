#include "kelm2/layers/color/lut/lut_readers.h"

#include "foundation/text/numeric_locale_guard.h"
#include "foundation/xml/xml.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace kelm {
namespace {

using TUtils::Color;

constexpr const char* kWhiteSpace = " \t\r\n\v\f";

bool isDigit(char character)
{
    return character >= '0' && character <= '9';
}

/// Calls `visit` for each line that is no comment. A line longer than the buffer comes in pieces.
template <int kBufferSize, typename Visitor>
void forEachLine(std::FILE* file, Visitor visit)
{
    char line[kBufferSize];
    while (std::fgets(line, kBufferSize, file)) {
        if (line[0] != '#')
            visit(static_cast<const char*>(line));
    }
}

// The readers of numbers advance `cursor`.

/// Saturates at the limits of an int.
std::optional<int> readInteger(const char*& cursor)
{
    char* end = nullptr;
    const long value = std::strtol(cursor, &end, 10);
    if (std::exchange(cursor, end) == end)
        return std::nullopt;
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

float readSign(const char*& cursor)
{
    const bool hasSign = *cursor == '-' || *cursor == '+';
    return hasSign && *cursor++ == '-' ? -1.0f : 1.0f;
}

float readDigits(const char*& cursor)
{
    float value = 0;
    for (; isDigit(*cursor); ++cursor)
        value = value * 10 + static_cast<float>(*cursor - '0');
    return value;
}

/// Much faster than the standard's, and needs no locale. A lone "." reads as 0.
std::optional<float> readDecimal(const char*& cursor)
{
    cursor += std::strspn(cursor, " \t");
    const float sign = readSign(cursor);
    if (!isDigit(*cursor) && *cursor != '.')
        return std::nullopt;

    float value = readDigits(cursor);
    if (*cursor == '.') {
        for (float weight = 0.1f; isDigit(*++cursor); weight *= 0.1f)
            value += static_cast<float>(*cursor - '0') * weight;
    }
    if (*cursor == 'e' || *cursor == 'E') {
        const float exponentSign = readSign(++cursor);
        value *= std::pow(10.0f, exponentSign * readDigits(cursor));
    }
    return sign * value;
}

/// Appends a line's first three numbers, if it has that many.
template <typename ReadNumber>
void readEntry(const char* cursor, ReadNumber readNumber, float scale, std::vector<Color>& entries)
{
    Color entry;
    for (int channel = 0; channel < 3; ++channel) {
        const auto number = readNumber(cursor);
        if (!number)
            return;
        entry[channel] = static_cast<float>(*number) * scale;
    }
    entries.push_back(entry);
}

Color readDomainLimit(const char* text, float missing)
{
    const TUtils::CNumericLocaleGuard locale;
    Color limit(missing);
    std::sscanf(text, "%f %f %f", &limit.r, &limit.g, &limit.b);
    return limit;
}

/// Empty unless the line starts with three or more integers.
std::vector<float> readShaper(const char* cursor)
{
    std::vector<int> steps;
    while (const auto step = readInteger(cursor))
        steps.push_back(*step);
    if (steps.size() < 3)
        return {};

    // The steps have as many bits as the last one needs.
    const int bits = std::bit_width(static_cast<unsigned>(std::max(steps.back(), 1)));
    const auto largest = static_cast<float>((std::int64_t{1} << bits) - 1);

    std::vector<float> positions;
    for (const int step : steps)
        positions.push_back(static_cast<float>(step) / largest);
    return positions;
}

bool isEvenlySpaced(const std::vector<float>& positions)
{
    constexpr float kTolerance = 0.005f;
    const auto last = static_cast<float>(positions.size() - 1);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (std::abs(positions[i] - static_cast<float>(i) / last) > kTolerance)
            return false;
    }
    return true;
}

/// Little-endian floats of eight hexadecimal digits each. Other characters are skipped.
std::vector<float> decodeHexFloats(std::string_view text)
{
    std::vector<float> values;
    std::uint32_t word = 0;
    unsigned digits = 0;
    for (const char& character : text) {
        std::uint32_t digit = 0;
        if (std::from_chars(&character, &character + 1, digit, 16).ec != std::errc())
            continue;

        word |= digit << 4 * (digits ^ 1); // Within a byte the high digit comes first.
        digits = (digits + 1) % 8;
        if (digits == 0)
            values.push_back(std::bit_cast<float>(std::exchange(word, 0)));
    }
    return values;
}

bool isPlausible(Color entry)
{
    constexpr float kLimit = 1e6f;
    return std::abs(entry.r) < kLimit && std::abs(entry.g) < kLimit && std::abs(entry.b) < kLimit;
}

Color identityEntry(std::size_t index, std::size_t size)
{
    const auto coordinate = [size](std::size_t node) {
        return static_cast<float>(node) / static_cast<float>(size - 1);
    };
    return {coordinate(index % size), coordinate(index / size % size),
            coordinate(index / size / size)};
}

} // namespace

void swapRedAndBlueAxes(std::vector<Color>& cube, std::size_t size)
{
    for (std::size_t r = 0; r < size; ++r) {
        for (std::size_t g = 0; g < size; ++g) {
            for (std::size_t b = 0; b < r; ++b)
                std::swap(cube[(r * size + g) * size + b], cube[(b * size + g) * size + r]);
        }
    }
}

bool LutContents::isComplete() const
{
    const double side = size; // Its cube is exact wherever it could equal a count.
    return size >= 2 && static_cast<double>(entries.size()) == (is3D ? side * side * side : side);
}

LutContents loadCube(std::FILE* file)
{
    LutContents lut;
    forEachLine<512>(file, [&lut](const char* line) {
        line += std::strspn(line, kWhiteSpace);
        const char* values = line + std::strcspn(line, kWhiteSpace);
        const auto startsWith = [&](const char* keyword) {
            return TUtils::equalsNoCase({line, values}, keyword);
        };

        if (startsWith("lut_3d_size") || startsWith("lut_1d_size")) {
            lut.is3D = startsWith("lut_3d_size");
            lut.size = readInteger(values).value_or(0);
        } else if (startsWith("domain_min")) {
            lut.domainMin = readDomainLimit(values, 0);
        } else if (startsWith("domain_max")) {
            lut.domainMax = readDomainLimit(values, 1);
        } else {
            readEntry(line, readDecimal, 1, lut.entries);
        }
    });
    return lut;
}

LutContents load3dl(std::FILE* file)
{
    constexpr float kTwelveBits = 1.0f / 4096; // Whatever depth the file has.

    LutContents lut;
    forEachLine<2048>(file, [&lut](const char* line) {
        if (lut.shaper.empty())
            lut.shaper = readShaper(line);
        else
            readEntry(line, readInteger, kTwelveBits, lut.entries);
    });

    lut.is3D = true;
    lut.size = static_cast<int>(lut.shaper.size());
    if (!lut.isComplete() || !std::ranges::is_sorted(lut.shaper))
        return {};

    swapRedAndBlueAxes(lut.entries, lut.shaper.size());
    if (isEvenlySpaced(lut.shaper))
        lut.shaper.clear();
    return lut;
}

LutContents loadLook(TUtils::TextRef path)
{
    PXML xml;
    const int table =
        xml.ParseFileStrict(path, PXML::kStrict) ? PXML::kNoNode : xml.findNode("look/LUT");
    if (table == PXML::kNoNode)
        return {};

    const auto textOf = [&](const char* name) {
        const int node = xml.findNextSibling(table, name);
        return node == PXML::kNoNode ? std::string() : xml.getNode(node).text.value_or("");
    };

    LutContents lut;
    const std::string quotedSize = textOf("size");
    const char* cursor = quotedSize.c_str();
    lut.is3D = true;
    lut.size = *cursor++ == '"' ? readInteger(cursor).value_or(0) : 0;
    if (lut.size < 2)
        return {};

    const std::vector<float> values = decodeHexFloats(textOf("data"));
    for (std::size_t i = 0; i < values.size() / 3; ++i) {
        const Color entry(values[3 * i], values[3 * i + 1], values[3 * i + 2]);
        lut.entries.push_back(isPlausible(entry) ? entry : identityEntry(i, lut.size));
    }
    return lut;
}

} // namespace kelm
