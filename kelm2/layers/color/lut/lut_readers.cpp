#include "kelm2/layers/color/lut/lut_readers.h"

#include "foundation/xml/xml.h"
#include "platform/file.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace kelm {
namespace {

using TUtils::Color;

constexpr const char* kWhiteSpace = " \t\r\n\v\f";

bool isDigit(char character)
{
    return character >= '0' && character <= '9';
}

constexpr std::size_t kLongestLine = 65536;

/// Calls `visit` with each line that is no comment and its number, from 1, until `visit` answers
/// false. A byte-order mark that starts the file is skipped. Answers why a line could not be read,
/// or nothing.
template <typename Visitor>
CharString forEachLine(std::FILE* file, Visitor visit)
{
    char piece[512];
    std::string line;
    for (int number = 1;; ++number) {
        line.clear();
        bool ended = false;
        while (!ended && std::fgets(piece, sizeof piece, file)) {
            const std::size_t length = std::strlen(piece);
            ended = length > 0 && piece[length - 1] == '\n';

            // A piece ends early, short of the end of the file, only where it holds a NUL.
            if (!ended && length + 1 < sizeof piece && !std::feof(file))
                return formatString("Line %i holds a NUL character, which no text file holds.",
                                    number);
            line.append(piece, length);
            if (line.size() > kLongestLine)
                return formatString("Line %i is longer than %zu characters.", number, kLongestLine);
        }
        if (!ended && line.empty()) {
            if (std::ferror(file))
                return formatString("It cannot be read: %s",
                                    platform::errorText(platform::lastError()).c_str());
            return {};
        }

        if (number == 1 && line.starts_with("\xEF\xBB\xBF"))
            line.erase(0, 3);
        if (line[0] != '#' && !visit(line.c_str(), number))
            return {};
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

/// Whether a number that a double cannot hold is too small for it rather than too large.
bool isUnderflow(const char* begin, const char* end)
{
    const char* const exponent = std::find_if(
        begin, end, [](char character) { return character == 'e' || character == 'E'; });
    return end - exponent > 1 && exponent[1] == '-';
}

/// Needs no locale. A sign may lead, and a lone "." reads as 0. Overflow gives an infinity.
std::optional<float> readDecimal(const char*& cursor)
{
    cursor += std::strspn(cursor, " \t");
    const bool negative = *cursor == '-';
    const char* const digits = cursor + (negative || *cursor == '+');
    if (digits[0] == '.' && !isDigit(digits[1])) {
        cursor = digits + 1;
        return negative ? -0.0f : 0.0f;
    }

    double value = 0;
    const char* const end = digits + std::strcspn(digits, kWhiteSpace);
    const auto [stop, failure] = std::from_chars(digits, end, value);
    if (failure == std::errc::invalid_argument || *digits == '-')
        return std::nullopt;

    cursor = stop;
    if (failure == std::errc::result_out_of_range)
        value = isUnderflow(digits, stop) ? 0 : HUGE_VAL;
    const float magnitude = std::abs(value) <= FLT_MAX ? static_cast<float>(value) : HUGE_VALF;
    return negative ? -magnitude : magnitude;
}

/// At most 40 characters of `text`, up to the end of its line.
int quotedLength(const char* text)
{
    return static_cast<int>(std::min<std::size_t>(std::strcspn(text, "\r\n"), 40));
}

/// Empty when the text is three numbers that a table can hold, which `entry` receives; else why
/// not, for a sentence that starts with the line's number.
CharString readCubeEntry(const char* text, Color& entry)
{
    // Interpolating between larger values could overflow.
    constexpr float kLargest = 1e30f;
    const char* cursor = text;
    for (int channel = 0; channel < 3; ++channel) {
        const char* const start = cursor + std::strspn(cursor, " \t");
        const auto number = readDecimal(cursor);
        const int wordLength = std::min(static_cast<int>(std::strcspn(start, kWhiteSpace)), 40);
        if (!number && channel == 0)
            return formatString("is neither a keyword of the format nor an entry: \"%.*s\"",
                                quotedLength(text), text);
        if (!number)
            return formatString("holds %i numbers, and an entry has three.", channel);
        const char* const lead = start + (*start == '-' || *start == '+');
        if (!std::isfinite(*number) && !isDigit(*lead) && *lead != '.')
            return formatString("holds \"%.*s\", which is not a finite number.", wordLength, start);
        if (std::abs(*number) > kLargest)
            return formatString("holds \"%.*s\", beyond %g, the largest value of a table.",
                                wordLength, start, static_cast<double>(kLargest));
        entry[channel] = *number;
    }
    if (cursor[std::strspn(cursor, kWhiteSpace)] != '\0')
        return formatString("holds more than the three numbers of an entry: \"%.*s\"",
                            quotedLength(text), text);
    return {};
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

/// Nothing unless the text holds three finite numbers and no more.
std::optional<Color> readDomainLimit(const char* text)
{
    Color limit;
    for (int channel = 0; channel < 3; ++channel) {
        const auto number = readDecimal(text);
        if (!number || !std::isfinite(*number))
            return std::nullopt;
        limit[channel] = *number;
    }
    if (text[std::strspn(text, kWhiteSpace)] != '\0')
        return std::nullopt;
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

    return lut.findProblem();
}

/// The side of the cube that `nodes` make, or 0 when they make none of two or more a side.
std::size_t sideOfCube(std::size_t nodes)
{
    const auto side = static_cast<std::size_t>(std::round(std::cbrt(static_cast<double>(nodes))));
    return side >= 2 && side * side * side == nodes ? side : 0;
}

/// Positions from 0 to 1 in even steps.
std::vector<float> evenSteps(std::size_t count)
{
    std::vector<float> positions;
    for (std::size_t i = 0; i < count; ++i)
        positions.push_back(static_cast<float>(i) / static_cast<float>(count - 1));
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
    std::optional<std::pair<float, float>> inputRanges[2]; // Of the 1D and of the 3D table.
    CharString problem = forEachLine(file, [&](const char* line, int number) {
        line += std::strspn(line, kWhiteSpace);
        const char* values = line + std::strcspn(line, kWhiteSpace);
        const auto startsWith = [&](const char* keyword) {
            return TUtils::equalsNoCase({line, values}, keyword);
        };

        if (*line == '\0' || *line == '#' || startsWith("title"))
            return true;

        CharString wrong;
        if (startsWith("lut_3d_size") || startsWith("lut_1d_size")) {
            lut.is3D = startsWith("lut_3d_size");
            (lut.is3D ? has3D : has1D) = true;
            lut.size = readInteger(values).value_or(0);
        } else if (startsWith("domain_min") || startsWith("domain_max")) {
            const bool isMin = startsWith("domain_min");
            if (const auto limit = readDomainLimit(values))
                (isMin ? lut.domainMin : lut.domainMax) = *limit;
            else
                wrong = "gives no domain limit of three finite numbers.";
        } else if (startsWith("lut_3d_input_range") || startsWith("lut_1d_input_range")) {
            const bool of3D = startsWith("lut_3d_input_range");
            const auto low = readDecimal(values);
            const auto high = readDecimal(values);
            if (low && high && std::isfinite(*low) && std::isfinite(*high) &&
                values[std::strspn(values, kWhiteSpace)] == '\0')
                inputRanges[of3D] = {*low, *high};
            else
                wrong = "gives no input range of two finite numbers.";
        } else {
            Color entry;
            wrong = readCubeEntry(line, entry);
            lut.entries.push_back(entry);
        }

        if (!wrong.empty())
            lut.problem = formatString("Line %i %s", number, wrong.ptr());
        return wrong.empty();
    });

    if (!problem.empty())
        lut.problem = std::move(problem);
    else if (has1D && has3D && lut.problem.empty())
        lut.problem = "It holds both a 1D and a 3D table, and only one table can be read.";

    if (const auto& range = inputRanges[lut.is3D]) {
        lut.domainMin = Color(range->first);
        lut.domainMax = Color(range->second);
    }
    return lut;
}

LutContents load3dl(std::FILE* file)
{
    LutContents lut;
    std::vector<Color> stepsAsNode; // The line of steps, read as a row of the table.
    if (CharString problem = forEachLine(file,
                                         [&](const char* line, int) {
                                             if (!lut.shaper.empty()) {
                                                 readEntry(line, readInteger, 1, lut.entries);
                                             } else if (lut.shaper = readShaper(line);
                                                        !lut.shaper.empty()) {
                                                 readEntry(line, readInteger, 1, stepsAsNode);
                                             }
                                             return true;
                                         });
        !problem.empty()) {
        LutContents refused;
        refused.problem = std::move(problem);
        return refused;
    }

    // A file without a line of input steps, as one with a mesh header may be, spaces its inputs
    // evenly: the first row, taken for the steps, is then one node short of a whole cube.
    if (lut.shaper.size() == kLeast3dlSteps && !stepsAsNode.empty()) {
        if (const std::size_t side = sideOfCube(lut.entries.size() + 1)) {
            lut.entries.insert(lut.entries.begin(), stepsAsNode.front());
            lut.shaper = evenSteps(side);
        }
    }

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
