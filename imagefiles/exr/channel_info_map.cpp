/*
 * Turns records about channels into a JSON object and back, so that alias, index, flags and data
 * type can travel as text. addChannel settles the key of a record, and writeChannelInfoJSON prints
 * the map in key order. On the way back readChannelInfoJSON inserts under the keys that it finds
 * in the text, and find looks them up. Text that is not a JSON object leaves the map as it was.
 */
#include "imagefiles/exr/channel_info_map.h"

#include "foundation/text/char_string.h"

#include <json/reader.h>
#include <json/value.h>

#include <memory>

using TUtils::DataType;
using TUtils::formatString;

namespace {

constexpr char kAliasKey[] = "alias";
constexpr char kIndexKey[] = "index";
constexpr char kFlagsKey[] = "flags";
constexpr char kTypeKey[] = "type";

/// Escapes only what JSON demands, so that a name in any encoding keeps its bytes.
void appendQuoted(std::string& json, std::string_view text)
{
    json += '"';
    for (const char character : text) {
        if (character == '"' || character == '\\')
            json += {'\\', character};
        else if (static_cast<unsigned char>(character) < ' ')
            json += formatString("\\u%04x", character).view();
        else
            json += character;
    }
    json += '"';
}

/// As much of `text` as parses.
Json::Value parseLeniently(std::string_view text)
{
    Json::Value root;
    try {
        const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
        reader->parse(text.data(), text.data() + text.size(), &root, nullptr);
    } catch (const Json::Exception&) {
        // Nested too deeply: what came before is in `root`.
    }
    return root;
}

bool describesChannel(const Json::Value& member)
{
    // isObject has to come first, because jsoncpp throws when a key is looked up in a number or a
    // string. A missing key gives a null value, for which isInt is false.
    return member.isObject() && member[kAliasKey].isInt() && member[kIndexKey].isInt() &&
           member[kFlagsKey].isInt();
}

// A missing type, or a number for which getDataTypeSize knows no size, becomes None; the channel
// itself is still kept.
DataType readDataType(const Json::Value& value)
{
    const auto type = value.isInt() ? static_cast<DataType>(value.asInt()) : DataType::None;
    return TUtils::getDataTypeSize(type) > 0 ? type : DataType::None;
}

} // namespace

void ChannelInfoMap::addChannel(std::string_view name, const ExrChannelInfo& info)
{
    // When there are several depth channels they keep their own names. Under the one key "Z" only
    // the first would survive, since insert ignores a key that is already present.
    if (info.alias == TUtils::kAliasRgb)
        name = TUtils::kRgbChannelName;
    else if (info.alias == TUtils::kAliasAlpha)
        name = TUtils::kAlphaChannelName;
    else if (info.alias == kAliasDepth && !severalDepthChannels)
        name = kExrDepthName;

    insert(name, info);
}

const ExrChannelInfo* ChannelInfoMap::find(std::string_view key) const
{
    const auto found = entries.find(key);
    return found != entries.end() ? &found->second : nullptr;
}

std::string writeChannelInfoJSON(const ChannelInfoMap& map)
{
    std::string json = "{";
    for (const auto& [key, info] : map) {
        if (json.size() > 1)
            json += ',';

        appendQuoted(json, key);
        json +=
            formatString(R"(:{"%s":%d,"%s":%d,"%s":%d,"%s":%d})", kAliasKey, info.alias, kIndexKey,
                         info.index, kFlagsKey, info.flags, kTypeKey, static_cast<int>(info.type))
                .view();
    }
    return json + '}';
}

void readChannelInfoJSON(ChannelInfoMap& map, std::string_view text)
{
    const Json::Value root = parseLeniently(text);
    if (!root.isObject())
        return;

    for (const std::string& name : root.getMemberNames()) {
        const Json::Value& member = root[name];
        if (describesChannel(member)) {
            // The keys in the text are final, so addChannel is not used here. An entry that the
            // map already holds beats the one in the text.
            map.insert(name, {.alias = member[kAliasKey].asInt(),
                              .index = member[kIndexKey].asInt(),
                              .flags = member[kFlagsKey].asInt(),
                              .type = readDataType(member[kTypeKey])});
        }
    }
}
