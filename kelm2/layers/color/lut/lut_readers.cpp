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

/// Fewer steps make no table that other readers of the format take.
constexpr std::size_t kLeast3dlSteps = 3;

/// Empty unless the line starts with three or more integers, or holds two and nothing else: a
/// line of steps too short for a table, which is refused with that reason.
std::vector<float> readShaper(const char* cursor)
{
    std::vector<int> steps;
    while (const auto step = readInteger(cursor))
        steps.push_back(*step);
    const bool onlySteps = std::strspn(cursor, " \t\r\n") == std::strlen(cursor);
    if (steps.size() < kLeast3dlSteps && (steps.size() < 2 || !onlySteps))
        return {};

    // The steps have as many bits as the last one needs.
    const int bits = std::bit_width(static_cast<unsigned>(std::max(steps.back(), 1)));
    const auto largest = static_cast<float>((std::int64_t{1} << bits) - 1);

    std::vector<float> positions;
    for (const int step : steps)
        positions.push_back(static_cast<float>(step) / largest);
    return positions;
}

/// The file does not say how many bits its outputs have: the largest output decides between 8, 10,
/// 12 and 16, as other readers of the format decide.
float largestOutputCode(const std::vector<Color>& entries)
{
    float largest = 0;
    for (const Color& entry : entries)
        largest = std::max({largest, entry.r, entry.g, entry.b});

    for (const int bits : {8, 10, 12}) {
        if (largest < static_cast<float>(2 << bits))
            return static_cast<float>((1 << bits) - 1);
    }
    return 65535;
}

CharString describe3dlProblem(const LutContents& lut)
{
    if (lut.shaper.empty())
        return "It has no line of input steps.";
    if (lut.shaper.size() < kLeast3dlSteps)
        return formatString("Its line of input steps holds %zu, and a table needs at least %zu.",
                            lut.shaper.size(), kLeast3dlSteps);
    if (!std::ranges::is_sorted(lut.shaper))
        return "Its input steps go down.";

    // A first row of three numbers that is one node more than a whole cube was a node, not steps.
    const double nodes = static_cast<double>(lut.entries.size()) + 1;
    const double side = std::round(std::cbrt(nodes));
    if (lut.shaper.size() == 3 && side >= 2 && side * side * side == nodes)
        return "It has no line of input steps before its table, and this reader needs one.";
    return lut.findProblem();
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

CharString LutContents::findProblem() const
{
    if (!problem.empty())
        return problem;
    if (size < 2)
        return formatString("It gives %i entries to an axis, and a table needs two or more.", size);
    if (!isComplete()) {
        return formatString("It holds %zu entries, and a %s table of size %i needs %.0f.",
                            entries.size(), is3D ? "3D" : "1D", size,
                            is3D ? std::pow(static_cast<double>(size), 3) : size);
    }
    if (domainMin == domainMax)
        return "Its domain ends where it begins.";
    return {};
}

LutContents loadCube(std::FILE* file)
{
    LutContents lut;
    bool has1D = false;
    bool has3D = false;
    forEachLine<512>(file, [&](const char* line) {
        line += std::strspn(line, kWhiteSpace);
        const char* values = line + std::strcspn(line, kWhiteSpace);
        const auto startsWith = [&](const char* keyword) {
            return TUtils::equalsNoCase({line, values}, keyword);
        };

        if (startsWith("lut_3d_size") || startsWith("lut_1d_size")) {
            lut.is3D = startsWith("lut_3d_size");
            (lut.is3D ? has3D : has1D) = true;
            lut.size = readInteger(values).value_or(0);
        } else if (startsWith("domain_min")) {
            lut.domainMin = readDomainLimit(values, 0);
        } else if (startsWith("domain_max")) {
            lut.domainMax = readDomainLimit(values, 1);
        } else {
            readEntry(line, readDecimal, 1, lut.entries);
        }
    });
    if (has1D && has3D)
        lut.problem = "It holds both a 1D and a 3D table, and only one table can be read.";
    return lut;
}

LutContents load3dl(std::FILE* file)
{
    LutContents lut;
    forEachLine<2048>(file, [&lut](const char* line) {
        if (lut.shaper.empty())
            lut.shaper = readShaper(line);
        else
            readEntry(line, readInteger, 1, lut.entries);
    });

    const float scale = 1 / largestOutputCode(lut.entries);
    for (Color& entry : lut.entries)
        entry *= scale;

    lut.is3D = true;
    lut.size = static_cast<int>(lut.shaper.size());
    if (lut.shaper.size() < kLeast3dlSteps || !lut.isComplete() ||
        !std::ranges::is_sorted(lut.shaper)) {
        LutContents refused;
        refused.problem = describe3dlProblem(lut);
        return refused;
    }

    swapRedAndBlueAxes(lut.entries, lut.shaper.size());
    if (isEvenlySpaced(lut.shaper))
        lut.shaper.clear();
    return lut;
}

LutContents loadLook(TUtils::TextRef path)
{
    LutContents refused;
    PXML xml;
    if (const auto error = xml.ParseFileStrict(path, PXML::kStrict)) {
        refused.problem = formatString("It is not XML: %s", error.message());
        return refused;
    }
    const int table = xml.findNode("look/LUT");
    if (table == PXML::kNoNode) {
        refused.problem = "It has no look/LUT element.";
        return refused;
    }

    const auto textOf = [&](const char* name) {
        const int node = xml.findNextSibling(table, name);
        return node == PXML::kNoNode ? std::string() : xml.getNode(node).text.value_or("");
    };

    LutContents lut;
    const std::string quotedSize = textOf("size");
    const char* cursor = quotedSize.c_str();
    lut.is3D = true;
    lut.size = *cursor++ == '"' ? readInteger(cursor).value_or(0) : 0;
    if (lut.size < 2) {
        refused.problem = "Its size is missing, or is not a quoted number of two or more.";
        return refused;
    }

    const std::vector<float> values = decodeHexFloats(textOf("data"));
    for (std::size_t i = 0; i < values.size() / 3; ++i) {
        const Color entry(values[3 * i], values[3 * i + 1], values[3 * i + 2]);
        lut.entries.push_back(isPlausible(entry) ? entry : identityEntry(i, lut.size));
    }
    return lut;
}

} // namespace kelm
