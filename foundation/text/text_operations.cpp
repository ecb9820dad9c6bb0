#include "foundation/text/text_operations.h"

#include <algorithm>
#include <string>

namespace TUtils {
namespace {

std::string withReplacements(std::string_view text, std::string_view pattern,
                             std::string_view replacement)
{
    std::string result;
    for (auto found = text.find(pattern); found != text.npos; found = text.find(pattern)) {
        result.append(text.substr(0, found)).append(replacement);
        text.remove_prefix(found + pattern.size());
    }
    return result.append(text);
}

} // namespace

int compareStringsN(const char* a, const char* b, int count)
{
    for (; count > 1 && *a && *a == *b; --count) {
        ++a;
        ++b;
    }
    return static_cast<signed char>(*a) - static_cast<signed char>(*b);
}

int splitString(TextRef text, TextRef separators, Table<CharString>& pieces, int flags)
{
    if (text.empty() || separators.empty())
        return 0;

    const CharString source = text.ptr(); // The text may be one of the table's own.
    const std::string_view whole = source;
    const std::string separatorSet(separators.view());
    if (!(flags & kSplitAppend))
        pieces.clear();

    const int countBefore = pieces.count();
    for (std::size_t start = 0; start <= whole.size();) {
        const std::size_t end = std::min(whole.find_first_of(separatorSet, start), whole.size());
        if (end > start)
            pieces.append(CharString(whole.substr(start, end - start)));
        else if (flags & kSplitKeepEmpty)
            pieces.append(flags & kSplitAllocateEmpty ? CharString("") : CharString());
        start = end + 1;
    }
    return pieces.count() - countBefore;
}

void replaceAll(CharString& string, TextRef pattern, TextRef replacement)
{
    if (!string.empty() && !pattern.empty())
        string = withReplacements(string, pattern.view(), replacement.view());
}

void replaceInBuffer(char* text, int size, TextRef pattern, TextRef replacement)
{
    if (!text || size <= 0 || pattern.empty())
        return;

    const std::string result = withReplacements(text, pattern.view(), replacement.view());
    copyStringBounded(text, result.c_str(), size);
}

} // namespace TUtils
