#include "foundation/text/wildcard.h"

#include <optional>

namespace TUtils {
namespace {

constexpr char kSeparator = '\\';
constexpr char kEscape = '\\';

/// Walks pattern and text together. On a mismatch only the last "*" takes one more character, so
/// the time is at worst the product of the two lengths.
class Matcher {
public:
    Matcher(const char* pattern, const char* text, int flags)
        : start(text), flags(flags), pattern(pattern), text(text)
    {}

    bool run()
    {
        for (;;) {
            if (*pattern == '*') {
                if (atGuardedPeriod())
                    return false;
                afterStar = ++pattern;
                starEnd = text;
            } else if (isComplete()) {
                return true;
            } else if (!matchOne() && !extendStar()) {
                return false;
            }
        }
    }

private:
    bool has(int flag) const { return (flags & flag) != 0; }

    unsigned char fold(char character) const
    {
        return static_cast<unsigned char>(has(kWildcardIgnoreCase) ? toLowerASCII(character)
                                                                   : character);
    }

    bool atGuardedPeriod() const
    {
        return has(kWildcardPeriod) && *text == '.' &&
               (text == start || (has(kWildcardPathName) && text[-1] == kSeparator));
    }

    bool wildcardMayTakeNext() const
    {
        return *text && !(has(kWildcardPathName) && *text == kSeparator) && !atGuardedPeriod();
    }

    /// Takes one character, which may be escaped, off a pattern.
    char takeLiteral(const char*& position) const
    {
        if (*position == kEscape && !has(kWildcardNoEscape) && position[1])
            ++position;
        return *position++;
    }

    bool isComplete() const
    {
        if (!*pattern)
            return !*text || (has(kWildcardLeadingDir) && *text == kSeparator);
        if (*text || !has(kWildcardPrefixDirs) || text == start)
            return false;

        const char* next = pattern;
        const bool textIsRoot = text == start + 1 && *start == kSeparator;
        return textIsRoot || takeLiteral(next) == kSeparator;
    }

    /// Whether the bracket expression holds `character`, moving the pattern past it. Nothing when
    /// the bracket is never closed, which makes it an ordinary character.
    std::optional<bool> takeBracket(char character)
    {
        const char* position = pattern + 1;
        const bool negated = *position == '!' || *position == '^';
        if (negated)
            ++position;

        bool found = false;
        do {
            if (!*position)
                return std::nullopt;

            const char low = takeLiteral(position);
            char high = low;
            if (*position == '-' && position[1] && position[1] != ']')
                high = takeLiteral(++position);
            found = found || (fold(low) <= fold(character) && fold(character) <= fold(high));
        } while (*position != ']');

        pattern = position + 1;
        return found != negated;
    }

    bool matchAnyCharacter()
    {
        if (!wildcardMayTakeNext())
            return false;

        ++pattern;
        ++text;
        while (has(kWildcardUTF8) && (*text & 0xC0) == 0x80)
            ++text;
        return true;
    }

    bool matchOne()
    {
        if (!*pattern || !*text)
            return false;
        if (*pattern == '?')
            return matchAnyCharacter();

        const auto inBracket = *pattern == '[' ? takeBracket(*text) : std::nullopt;
        const bool matches = inBracket ? *inBracket && wildcardMayTakeNext()
                                       : fold(takeLiteral(pattern)) == fold(*text);
        ++text;
        return matches;
    }

    bool extendStar()
    {
        if (!afterStar)
            return false;

        text = starEnd;
        if (!wildcardMayTakeNext())
            return false;

        starEnd = ++text;
        pattern = afterStar;
        return true;
    }

    const char* const start;
    const int flags;
    const char* pattern;
    const char* text;
    const char* afterStar = nullptr; ///< The pattern behind the last "*".
    const char* starEnd = nullptr;   ///< The text behind what that "*" has taken.
};

} // namespace

int wildcardMatch(const char* pattern, const char* text, int flags)
{
    const bool matches = pattern && text && Matcher(pattern, text, flags).run();
    return matches ? kWildcardMatch : kWildcardNoMatch;
}

bool matchesWildcard(TextRef pattern, TextRef text, bool caseSensitive)
{
    const int flags = caseSensitive ? 0 : kWildcardIgnoreCase;
    return wildcardMatch(pattern.ptrOrNull(), text.ptrOrNull(), flags) == kWildcardMatch;
}

} // namespace TUtils
