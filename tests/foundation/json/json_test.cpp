/*
 * Takes JSON through text, files and streams and checks both the result and the exact error words.
 * Most tests parse with parsed(), act on the document and compare it through compact(), which
 * turns a tree into one string. The file tests work in a temporary folder and use Python as a
 * second, independent reader and writer. A rule that runs through the failure cases is that a
 * failed load or save leaves the earlier document, text or file as it was.
 */
#include "foundation/json/json.h"

#include "foundation/vocabulary.h"
#include "tests/support/error_assertions.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/memory_streams.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

#include <sys/stat.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace kelm::test {
namespace {

using namespace std::string_literals;

// A parse failure is recorded without ending the test, so the caller goes on with whatever the
// document holds then.
JsonDocument parsed(const std::string& text)
{
    JsonDocument document;
    EXPECT_OK(loadRapidJSONDocFromCharString(document, text));
    return document;
}

// Writes through the saver under test, so its number rules show in the result: a double has at
// most twelve decimals here.
std::string compact(const JsonValue& value)
{
    CharString text;
    EXPECT_OK(saveRapidJSONDocToCharString(text, value));
    return text.toStdString();
}

TEST(JsonText, KeepsTheKindOfEachNumber)
{
    // 2.0 and 1e2 come back with a fraction, so they read as doubles again on the next load. The
    // two long integers are the smallest signed and the largest unsigned 64-bit values, which
    // would lose digits if they passed through a double.
    EXPECT_EQ(compact(parsed("[0, -7, 2.0, 1e2, -9223372036854775808, 18446744073709551615]")),
              "[0,-7,2.0,100.0,-9223372036854775808,18446744073709551615]");
    // The second number is above the unsigned 64-bit range, so it turns into a double and gains
    // ".0".
    EXPECT_EQ(compact(parsed("[0.12345678901234567, 100000000000000000000]")),
              "[0.123456789012,100000000000000000000.0]");
    // The exponent alone fits an int, but with the decimals counted in it falls below -2147483648.
    // The value must still read as zero.
    EXPECT_EQ(compact(parsed("0.0000000000000001e-2147483639")), "0.0");
}

TEST(JsonText, FailedParseNamesThePlaceAndKeepsTheDocument)
{
    // Nesting stops at 512 levels, so the 513th '[' is the fault and the column given is the one
    // after it, 514. The million brackets would exhaust the stack of a reader that recursed
    // without a limit. For 9e308, which is above the largest double, the column is that of the
    // number's first digit.
    const std::pair<std::string, const char*> cases[] = {
        {"", "Empty JSON string"},
        {R"({"a":1,})", "Error parsing JSON data at line 1, column 8: Missing a name for object "
                        "member."},
        {"{} 1", "Error parsing JSON data at line 1, column 4: The document root must not be "
                 "followed by other values."},
        {"[NaN]", "Error parsing JSON data at line 1, column 2: Invalid value."},
        {"[9e308]", "Error parsing JSON data at line 1, column 2: The number 9e308 is too large "
                    "for a double."},
        {std::string(1'000'000, '['), "Error parsing JSON data at line 1, column 514: Arrays and "
                                      "objects are nested more than 512 deep."},
    };
    for (const auto& [text, message] : cases) {
        // Each round starts with a filled document, so a failed parse that cleared it or left half
        // a tree behind would show in the last check.
        JsonDocument document = parsed("[1]");
        const auto error = loadRapidJSONDocFromCharString(document, text);
        EXPECT_EQ(error.code(), 1);
        EXPECT_STREQ(error.message(), message);
        EXPECT_EQ(compact(document), "[1]");
    }
}

TEST(JsonText, AFaultIsDescribedByLineAndColumnInWords)
{
    const std::pair<std::string, const char*> cases[] = {
        {"{\n  \"a\": 1,\n}", "line 3, column 1: Missing a name for object member."},
        {"// note\n[1 2]", "line 2, column 4: Missing a comma or ']' after an array element."},
        {"{} 1", "line 1, column 4: The document root must not be followed by other values."},
        {"[\n" + std::string(512, '['), "line 2, column 513: Arrays and objects are nested more "
                                        "than 512 deep."},
        {"/* fine */ [1]", ""},
    };
    for (const auto& [text, words] : cases)
        EXPECT_STREQ(describeJsonSyntaxError(text.c_str()).ptr(), words) << text;
}

TEST(JsonFile, LoadsEveryEncodingWithComments)
{
    const TempFolder folder;
    // Writes the same text in five encodings with a byte order mark and once as UTF-8 without one.
    // The raw string hands the escapes to Python, which turns them into characters. U+1F600 does
    // not fit in 16 bits, so the UTF-16 files hold it as a surrogate pair.
    runPython(R"(
import sys
text = '// line\r\n{"\u5c42\u7ea7": /* block */ ["\U0001F600", -1.5]}'
for encoding in ('utf-8', 'utf-16-le', 'utf-16-be', 'utf-32-le', 'utf-32-be'):
    open(sys.argv[1] + '/' + encoding, 'wb').write(('\ufeff' + text).encode(encoding))
open(sys.argv[1] + '/unmarked', 'wb').write(text.encode())
)",
              {folder.path()});

