// Assembles render channels from the channels of an OpenEXR header.
#pragma once

#include "foundation/text/char_string.h"
#include "imagefiles/exr/channel_info_map.h"

#include <ImfForward.h>

#include <array>
#include <vector>

/// One render channel, made of up to four OpenEXR channels of one part.
struct ExrInputChannel {
    /// `Luminance` is a colour whose one component gives all three.
    enum class ComponentKind { Color, Vector, Integer, Luminance };

    TUtils::CharString name;
    ExrChannelInfo info;

    /// The OpenEXR channels that hold R or X, G or Y, B or Z, and A; empty when absent.
    std::array<TUtils::CharString, 4> components;
    ComponentKind componentKind = ComponentKind::Color;
    int part = 0;

    /// The name that the file gives the channel, where it is read under another; else empty.
    TUtils::CharString storedName{};

    /// The alias of the channel information, else the one that the name is known by.
    int getAlias() const;

    /// The type of the channel information, else the one that fits the components.
    TUtils::DataType getDataType() const;

    /// The type in which the pixels are delivered: alpha is always a colour.
    TUtils::DataType getDeliveredType() const;
};

/// The render channels of every part of a file, in the order in which they are announced. A part
/// other than the main one names its channels' layer.
std::vector<ExrInputChannel> readExrInputChannels(const Imf::MultiPartInputFile& file);
