#include "foundation/json/json_io.h"

#include "foundation/files/file_replacement.h"
#include "foundation/vocabulary.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

namespace kelm {
namespace {

constexpr int kCompactDecimalPlaces = 12;

/// The only thing that stops a writer.
ErrorChain nonFiniteNumber(const char* where)
{
    return makeError(where, kJsonError, "JSON cannot hold a NaN or an infinity");
}

std::string_view textOf(const rapidjson::StringBuffer& buffer)
{
    return {buffer.GetString(), buffer.GetSize()};
}

} // namespace

ErrorChain saveRapidJSONDocToCharString(CharString& text, const JsonValue& value)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer writer(buffer);
    writer.SetMaxDecimalPlaces(kCompactDecimalPlaces);
    if (!value.Accept(writer))
        return nonFiniteNumber("kelm::saveRapidJSONDocToCharString");

    text = CharString(textOf(buffer));
    return {};
}

ErrorChain saveRapidJSONDocToFile(TUtils::TextRef path, const JsonValue& value)
{
    constexpr const char* kWhere = "kelm::saveRapidJSONDocToFile";

    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter writer(buffer);
    writer.SetIndent(' ', 4).SetFormatOptions(rapidjson::kFormatSingleLineArray);
    if (!value.Accept(writer))
        return nonFiniteNumber(kWhere);

    if (auto error = TUtils::replaceFile(path, textOf(buffer))) {
        return wrapError(std::move(error), kWhere, kJsonError,
                         "Failed to open file (%s) for writing", path.ptr());
    }
    return {};
}

} // namespace kelm