    // The loop below tests whatever is in the folder, so a file that the script failed to write
    // would otherwise go unnoticed.
    ASSERT_EQ(folder.list().size(), 6u);
    for (const std::string& name : folder.list()) {
        JsonDocument document;
        EXPECT_OK(loadRapidJSONDocFromFile(document, folder.path(name))) << name;
        EXPECT_EQ(compact(document), R"({"层级":["😀",-1.5]})") << name;
    }
}

TEST(JsonFile, ReportsMissingAndDamagedFilesInWords)
{
    const TempFolder folder;
    JsonDocument document;
    const std::string path = folder.path("a.json");
    folder.write("folder.json/inside", "");
    // A plain open of a pipe for reading waits for a writer. A loader that did not check the kind
    // of file would hang here instead of reporting a reason.
    ASSERT_EQ(::mkfifo(folder.path("pipe.json").c_str(), 0600), 0);
    const std::pair<std::string, const char*> unopened[] = {
        {path, "No such file or directory"},
        {folder.path("folder.json"), "Is a directory"},
        {folder.path("pipe.json"), "Not a regular file"},
    };
    for (const auto& [name, reason] : unopened)
        EXPECT_EQ(loadRapidJSONDocFromFile(document, name).message(),
                  "Failed to open file (" + name + ") for reading: " + reason);

    // Lines and columns count characters in UTF-16 too.
    const std::pair<std::string, const char*> damaged[] = {
        {""s, "line 1, column 1: The document is empty."},
        {"\xEF\xBB\xBF{"s, "line 1, column 2: Missing a name for object member."},
        {"\xFF\xFE{\0\n\0 \0]\0"s, "line 2, column 2: Missing a name for object member."},
        {"\xFF\xFE{\0\""s, "line 1, column "},
        {"\xFF\xFE\0\0["s, "line 1, column "},
    };
    for (const auto& [bytes, words] : damaged) {
        writeFile(path, bytes);
        const std::string message = loadRapidJSONDocFromFile(document, path).message();
        EXPECT_TRUE(message.starts_with("Error parsing JSON file (" + path + ") at " + words))
            << message;
    }
}

TEST(JsonFile, IsSavedIndentedWithArraysOnOneLine)
{
    const TempFolder folder;
    // The old file is longer than the new text, so a save that wrote over it without cutting the
    // rest would leave x characters at the end.
    const std::string path = folder.write("a.json", std::string(200, 'x'));
    ASSERT_OK(saveRapidJSONDocToFile(path, parsed(R"({"a":{"b":[1,0.12345678901234]}})")));

    // The file keeps the fourteen decimals of this number, where saving to a CharString stops at
    // twelve.
    EXPECT_EQ(readFile(path), "{\n    \"a\": {\n        \"b\": [1, 0.12345678901234]\n    }\n}");
    EXPECT_EQ(runPython("import json, sys; print(json.load(open(sys.argv[1])))", {path}),
              "{'a': {'b': [1, 0.12345678901234]}}\n");
    // No temporary file may stay behind after the save.
    EXPECT_EQ(folder.list().size(), 1u);
}

