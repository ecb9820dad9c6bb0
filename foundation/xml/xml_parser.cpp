/*
 * Turns text into nodes in a single pass. A view of what is left shrinks from the front as pieces
 * are taken off; Parser::run alternates between the text before a tag and the tag itself.
 * `current` is the innermost open element and serves as the stack, since going up just follows the
 * node's parent. The first error ends the scan, and nodes already appended stay.
 */
#include "foundation/xml/xml_parser.h"

#include "foundation/xml/xml.h"

#include <algorithm>
#include <utility>

namespace TUtils {
namespace {

constexpr int kStructureError = 1;
constexpr int kNameError = -1;
constexpr int kNoOpeningQuote = -2;
constexpr int kNoClosingQuote = -3;

constexpr std::size_t kNotFound = std::string_view::npos;
constexpr std::string_view kBlanks = " \t\r\n";
constexpr std::string_view kBlanksAndSlash = " \t\r\n/";
constexpr std::string_view kBlanksAndEquals = " \t\r\n=";

/// Removes and answers the first `count` characters, or all when there are fewer.
std::string_view take(std::string_view& text, std::size_t count)
{
    // A search that finds nothing gives npos, which substr cuts to the length. So take(text,
    // text.find(c)) stops before c or empties the text, and callers test for empty to learn that c
    // was missing.
    const std::string_view head = text.substr(0, count);
    text.remove_prefix(head.size());
    return head;
}

std::string_view trim(std::string_view text)
{
    take(text, text.find_first_not_of(kBlanks));
    // For blank text the search gives npos, and npos + 1 wraps to 0, so the answer is empty.
    return text.substr(0, text.find_last_not_of(kBlanks) + 1);
}

std::string decodeEntities(std::string_view text)
{
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&apos;", '\''}, {"&quot;", '"'}, {"&gt;", '>'}};

    std::string decoded(take(text, text.find('&')));
    while (!text.empty()) {
        const auto* entity = std::ranges::find_if(
            kEntities, [&](const auto& known) { return text.starts_with(known.first); });
        const bool isKnown = entity != std::end(kEntities);

        // An unknown entity keeps its "&" and goes on as plain text. Decoded characters are not
        // read again: "&amp;lt;" becomes "&lt;", not "<".
        decoded += isKnown ? entity->second : '&';
        take(text, isKnown ? entity->first.size() : 1);
        decoded += take(text, text.find('&'));
    }
    return decoded;
}

bool isValidName(std::string_view name)
{
    constexpr std::string_view kNeverAllowed = R"(!"#$%&'()*+,/;<=>?@[\]^`{|}~)";
    constexpr std::string_view kNotAllowedFirst = "0123456789-.";

    // The second test fails just when the first character is in the list: "a1" gives 1 and passes,
    // "1a" gives 0 and does not.
    return name.find_first_of(kNeverAllowed) == kNotFound &&
           name.find_first_of(kNotAllowedFirst) != 0;
}

/// Takes one attribute from the front of `inside`.
ErrorChain parseAttribute(std::string_view& inside, int options, XmlAttribute& attribute)
{
    attribute.name = take(inside, inside.find_first_of(kBlanksAndEquals));
    const char* name = attribute.name.c_str();
    // Nothing left means that neither "=" nor a blank followed the name, as in <a b>.
    if (inside.empty())
        return makeError(nullptr, kNameError,
                         "Invalid attrib name - length overrun (not possible?)");
    if ((options & PXML::kCheckAttributeNames) && !isValidName(attribute.name))
        return makeError(nullptr, kNameError, "Invalid attrib name - invalid characters: %s", name);

    take(inside, inside.find_first_of("\"'"));
    if (inside.empty()) {
        return makeError(nullptr, kNoOpeningQuote, "Missing opening quotation for attribute: %s",
                         name);
    }

    const std::string_view quote = take(inside, 1);
    // The value ends at the same kind of quote that opened it, so "it's" in double quotes keeps
    // its apostrophe.
    attribute.value = decodeEntities(take(inside, inside.find(quote)));
    if (take(inside, 1).empty()) {
        return makeError(nullptr, kNoClosingQuote, "Missing closing quotation for attribute: %s",
                         name);
    }
    return {};
}

ErrorChain parseNameAndAttributes(std::string_view inside, int options, XmlNode& node)
{
    node.name = take(inside, inside.find_first_of(kBlanksAndSlash));
    if (node.name.empty())
        return makeError(nullptr, kNameError, "Invalid tag name - no name or leading whitespace");
    if ((options & PXML::kCheckTagNames) && !isValidName(node.name))
        return makeError(nullptr, kNameError, "Invalid characters in tagname: %s",
                         node.name.c_str());

    for (;;) {
        // Slashes are skipped with the blanks, so the one that ends <a/> is not taken for an
        // attribute.
        take(inside, inside.find_first_not_of(kBlanksAndSlash));
        if (inside.empty())
            return {};
        if (auto error = parseAttribute(inside, options, node.attributes.emplace_back()))
            return error;
    }
}

// Holds the state of one scan. Nothing is open while `current` equals `base`, the node under which
// the elements are inserted. `nodes` belongs to the caller and may move its contents when it
// grows, so no reference into it is kept across an openElement.
class Parser {
public:
    Parser(std::string_view text, int parent, int options, std::vector<XmlNode>& nodes)
        : document(text), rest(text), base(parent), current(parent), options(options), nodes(nodes)
    {}

