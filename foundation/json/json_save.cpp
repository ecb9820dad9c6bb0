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

constexpr platform::OpenOptions kForWriting{.access = platform::FileAccess::Write};

/// Opens a temporary file beside `path` that `replacement` renames over it.
ErrorChain openReplacement(TextRef path, TUtils::FileReplacement& replacement, platform::File& file,
                           const char* where)
{
    if (auto error = replacement.begin(path))
        return error;
    if (const platform::SystemError error = file.open(replacement.temporaryPath(), kForWriting))
        return TUtils::makeSystemError(where, error);
    return {};
}

/// Makes or replaces the file at `path` with `text`; a failure keeps the old file. The message
/// names the step that failed, since a full disk shows only when writing or closing.
ErrorChain replaceWithText(TextRef path, std::string_view text, const char* where)
{
    TUtils::FileReplacement replacement;
    platform::File file;
    if (auto error = openReplacement(path, replacement, file, where))
        return wrapError(std::move(error), where, kJsonError,
                         "Failed to open file (%s) for writing", path.ptr());

    std::size_t written = 0;
    if (const platform::SystemError error = file.write(text.data(), text.size(), written))
        return wrapError(TUtils::makeSystemError(where, error), where, kJsonError,
                         "Failed to write file (%s)", path.ptr());
    if (const platform::SystemError error = file.close())
        return wrapError(TUtils::makeSystemError(where, error), where, kJsonError,
                         "Failed to close file (%s)", path.ptr());
    if (auto error = replacement.commit())
        return wrapError(std::move(error), where, kJsonError,
                         "Failed to move the written file to (%s)", path.ptr());
    return {};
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

    return replaceWithText(path, textOf(buffer), kWhere);
}

} // namespace kelm