TEST(JsonFile, HoldsEachFloatAsTheShortestDecimalThatReadsBackAsIt)
{
    // Among the edge values, 1e-45f rounds to the smallest denormal, 16777216 is 2^24, after which
    // floats skip whole numbers, and 0.99999994f is the largest float below 1.
    const float values[] = {0.2f,        0.1f,    1.0f / 3, 0.4f,    1e-7f,  FLT_MAX,
                            16777216.0f, FLT_MIN, 1e-45f,   2.5f,    100.0f, -0.7f,
                            0.0f,        -0.0f,   1.5e-3f,  123.45f, 9e9f,   0.99999994f};
    JsonDocument document(rapidjson::kObjectType);
    JsonValue numbers(rapidjson::kArrayType);
    std::vector<std::string> bits;
    for (const float value : values) {
        numbers.PushBack(json::makeFloat(value), document.GetAllocator());
        // Python gets each float as the integer of its bits, so no decimal text on the way can
        // alter the value, and -0.0 stays distinct from 0.0.
        bits.push_back(std::to_string(std::bit_cast<std::uint32_t>(value)));
    }
    json::addMember(document, "numbers", std::move(numbers), document.GetAllocator());
    // A float given straight to addMember must take the same short form as makeFloat gives.
    // Widened to a double as it is, 0.2f would read 0.20000000298023224.
    json::addMember(document, "member", 0.2f, document.GetAllocator());

    const TempFolder folder;
    const std::string path = folder.path("floats.json");
    ASSERT_OK(saveRapidJSONDocToFile(path, document));

    // A reader takes each decimal as a double and then as a float. The shortest form is the
    // first precision at which printing the float reads back as the same float.
    const std::string script = R"(
import re, struct, sys
def bits(text):
    try: return struct.unpack('<I', struct.pack('<f', float(text)))[0]
    except OverflowError: return None
def digits(text): return len(re.sub(r'[eE].*', '', text).lstrip('-').replace('.', '').strip('0'))
source = open(sys.argv[1]).read()
texts = re.findall(r'[-0-9.eE+]+', re.search(r'\[(.*)\]', source, re.S).group(1))
for text, expected in zip(texts, map(int, sys.argv[2:])):
    value = struct.unpack('<f', struct.pack('<I', expected))[0]
    shortest = next('%.*g' % (p, value) for p in range(1, 10) if bits('%.*g' % (p, value)) == expected)
    if bits(text) != expected or digits(text) > max(digits(shortest), 1):
        print(text, 'for', shortest)
print(len(texts), re.search(r'"member": (\S+)', source).group(1))
)";
    std::vector<std::string> arguments = {path};
    arguments.insert(arguments.end(), bits.begin(), bits.end());
    // The script prints a line for each number that reads back as other bits or has more digits
    // than the shortest form. A good file therefore yields just the count, 18, and the text of the
    // member.
    EXPECT_EQ(runPython(script, arguments), std::to_string(std::size(values)) + " 0.2\n");

    EXPECT_EQ(compact(document["numbers"][0]), "0.2");
    // The long decimal of the widened float must still narrow to the same 0.2f.
    EXPECT_EQ(json::toFloat(parsed("0.20000000298023224")), 0.2f) << "a file of before";
}

TEST(JsonFile, PathThatIsNotUtf8SurvivesSavingAndLoading)
{
    const TempFolder folder;
    JsonDocument document;
    // The byte 0xFF occurs in no valid UTF-8 text, but a Linux path may contain it. Refusing or
    // replacing it in either direction would make the path name another file.
    ASSERT_OK(saveRapidJSONDocToFile(folder.path("a"), JsonValue("/luts/\xFF.cube")));
    ASSERT_OK(loadRapidJSONDocFromFile(document, folder.path("a")));
    EXPECT_STREQ(json::toText(document), "/luts/\xFF.cube");
}

TEST(JsonFile, FailedSaveChangesNothing)
{
    const TempFolder folder;
    // JSON has no notation for NaN or infinity, so the save has to fail. The good member "a" comes
    // before the bad number, so output written directly to the target would already have replaced
    // "old" when the fault is met.
    for (const double number : {double(NAN), -HUGE_VAL}) {
        JsonDocument document = parsed(R"({"a":1})");
        json::addMember(document, "b", number, document.GetAllocator());

        CharString text = "old";
        EXPECT_EQ(saveRapidJSONDocToCharString(text, document).code(), 1);
        EXPECT_EQ(text, "old");
        EXPECT_EQ(saveRapidJSONDocToFile(folder.write("a", "old"), document).code(), 1);
        EXPECT_EQ(folder.read("a"), "old");
    }

    const std::string path = folder.path("missing/a");
    const auto error = saveRapidJSONDocToFile(path, JsonValue(1));
    EXPECT_EQ(error.code(), 1);
    EXPECT_EQ(error.message(), "Failed to open file (" + path + ") for writing");
}

TEST(JsonFile, SaveOnAFullDiskSaysSoAndKeepsTheOldFile)
{
    const TempFolder folder;
    const std::string path = folder.write("a", "old");
    ErrorChain error;
    {
        // A size limit of zero makes the write fail with error 27, standing in for a full disk.
        // The block keeps the limit object's life short, and error is declared outside so that it
        // can be checked afterwards.
        const FileSizeLimit fullDisk(0);
        error = saveRapidJSONDocToFile(path, JsonValue(1));
    }
    EXPECT_EQ(errorText(error), "[kelm::saveRapidJSONDocToFile] 1: Failed to write file (" + path +
                                    ") | [kelm::saveRapidJSONDocToFile] 27: (27) File too large");
    EXPECT_EQ(folder.read("a"), "old");
    // The failed attempt must not leave a partly written second file.
    EXPECT_EQ(folder.list().size(), 1u);
}

