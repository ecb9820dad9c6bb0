// What OpenEXR's channel names cannot say about the render channels, and its JSON form.
#pragma once

#include "image/channels/channel_types.h"

#include <map>
#include <string>
#include <string_view>

inline constexpr char kChannelInfoAttribute[] = "tovanChannelInfo";

/// The alias of a depth channel. A file's only one is called `kExrDepthName`, whatever its name.
inline constexpr int kAliasDepth = 117;
inline constexpr char kExrDepthName[] = "Z";

/// The name of a main image that holds luminance alone, stored as one channel of that name.
inline constexpr char kExrLuminanceName[] = "Y";

/// The parts of a multi-part file in which our writer keeps the main channels and the channels of
/// one value without a layer; a reader takes their channels under their names alone. Every other
/// part is named after the layer of its channels.
inline constexpr std::string_view kExrPartsWithoutLayer[] = {"rgba", "depth", "other"};

struct ExrChannelInfo {
    int alias = TUtils::kAliasNone;
    int index = 0; ///< Orders the channels.
    int flags = 0;
    TUtils::DataType type = TUtils::DataType::None; ///< `None`: not set.
};

/// Keyed by the name under which a reader will find the channel. The first value of a key wins.
class ChannelInfoMap {
public:
    explicit ChannelInfoMap(bool severalDepthChannels = false)
        : severalDepthChannels(severalDepthChannels)
    {}

    /// The RGB, the alpha and a single depth channel get their fixed keys in place of `name`.
    void addChannel(std::string_view name, const ExrChannelInfo& info);

    void insert(std::string_view key, const ExrChannelInfo& info) { entries.emplace(key, info); }

    /// Null when there is no such key.
    const ExrChannelInfo* find(std::string_view key) const;

    auto begin() const { return entries.begin(); }
    auto end() const { return entries.end(); }

private:
    std::map<std::string, ExrChannelInfo, std::less<>> entries;
    bool severalDepthChannels;
};

std::string writeChannelInfoJSON(const ChannelInfoMap& map);

/// Adds the members that have an integer alias, index and flags, and ignores all else in `text`.
void readChannelInfoJSON(ChannelInfoMap& map, std::string_view text);
