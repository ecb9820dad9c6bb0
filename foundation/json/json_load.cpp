#include "foundation/json/json_io.h"

#include "foundation/files/file_system.h"
#include "foundation/text/numeric_locale_guard.h"
#include "foundation/vocabulary.h"

#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/filereadstream.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace kelm {
namespace {

using rapidjson::SizeType;

template <class Bytes>
using AutoUTFInput = rapidjson::AutoUTFInputStream<unsigned, Bytes>;

constexpr std::size_t kReadBufferSize = 64 * 1024;

template <class Integer>
bool parseWhole(std::string_view text, Integer& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

/// Passes the parser's events on to a document, and closes two holes of RapidJSON 1.1: it
/// recurses without limit, and its number conversion reads outside its table of powers of ten
/// when an exponent overflows. Numbers therefore arrive as text.
class DocumentBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, DocumentBuilder> {
public:
    explicit DocumentBuilder(JsonDocument& document) : document(document) {}

    bool Null() { return document.Null(); }
    bool Bool(bool value) { return document.Bool(value); }

    /// Serves member names too.
    bool String(const char* text, SizeType length, bool copy)
    {
        return document.String(text, length, copy);
    }

    bool RawNumber(const char* digits, SizeType length, bool)
    {
        const std::string text(digits, length);
        if (std::int64_t value = 0; parseWhole(text, value))
            return document.Int64(value);
        if (std::uint64_t value = 0; parseWhole(text, value))
            return document.Uint64(value);

        const double value = std::strtod(text.c_str(), nullptr);
        return std::isfinite(value) && document.Double(value);
    }

    bool StartObject() { return ++depth <= kMaxJsonDepth && document.StartObject(); }
    bool StartArray() { return ++depth <= kMaxJsonDepth && document.StartArray(); }

    bool EndObject(SizeType count)
    {
        --depth;
        return document.EndObject(count);
    }

    bool EndArray(SizeType count)
    {
        --depth;
        return document.EndArray(count);
    }

private:
    JsonDocument& document;
    int depth = 0;
    const TUtils::CNumericLocaleGuard decimalPoint;
};

template <class SourceEncoding, class Input>
rapidjson::ParseResult parse(Input& input, JsonDocument& document)
{
    constexpr unsigned kFlags =
        rapidjson::kParseCommentsFlag | rapidjson::kParseNumbersAsStringsFlag;

    rapidjson::ParseResult result;
    auto generate = [&](JsonDocument& target) {
        DocumentBuilder builder(target);
        rapidjson::GenericReader<SourceEncoding, rapidjson::UTF8<>> reader;
        result = reader.template Parse<kFlags>(input, builder);
        return !result.IsError();
    };
    document.Populate(generate);
    return result;
}

rapidjson::ParseResult parseAnyEncoding(rapidjson::FileReadStream& bytes, JsonDocument& document)
{
    // Detection consumes input, so it looks at a copy of the first bytes.
    const char* head = bytes.Peek4();
    rapidjson::MemoryStream probe(head, head ? 4 : 0);
    const auto encoding = AutoUTFInput<rapidjson::MemoryStream>(probe).GetType();

    // UTF-8 is taken as it stands: a stored path may hold bytes that transcoding would refuse.
    if (encoding == rapidjson::kUTF8) {
        rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::FileReadStream> input(bytes);
        return parse<rapidjson::UTF8<>>(input, document);
    }

    AutoUTFInput<rapidjson::FileReadStream> input(bytes);
    return parse<rapidjson::AutoUTF<unsigned>>(input, document);
}

} // namespace

ErrorChain loadRapidJSONDocFromCharString(JsonDocument& document, const CharString& text)
{
    constexpr const char* kWhere = "kelm::loadRapidJSONDocFromCharString";

    if (text.empty())
        return makeError(kWhere, kJsonError, "Empty JSON string");

    rapidjson::StringStream input(text.ptr());
    const auto result = parse<rapidjson::UTF8<>>(input, document);
    if (result.IsError()) {
        return makeError(kWhere, kJsonError, "Error parsing JSON data. Error=(%d) at (%u)\n",
                         result.Code(), static_cast<unsigned>(result.Offset()));
    }
    return {};
}

TUtils::CharString describeJsonSyntaxError(const TUtils::CharString& text)
{
    JsonDocument document;
    rapidjson::StringStream input(text.ptr());
    const auto result = parse<rapidjson::UTF8<>>(input, document);
    if (!result.IsError())
        return {};

    const std::string_view before = text.view().substr(0, result.Offset());
    const std::size_t lineStart = before.rfind('\n') + 1;
    const auto line = std::ranges::count(before, '\n') + 1;
    const auto column = before.size() - lineStart + 1;
    return TUtils::formatString("line %td, column %zu: %s", line, column,
                                rapidjson::GetParseError_En(result.Code()));
}

ErrorChain loadRapidJSONDocFromFile(JsonDocument& document, TUtils::TextRef path)
{
    constexpr const char* kWhere = "kelm::loadRapidJSONDocFromFile";

    const TUtils::StdioFile file(TUtils::fopenUTF8(path, "r"));
    if (!file)
        return makeError(kWhere, kJsonError, "Failed to open file (%s) for reading", path.ptr());

    std::vector<char> buffer(kReadBufferSize);
    rapidjson::FileReadStream bytes(file.get(), buffer.data(), buffer.size());
    const auto result = parseAnyEncoding(bytes, document);
    if (result.IsError()) {
        return makeError(kWhere, kJsonError, "Error parsing JSON file (%s). Error=(%d) at (%u)\n",
                         path.ptr(), result.Code(), static_cast<unsigned>(result.Offset()));
    }
    return {};
}

} // namespace kelm