    ErrorChain run();

private:
    void skipComment();
    void skipInstruction();
    ErrorChain readTag(std::string_view precedingText);
    ErrorChain checkTagEnd(std::string_view inside) const;
    ErrorChain openElement(std::string_view inside, int offset);
    ErrorChain closeElement(std::string_view name, std::string_view text, int offset);

    int offsetOf(const char* place) const { return static_cast<int>(place - document.data()); }
    const char* nameOf(int node) const { return nodes[node].name.c_str(); }

    // Kept whole, because byte offsets in messages are measured from its start.
    const std::string_view document;
    std::string_view rest;
    const int base;
    int current;
    // Equals `current` just as long as the open element has no child.
    int lastOpened = PXML::kNoNode;
    const int options;
    std::vector<XmlNode>& nodes;
};

ErrorChain Parser::run()
{
    for (;;) {
        const std::string_view text = take(rest, rest.find('<'));
        if (rest.empty())
            break;

        if (rest.starts_with("<!--"))
            skipComment();
        else if (rest.starts_with("<?"))
            skipInstruction();
        else if (auto error = readTag(text))
            return error;
    }

    if ((options & PXML::kCheckRootClosed) && current != base) {
        // With `base` at -1 the first node is named; it exists, since something is still open.
        return makeError(nullptr, kStructureError, "Root tag (<%s>) never closed",
                         nameOf(std::max(base, 0)));
    }
    return {};
}

void Parser::skipComment()
{
    // Skipping the opening first keeps its dashes out of the count, so <!--> does not close
    // itself.
    take(rest, 4);

    // Dashes count in pairs, so "--->" does not end a comment.
    int dashes = 0;
    while (!rest.empty()) {
        const char character = take(rest, 1).front();
        if (character == '>' && dashes == 2)
            return;
        // A run of dashes counts 1, 2, 1, 2, so "---->" ends the comment. Another character sets
        // the count to 0.
        dashes = character == '-' ? dashes % 2 + 1 : 0;
    }
}

void Parser::skipInstruction()
{
    take(rest, 2);
    take(rest, rest.find_first_of("?>"));
    take(rest, rest.starts_with("?>") ? 2 : 1);
}

ErrorChain Parser::readTag(std::string_view precedingText)
{
    take(rest, 1);
    const std::string_view untrimmed = take(rest, rest.find('>'));
    // Checked while the ">" is still in `rest`: an empty `rest` here means that the data ended
    // inside the tag.
    if (auto error = checkTagEnd(untrimmed))
        return error;

    const int endOffset = offsetOf(rest.data());
    take(rest, 1);

    const std::string_view inside = trim(untrimmed);
    if (inside.starts_with('/'))
        return closeElement(inside.substr(1), precedingText, endOffset);
    if (auto error = openElement(inside, offsetOf(untrimmed.data())))
        return error;

    if (untrimmed.ends_with('/')) {
        // An empty text, as opposed to none, marks an element without children, just as
        // closeElement leaves it for <a></a>.
        nodes[current].text.emplace();
        current = nodes[current].parent;
    }
    return {};
}

ErrorChain Parser::checkTagEnd(std::string_view inside) const
{
    const bool isFirst = lastOpened == PXML::kNoNode;

    const std::size_t nested = inside.find('<');
    if ((options & PXML::kCheckNestedTags) && nested != kNotFound) {
        const int offset = offsetOf(&inside[nested]);
        if (isFirst) {
            return makeError(nullptr, kStructureError,
                             "Opening tag at byte %d before root tag is closed", offset);
        }
        return makeError(nullptr, kStructureError,
                         "Opening tag at byte %d before previous tag (<%s>) is closed", offset,
                         nameOf(lastOpened));
    }

    if ((options & PXML::kCheckEndInsideTag) && rest.empty()) {
        if (isFirst)
            return makeError(nullptr, kStructureError, "Reached EOF before closing root tag");
        return makeError(nullptr, kStructureError, "Reached EOF before closing tag <%s>",
                         nameOf(lastOpened));
    }
    return {};
}

ErrorChain Parser::openElement(std::string_view inside, int offset)
{
    const bool atRoot = current == PXML::kNoNode;
    // Nodes from earlier parses count too, so under this option a second document cannot add
    // another root.
    if ((options & PXML::kCheckSingleRoot) && atRoot && !nodes.empty()) {
        return makeError(nullptr, kNameError, "Multiple root tags: <%s> and then <%s> at byte %d",
                         nameOf(0), std::string(inside).c_str(), offset);
    }

    XmlNode node;
    node.index = static_cast<int>(nodes.size());
    node.parent = current;
    // The node joins the array after its tag has parsed, so a bad tag leaves no half-filled entry.
    if (auto error = parseNameAndAttributes(inside, options, node)) {
        if (!atRoot)
            pushError(error, nullptr, error.code(), "Tag parent: %s (%d)", nameOf(current),
                      current);
        return error;
    }

    current = node.index;
    lastOpened = node.index;
    nodes.push_back(std::move(node));
    return {};
}

ErrorChain Parser::closeElement(std::string_view name, std::string_view text, int offset)
{
    // Guards the insertion parent: when elements go below node 5, a surplus closing tag must not
    // close node 5.
    if (current == base) {
        return makeError(nullptr, kStructureError, "Closing tag (</%s>) at byte %d closes nothing",
                         std::string(name).c_str(), offset);
    }

    // Only a leaf takes a text and has its closing name checked.
    XmlNode& node = nodes[current];
    // In <a><b>t</b></a>, </b> finds both at 1 and b gets "t"; </a> finds `current` at 0 and
    // `lastOpened` at 1, so a gets no text.
    if (current == lastOpened) {
        if ((options & PXML::kCheckClosingNames) && name != node.name) {
            return makeError(nullptr, kStructureError,
                             "Closing tag (</%s>) at byte %d doesn't match last opening tag (<%s>)",
                             std::string(name).c_str(), offset, node.name.c_str());
        }
        node.text = decodeEntities(trim(text));
    }

    current = node.parent;
    return {};
}

} // namespace

ErrorChain parseXml(std::string_view text, int parent, int options, std::vector<XmlNode>& nodes)
{
    return Parser(text, parent, options, nodes).run();
}

} // namespace TUtils