TEST(JsonFrame, HoldsVersionLengthAndText)
{
    const std::string longText(200'000, 'x');
    PMemStream stream;
    ASSERT_OK(writeJSONToStream(1, {}, stream));
    ASSERT_OK(writeJSONToStream(2, "{}", stream));
    // A frame is a four-byte version and a four-byte length, both low byte first, then the text
    // without a terminator. Version 2 with "{}" gives 2 0 0 0, 2 0 0 0 and the two braces; an
    // empty text still has its eight header bytes.
    EXPECT_EQ(contentsOf(stream), "\1\0\0\0\0\0\0\0\2\0\0\0\2\0\0\0{}"s);
    ASSERT_OK(writeJSONToStream(3, longText, stream));

    ASSERT_OK(stream.Seek(0));
    int version = 0;
    CharString text = "old";
    for (const std::string& expected : {""s, "{}"s, longText}) {
        // The frames carry versions 1 to 3 while 1 is passed as the expected one. With false as
        // the third argument a difference is accepted, and the version read is handed back. The
        // first frame is empty and has to clear "old".
        ASSERT_OK(getJSONFromStream(version, 1, false, text, stream));
        EXPECT_EQ(text, expected);
    }
    EXPECT_EQ(version, 3);
}

TEST(JsonFrame, RefusesDamagedFrames)
{
    // A length that the stream cannot supply is refused: 3 with two bytes left, 2147483647, and
    // four 0xFF bytes, which are -1 as a signed int. Version 2 fails because the call below passes
    // true as its third argument and expects 1.
    const std::pair<std::string, const char*> cases[] = {
        {"\1\0"s, "Expected 4 bytes, got 2"},
        {"\1\0\0\0\2"s, "Expected 4 bytes, got 1"},
        {"\2\0\0\0\2\0\0\0{}"s, "Version mismatch."},
        {"\1\0\0\0\3\0\0\0{}"s, "JSON data incomplete. Broken stream."},
        {"\1\0\0\0\xFF\xFF\xFF\x7F{}"s, "JSON data incomplete. Broken stream."},
        {"\1\0\0\0\xFF\xFF\xFF\xFF{}"s, "JSON data incomplete. Broken stream."},
    };
    for (const auto& [bytes, message] : cases) {
        PBufStream stream = streamOf(bytes);
        int version = 0;
        CharString text;
        EXPECT_STREQ(getJSONFromStream(version, 1, true, text, stream).message(), message);
    }
}

TEST(JsonBase64, PaddingBecomesZeroBytes)
{
    // "TQ==" encodes the single byte M, and each '=' adds a zero byte, so four characters still
    // give three bytes. "TWFuTQ" has six characters, not a multiple of four, and 5 is not text, so
    // both write nothing.
    const std::pair<const char*, std::string> cases[] = {
        {R"("TWFu")", "Man"}, {R"("TQ==")", "M\0\0"s}, {R"("TWFuTQ")", "x"}, {"5", "x"}};
    for (const auto& [value, bytes] : cases) {
        PMemStream stream;
        // Decoded bytes replace this x, while a refused value leaves it in place.
        ASSERT_OK(stream.WriteStr("x"));
        decodeBase64ValueToStream(parsed(value), stream);
        EXPECT_EQ(contentsOf(stream), bytes) << value;
    }
}

TEST(JsonMembers, WrongTypesAndRangesReadAsNothing)
{
    // "wide" is one above the largest int, and "huge" is above FLT_MAX though it fits a double.
    // Getters give nothing for such values instead of wrapping or rounding to infinity. An int may
    // be read as a float, but 2.0 is not read as an int.
    const JsonDocument object = parsed(R"({"int": 2, "real": 2.0, "wide": 2147483648,
        "largest": 3.4028235e38, "huge": 3.5e38, "text": "a", "list": [true], "nothing": null})");

    EXPECT_EQ(json::getInt(object, "int"), 2);
    EXPECT_EQ(json::getFloat(object, "int"), 2.0f);
    EXPECT_EQ(json::getFloat(object, "largest"), FLT_MAX);
    EXPECT_EQ(json::getDouble(object, "huge"), 3.5e38);
    EXPECT_FALSE(json::getFloat(object, "huge"));
    EXPECT_STREQ(json::getText(object, "text"), "a");
    EXPECT_EQ(json::toBool(json::getElements(object, "list").front()), true);
    // Looking for a member in an array must give nothing, though an array has no members to
    // search.
    EXPECT_FALSE(json::findMember(object["list"], "int"));

    for (const char* name : {"real", "wide", "nothing", "missing"}) {
        EXPECT_FALSE(json::getInt(object, name) || json::getBool(object, name) ||
                     json::getText(object, name) || json::findObject(object, name) ||
                     json::findArray(object, name) || !json::getElements(object, name).empty())
            << name;
    }
}

} // namespace
} // namespace kelm::test
