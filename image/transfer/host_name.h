// The name of the machine that rendered a bucket, and the stamp that shows it.
#pragma once

#include "image/color.h"
#include "image/region_data.h"

#include <string_view>

namespace TUtils {

/// This machine's name without its domain, cut to fit; empty when it has none.
HostName getComputerName();

/// A dark, saturated colour that differs from machine to machine.
Color hostNameColor(std::string_view name);

/// Fills a channel of three floats with the colour of `name`, and writes the name on it in white
/// where the channel's callback wants it. Other channels are left alone.
void stampHostName(TNRegionData& image, int channelIndex, const char* name);

} // namespace TUtils
