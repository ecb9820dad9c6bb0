#include "foundation/files/path.h"

#include <algorithm>
#include <string>
#include <vector>

namespace TUtils {
namespace {

constexpr std::string_view kSeparators = "/\\";

/// How many leading separators count: one is the root, two start a network path.
std::size_t rootLength(std::string_view path)
{
    return std::min({path.find_first_not_of(kSeparators), path.size(), std::size_t{2}});
}

/// Collects the segments of a path while resolving "." and "..".
class SegmentStack {
public:
    explicit SegmentStack(std::size_t rootLength) : root(rootLength, '/') {}

    /// `endsPath` says that no separator follows the segment.
    void add(std::string_view segment, bool endsPath)
    {
        onlyDotsSoFar = onlyDotsSoFar && segment.find_first_not_of('.') == segment.npos;

        const bool startsPath = root.empty() && segments.empty();
        if (segment == ".." && !startsPath)
            goUp(endsPath);
        else if (segment != "." || startsPath)
            segments.push_back(segment);
    }

    std::string join() const
    {
        std::string path = root;
        for (const std::string_view segment : segments) {
            if (path.size() > root.size())
                path += '/';
            path += segment;
        }
        return path;
    }

private:
    void goUp(bool endsPath)
    {
        if (segments.empty())
            return; // Nothing lies above the root.

        const std::string_view previous = segments.back();
        const bool previousStartsPath = root.empty() && segments.size() == 1;
        const bool startsWithDots = previous.starts_with("..");

        if (previous == "..") {
            segments.push_back("..");
        } else if (previousStartsPath) {
            if (endsPath || startsWithDots || onlyDotsSoFar)
                segments.push_back("..");
        } else if (endsPath || !startsWithDots) {
            segments.pop_back();
        } else if (onlyDotsSoFar) {
            segments.push_back("..");
        }
    }

    std::string root;
    std::vector<std::string_view> segments;
    bool onlyDotsSoFar = true;
};

} // namespace

bool isAbsolutePath(TextRef path)
{
    const char* const text = path.ptr();
    return isPathSeparator(text[0]) || (text[0] && text[1] == ':');
}

CharString normalizePath(TextRef path)
{
    const std::string_view text = path.view();
    SegmentStack stack(rootLength(text));

    std::size_t start = text.find_first_not_of(kSeparators);
    while (start != text.npos) {
        const std::size_t end = text.find_first_of(kSeparators, start);
        stack.add(text.substr(start, end - start), end == text.npos);
        start = text.find_first_not_of(kSeparators, end);
    }
    return stack.join();
}

void cleanPath(CharString& path)
{
    if (!path.isNull())
        path = normalizePath(path);
}

CharString getFileName(TextRef path)
{
    const CharString normalized = normalizePath(path);
    return CharString(normalized.view().substr(normalized.view().rfind('/') + 1));
}

CharString getFileExtension(TextRef path)
{
    const CharString name = getFileName(path);
    const std::size_t dot = name.view().rfind('.');
    return dot == std::string_view::npos ? CharString() : CharString(name.view().substr(dot + 1));
}

CharString getDirectory(TextRef path)
{
    const CharString normalized = normalizePath(path);
    const std::string_view text = normalized;
    const std::size_t separator = text.rfind('/');
    if (separator == text.npos)
        return {};
    return CharString(text.substr(0, std::max(separator, rootLength(text))));
}

CharString joinPath(TextRef folder, TextRef name)
{
    CharString tail = normalizePath(name);
    if (folder.empty() || isAbsolutePath(tail))
        return tail;

    CharString joined = normalizePath(folder);
    if (name.empty())
        return joined;

    if (!joined.view().ends_with('/'))
        joined += '/';
    return normalizePath(joined + tail);
}

CharString replaceExtension(const CharString& path, TextRef newExtension)
{
    const std::string_view text = path;
    const std::size_t dot = text.find_last_of("./\\");
    const bool hasExtension = dot != text.npos && dot > 0 && text[dot] == '.' &&
                              dot + 1 < text.size() && !isPathSeparator(text[dot - 1]);
    if (!hasExtension)
        return path;
    if (newExtension.empty())
        return CharString(text.substr(0, dot));
    return CharString(text.substr(0, dot + 1)) + newExtension;
}

} // namespace TUtils
