/*
 * Loads XML from a file or stream into one array of nodes and searches that array. A file is
 * opened and handed on as a stream, which is read whole into memory before parseXml appends its
 * elements. Searches are linear scans that rely on a child standing after its parent.
 */
#include "foundation/xml/xml.h"

#include "foundation/streams/buf_stream.h"
#include "foundation/streams/file_stream.h"
#include "foundation/xml/xml_parser.h"

#include <algorithm>
#include <cinttypes>
#include <limits>
#include <new>

using TUtils::ErrorChain;
using TUtils::makeError;
using TUtils::wrapError;

namespace {

constexpr const char* kParsingFile = "PXML::ParseFileStrict";
constexpr const char* kParsingStream = "PXML::ParseAndInsertStreamStrict";

constexpr int kShortRead = 3;
constexpr int kNoSuchParent = 4;

ErrorChain readDocument(PStream& stream, PBufStream& document)
{
    const std::int64_t size = stream.GetSize();
    // Read takes its count as an int, so a larger size could not be passed on.
    if (size < 0 || size > std::numeric_limits<int>::max())
        return makeError(kParsingStream, -1, "Invalid stream size %" PRIi64, size);
    if (auto error = document.allocate(size))
        return error;

    int read = 0;
    if (auto error = stream.Read(document.getBuffer(), static_cast<int>(size), read)) {
        // The text is taken first, because the error is moved away on the next line.
        const TUtils::CharString reason = getErrorChainText(error);
        return wrapError(std::move(error), kParsingStream, -1,
                         "Error occurred while reading the input stream: %s", reason.ptr());
    }

    // Read can succeed and still deliver fewer bytes; a cut document must not reach the parser.
    if (read != size) {
        return makeError(kParsingStream, kShortRead,
                         "Read data does not match file size (read: %d, file size: %d)", read,
                         static_cast<int>(size));
    }
    return {};
}

int findChild(const std::vector<TUtils::XmlNode>& nodes, int parent, std::string_view name,
              int after)
{
    // The scan starts just past `after`: -1 gives index 0 and 4 gives 5.
    for (std::size_t index = after < 0 ? 0 : after + 1u; index < nodes.size(); ++index) {
        if (nodes[index].parent == parent && nodes[index].name == name)
            return nodes[index].index;
    }
    return PXML::kNoNode;
}

} // namespace

ErrorChain PXML::ParseFileStrict(TUtils::TextRef path, int options)
{
    if (path.empty())
        return makeError(kParsingFile, -1, "Empty file name");

    PFileStream file;
    if (auto error = file.OpenFile(path, PFileStream::kRead)) {
        return wrapError(std::move(error), kParsingFile, -1, "Could not open file %s for parsing.",
                         path.ptr());
    }

    auto error = ParseAndInsertStreamStrict(file, kNoNode, options);
    // The inner code is passed on, so a short read still answers 3 to the caller.
    if (error)
        pushError(error, kParsingFile, error.code(), "Failed parsing XML file: %s", path.ptr());
    return error;
}

ErrorChain PXML::ParseAndInsertStreamStrict(PStream& stream, int parent, int options)
{
    if (parent < kNoNode || parent >= getNodeCount())
        return makeError(nullptr, kNoSuchParent,
                         "Trying to insert XML with non-existent parent tag");

    if (stream.getOpenCount() == 0) {
        if (auto error = stream.Open()) {
            return wrapError(std::move(error), kParsingStream, -1,
                             "The provided stream could not be opened");
        }
    }
    const TUtils::StreamCloser closer(&stream);

    PBufStream document;
    if (auto error = readDocument(stream, document))
        return error;

    const std::string_view text(reinterpret_cast<const char*>(document.getBuffer()),
                                document.bytes().size());
    try {
        // The text ends at the first zero byte, or at the end of the data if there is none. Nodes
        // hold their own strings, so `document` may go afterwards.
        return parseXml(text.substr(0, text.find('\0')), parent, options, nodes);
    } catch (const std::bad_alloc&) {
        return makeError(kParsingStream, -1, "Out of memory");
    }
}

int PXML::findNode(const char* path, int start, TUtils::Table<int>* indices) const
{
    if (!path || start < kNoNode || start >= getNodeCount())
        return kNoNode;

    std::string_view rest = path;
    if (rest.starts_with('/'))
        rest.remove_prefix(1);

    // A node's siblings share its parent. With a(0) holding b(1) and c(2), starting at 1 with the
    // path "c" searches below 0 from index 2 on and finds 2.
    int parent = start == kNoNode ? kNoNode : nodes[start].parent;
    for (;;) {
        const std::size_t separator = rest.find('/');
        // `start` can stay the lower bound at deeper levels, since children of a later node have
        // higher indices still. The first match is followed without going back to try another.
        const int found = findChild(nodes, parent, rest.substr(0, separator), start);
        if (found != kNoNode && indices)
            indices->append(found);
        if (found == kNoNode || separator == std::string_view::npos)
            return found;

        parent = found;
        rest.remove_prefix(separator + 1);
    }
}

int PXML::findNextSibling(int parent, const char* name, int after) const
{
    return name ? findChild(nodes, parent, name, after) : kNoNode;
}
