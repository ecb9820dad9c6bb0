// Assembles render channels from the channels of an OpenEXR header.
#pragma once

#include "foundation/text/char_string.h"
#include "imagefiles/exr/channel_info_map.h"

#include <ImfForward.h>

#include <array>
#include <vector>

/// One render channel, made of up to four OpenEXR channels.
struct ExrInputChannel {
    enum class ComponentKind { Color, Vector, Integer };

    TUtils::CharString name;
    ExrChannelInfo info;

    /// The OpenEXR channels that hold R or X, G or Y, B or Z, and A; empty when absent.
    std::array<TUtils::CharString, 4> components;
    ComponentKind componentKind = ComponentKind::Color;

    /// The alias of the channel information, else the one that the name is known by.
    int getAlias() const;

    /// The type of the channel information, else the one that fits the components.
    TUtils::DataType getDataType() const;

    /// The type in which the pixels are delivered: alpha is always a colour.
    TUtils::DataType getDeliveredType() const;
};

/// The render channels of a file, in the order in which they are announced.
std::vector<ExrInputChannel> readExrInputChannels(const Imf::Header& header);
