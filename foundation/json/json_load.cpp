#include "foundation/json/json_io.h"

#include "foundation/files/file_system.h"
#include "foundation/text/numeric_locale_guard.h"
#include "foundation/vocabulary.h"
#include "platform/file.h"

#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/filereadstream.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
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

/// Passes a stream on to the parser and keeps the line of what it has taken, so that a fault can
/// be said as a place in the text. Offsets and columns count code units: bytes in UTF-8.
template <class Inner>
class PlaceKeepingStream {
public:
    using Ch = typename Inner::Ch;

    explicit PlaceKeepingStream(Inner& inner) : inner(inner) {}

    Ch Peek() const { return inner.Peek(); }

    Ch Take()
    {
        const Ch unit = inner.Take();
        ++taken;
        if (unit == '\n') {
            ++line;
            lineStart = taken;
        }
        return unit;
    }

    std::size_t Tell() const { return taken; }

    /// Only for a stream that detects its encoding.
    rapidjson::UTFType GetType() const { return inner.GetType(); }

    // The parser only reads.
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    std::size_t PutEnd(Ch*) { return 0; }

    /// The line and column of `offset`, which the parser reports on the line that it is reading.
    std::pair<std::size_t, std::size_t> placeOf(std::size_t offset) const
    {
        return {line, offset >= lineStart ? offset - lineStart + 1 : 1};
    }

private:
    Inner& inner;
    std::size_t taken = 0;
    std::size_t line = 1;
    std::size_t lineStart = 0;
};

/// Passes the parser's events on to a document, and closes two holes of RapidJSON 1.1: it
/// recurses without limit, and its number conversion reads outside its table of powers of ten
/// when an exponent overflows. Numbers therefore arrive as text. When it stops the parser, it says
/// why in `refusal`.
class DocumentBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, DocumentBuilder> {
public:
    DocumentBuilder(JsonDocument& document, std::string& refusal)
        : document(document), refusal(refusal)
    {}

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
        if (!std::isfinite(value)) {
            refusal = "The number " + text.substr(0, kLongestQuotedNumber) +
                      " is too large for a double.";
            return false;
        }
        return document.Double(value);
    }

    bool StartObject() { return enter() && document.StartObject(); }
    bool StartArray() { return enter() && document.StartArray(); }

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
    static constexpr std::size_t kLongestQuotedNumber = 40;

    bool enter()
    {
        if (++depth <= kMaxJsonDepth)
            return true;
        refusal =
            TUtils::formatString("Arrays and objects are nested more than %d deep.", kMaxJsonDepth)
                .toStdString();
        return false;
    }

    JsonDocument& document;
    std::string& refusal;
    int depth = 0;
    const TUtils::CNumericLocaleGuard decimalPoint;
};

/// Where and why a parse failed, in words: "line 3, column 14: Missing a comma or '}' after an
/// object member." Empty on success.
using Fault = std::string;

template <class SourceEncoding, class Input>
Fault parse(Input& input, JsonDocument& document)
{
    constexpr unsigned kFlags =
        rapidjson::kParseCommentsFlag | rapidjson::kParseNumbersAsStringsFlag;

    PlaceKeepingStream<Input> placed(input);
    rapidjson::ParseResult result;
    std::string refusal;
    auto generate = [&](JsonDocument& target) {
        DocumentBuilder builder(target, refusal);
        rapidjson::GenericReader<SourceEncoding, rapidjson::UTF8<>> reader;
        result = reader.template Parse<kFlags>(placed, builder);
        return !result.IsError();
    };
    document.Populate(generate);
    if (!result.IsError())
        return {};

    const auto [line, column] = placed.placeOf(result.Offset());
    if (result.Code() != rapidjson::kParseErrorTermination || refusal.empty())
        refusal = rapidjson::GetParseError_En(result.Code());
    return TUtils::formatString("line %zu, column %zu: %s", line, column, refusal.c_str())
        .toStdString();
}

Fault parseAnyEncoding(rapidjson::FileReadStream& bytes, JsonDocument& document)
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
    if (const Fault fault = parse<rapidjson::UTF8<>>(input, document); !fault.empty())
        return makeError(kWhere, kJsonError, "Error parsing JSON data at %s", fault.c_str());
    return {};
}

TUtils::CharString describeJsonSyntaxError(const TUtils::CharString& text)
{
    JsonDocument document;
    rapidjson::StringStream input(text.ptr());
    return parse<rapidjson::UTF8<>>(input, document).c_str();
}

ErrorChain loadRapidJSONDocFromFile(JsonDocument& document, TUtils::TextRef path)
{
    constexpr const char* kWhere = "kelm::loadRapidJSONDocFromFile";

    const TUtils::StdioFile file(TUtils::fopenUTF8(path, "r"));
    if (!file) {
        return makeError(kWhere, kJsonError, "Failed to open file (%s) for reading: %s", path.ptr(),
                         platform::errorText(platform::lastError()).c_str());
    }

    std::vector<char> buffer(kReadBufferSize);
    rapidjson::FileReadStream bytes(file.get(), buffer.data(), buffer.size());
    if (const Fault fault = parseAnyEncoding(bytes, document); !fault.empty())
        return makeError(kWhere, kJsonError, "Error parsing JSON file (%s) at %s", path.ptr(),
                         fault.c_str());
    return {};
}

} // namespace kelm
