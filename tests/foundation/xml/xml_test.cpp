/*
 * Parses small XML texts with PXML and checks the flat list of nodes that results, the searches in
 * it and the errors. parse() feeds a text through a stream, and outline() turns the nodes into one
 * line that a test can compare. A node refers to its parent by index, with -1 for a root, so
 * expected values are positions in document order.
 */
#include "foundation/xml/xml.h"

#include "tests/support/error_assertions.h"
#include "tests/support/memory_streams.h"
#include "tests/support/temp_folder.h"

namespace kelm::test {
namespace {

// The text must end right at the closing tag. With a newline behind it, the longest cut-off
// version in the truncation test would be a complete document and fail that test.
constexpr std::string_view kLook = R"(<?xml version="1.0" ?>
<!-- a <comment> -->
<look>
  <LUT kind = 'a&amp;"b"' id="7">
    <size>"16"</size>
    <data>
      00ff
    </data>
  </LUT>
</look>)";

TUtils::ErrorChain parse(PXML& xml, std::string_view text, int options = PXML::kStrict,
                         int parent = PXML::kNoNode)
{
    PBufStream stream = streamOf(text);
    return xml.ParseAndInsertStreamStrict(stream, parent, options);
}

/// Each node as "name^parent", with "=text" when it has one.
std::string outline(const PXML& xml)
{
    std::string result;
    for (int index = 0; index < xml.getNodeCount(); ++index) {
        const auto& node = xml.getNode(index);
        result += node.name + '^' + std::to_string(node.parent);
        // An empty text still prints its `=`, so `<b/>` shows as `b^0=`, while an element without
        // a text shows no `=`.
        result += node.text ? '=' + *node.text + ' ' : " ";
    }
    return result;
}

TEST(Xml, ReadsALookFile)
{
    const TempFolder folder;
    PXML xml;
    ASSERT_OK(xml.ParseFileStrict(folder.write("a.look", kLook), PXML::kStrict));
    ASSERT_EQ(outline(xml), R"(look^-1 LUT^0 size^1="16" data^1=00ff )");

    const auto& attributes = xml.getNode(1).attributes;
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_EQ(attributes[0].name, "kind");
    EXPECT_EQ(attributes[0].value, R"(a&"b")");
    EXPECT_EQ(attributes[1].value, "7");

    TUtils::Table<int> indices;
    EXPECT_EQ(xml.findNode("look/LUT"), 1);
    // `indices` receives the node of each step of the path: look, LUT and data.
    EXPECT_EQ(xml.findNode("/look/LUT/data", -1, &indices), 3);
    EXPECT_EQ(indices, (TUtils::Table{0, 1, 3}));
    // The number is a place in the list and not a parent: node 2 is `size`, and the search goes on
    // to its sibling.
    EXPECT_EQ(xml.findNode("data", 2), 3);
    EXPECT_EQ(xml.findNode("look/LU"), -1);
    // Here the first argument is the parent, and the optional last one is the child to continue
    // behind.
    EXPECT_EQ(xml.findNextSibling(1, "data"), 3);
    EXPECT_EQ(xml.findNextSibling(1, "data", 3), -1);
}

TEST(Xml, AcceptsWhatItsOptionsAllow)
{
    // Entities are decoded once, so `&amp;lt;` becomes `&lt;`, and an unknown one such as `&nbsp;`
    // stays as it is. Text before a child element is dropped. Options of 0 also allow several
    // roots, odd names, a closing tag that does not match and an end inside a tag.
    const struct {
        const char* text;
        int options;
        const char* outline;
    } cases[] = {
        {"<!-- only --><?this?>", PXML::kStrict, ""},
        {"<a>1 &lt; 2 &amp;&nbsp;&amp;lt;</a>", PXML::kStrict, "a^-1=1 < 2 &&nbsp;&lt; "},
        {"<a><?p?>t</a>", PXML::kStrict, "a^-1=t "},
        {"<a>dropped<b x='1'/><c/></other>", PXML::kStrict, "a^-1 b^0= c^0= "},
        {"<a>t</b>", 0, "a^-1=t "},
        {"<a/><1 $='x'/>", 0, "a^-1= 1^-1= "},
        {"<a><b", 0, "a^-1 b^0 "},
    };
    for (const auto& row : cases) {
        PXML xml;
        EXPECT_OK(parse(xml, row.text, row.options)) << row.text;
        EXPECT_EQ(outline(xml), row.outline);
    }
}

TEST(Xml, NamesEachFaultAndItsPlace)
{
    // Offsets count from 0. For an opening tag inside another they give its `<`, for a closing tag
    // its `>`, which is 7 in `<a>t</b>`, and for a second root the first letter of its name.
    // Linked errors are joined by a bar, the outer one first.
    const std::pair<const char*, const char*> cases[] = {
        {"<a <b>", "1: Opening tag at byte 3 before root tag is closed"},
        {"<a><b <c>", "1: Opening tag at byte 6 before previous tag (<a>) is closed"},
        {"<a", "1: Reached EOF before closing root tag"},
        {"<a></a", "1: Reached EOF before closing tag <a>"},
        {"<a><b/>", "1: Root tag (<a>) never closed"},
        {"<a>t</b>", "1: Closing tag (</b>) at byte 7 doesn't match last opening tag (<a>)"},
        {"<a/></a>", "1: Closing tag (</a>) at byte 7 closes nothing"},
        {"<a></a><b></b>", "-1: Multiple root tags: <a> and then <b> at byte 8"},
        {"<>", "-1: Invalid tag name - no name or leading whitespace"},
        {"<!DOCTYPE a>", "-1: Invalid characters in tagname: !DOCTYPE"},
        {"<a b>", "-1: Invalid attrib name - length overrun (not possible?)"},
        {"<a 1b='x'>", "-1: Invalid attrib name - invalid characters: 1b"},
        {"<a b=x>", "-2: Missing opening quotation for attribute: b"},
        {"<r><a b='x\">", "-3: Tag parent: r (0) | -3: Missing closing quotation for attribute: b"},
    };
    for (const auto& [text, message] : cases) {
        PXML xml;
        EXPECT_EQ(errorText(parse(xml, text)), message);
    }
}

TEST(Xml, TruncatedDocumentIsNeverTakenForWhole)
{
    for (std::size_t size = 0; size < kLook.size(); ++size) {
        PXML strict;
        // A cut before the root element may pass as a document without nodes. Once strict parsing
        // has accepted a node, it must also have seen the end.
        EXPECT_TRUE(parse(strict, kLook.substr(0, size)) || strict.getNodeCount() == 0) << size;

        PXML lenient;
        parse(lenient, kLook.substr(0, size), 0).ignore();
        EXPECT_GE(lenient.getNodeCount(), strict.getNodeCount());
    }
}

TEST(Xml, InsertsBelowAnExistingNode)
{
    PXML xml;
    ASSERT_OK(parse(xml, "<a/>"));
    // Below an existing node several elements may stand side by side, even under kStrict, which
    // refuses a second root.
    ASSERT_OK(parse(xml, "<b/><c/>", PXML::kStrict, 0));
    EXPECT_EQ(outline(xml), "a^-1= b^0= c^0= ");
    // The nodes are numbered 0 to 2, so 3 is the first index that does not exist.
    EXPECT_EQ(errorText(parse(xml, "<d/>", PXML::kStrict, 3)),
              "4: Trying to insert XML with non-existent parent tag");
}

TEST(Xml, ReportsFilesAndStreamsThatCannotBeRead)
{
    const TempFolder folder;
    const std::string path = folder.path("a.look");
    PXML xml;
    EXPECT_EQ(errorText(xml.ParseFileStrict("", 0)), "[PXML::ParseFileStrict] -1: Empty file name");
    EXPECT_EQ(xml.ParseFileStrict(path, 0).message(),
              "Could not open file " + path + " for parsing.");

    writeFile(path, "<a b=>");
    const auto error = xml.ParseFileStrict(path, 0);
    // The outer error takes over the code of the fault inside, while its message names the file.
    EXPECT_EQ(error.code(), -2);
    EXPECT_EQ(error.message(), "Failed parsing XML file: " + path);

    FakeStream stream("<a/>");
    stream.claimedSize = -1;
    EXPECT_EQ(xml.ParseAndInsertStreamStrict(stream, -1, 0).code(), -1);
    // The stream holds 4 bytes, so the size it claims cannot be met.
    stream.claimedSize = 9;
    EXPECT_STREQ(xml.ParseAndInsertStreamStrict(stream, -1, 0).message(),
                 "Read data does not match file size (read: 4, file size: 9)");
    // The claimed size is still wrong, so this also shows that a read error is reported ahead of a
    // size mismatch.
    stream.readError = TUtils::makeError("disk", 5);
    EXPECT_STREQ(xml.ParseAndInsertStreamStrict(stream, -1, 0).message(),
                 "Error occurred while reading the input stream: [disk] 5");
    // The failed calls above must have closed the stream again.
    EXPECT_EQ(stream.getOpenCount(), 0);
}

} // namespace
} // namespace kelm::test
