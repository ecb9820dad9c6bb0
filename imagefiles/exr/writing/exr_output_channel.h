// How a render channel is named and typed in an OpenEXR file.
#pragma once

#include "foundation/text/char_string.h"
#include "image/channels/channel_callback.h"
#include "imagefiles/exr/channel_info_map.h"

#include <ImfForward.h>
#include <ImfPixelType.h>

#include <array>
#include <span>
#include <string>
#include <vector>

/// Channel flag: stored as floats even in a file of halves.
inline constexpr int kChannelFullFloat = 0x40;

/// Channel flag: must not lose anything to DWA compression, which goes by the names R, G and B.
inline constexpr int kChannelLossless = 0x1000;

/// What a file's settings and its other channels mean for a channel.
struct ExrChannelRules {
    Imf::PixelType pixelType = Imf::HALF;
    bool dwaCompression = false;
    bool severalDepthChannels = false;
    bool longNamesForRgb = false; ///< Whether `kChannelLossless` holds for the RGB channel too.
    bool multiPart = false;       ///< Whether the channels are spread over parts by name.
};

struct ExrOutputChannel {
    int index = 0; ///< In the list that it came from, and so in the image.
    TUtils::DataType type = TUtils::DataType::None;
    int alias = 0;
    int flags = 0;
    TUtils::CharString name;

    /// Whether it is the main image or its alpha: the first colour channel of its alias. A later
    /// one is stored as any other channel.
    bool isMain = false;

    /// The OpenEXR channels of the pixel's values, in order; empty for one that is not stored.
    std::array<std::string, 4> components{};
    Imf::PixelType pixelType = Imf::HALF;
    int part = -1;

    bool isRgb() const { return isMain && alias == TUtils::kAliasRgb; }
    bool isAlpha() const { return isMain && alias == TUtils::kAliasAlpha; }
    bool isLuminance() const { return isRgb() && name == kExrLuminanceName; }

    /// Sets the components and the pixel type. `prefix` is the name, or what its part leaves of it.
    void layOut(std::string_view prefix, const ExrChannelRules& rules);

    /// Adds the components to a header. One whose name is taken already is given up, so that no
    /// channel replaces an earlier one; `nameChannelsApart` sees that none is. Throws for a channel
    /// of one value without a name.
    void insertInto(Imf::Header& header);
};

/// Renames the channels whose names would lose them in a file, or have a reader take them for
/// another: a name that is empty, that an earlier channel or a main one (the RGB, the alpha, a
/// single depth) has in any letter case, that a single value shares with a component of the main
/// image, that would take the place of the main channels' part in a multi-part file, or that is too
/// long for OpenEXR once its components' suffixes are added. Such a channel
/// gets "_" and its index, after as much of its name as fits. The same list always gives the same
/// names. Answers a sentence for each channel renamed.
std::vector<std::string> nameChannelsApart(std::vector<ExrOutputChannel>& channels,
                                           const ExrChannelRules& rules);

/// A channel's name, divided for a multi-part file.
struct ExrPartName {
    std::string_view part;
    std::string_view remainder;
};

/// The result points into the channel's name.
ExrPartName splitPartName(const ExrOutputChannel& channel, const ExrChannelRules& rules);

/// The channels of `list` that a file names, with or without pixels.
std::vector<ExrOutputChannel> listOutputChannels(const TUtils::ChannelList& list);

/// Gives `header` the channel information of `channels`.
void writeChannelInfo(Imf::Header& header, std::span<const ExrOutputChannel> channels,
                      const ExrChannelRules& rules);
