// How a render channel adds to the information that the render's output files hold.
#pragma once

#include "foundation/plugin_base.h"
#include "foundation/text/string_builder.h"

namespace TUtils {

constexpr InterfaceID kChannelAttributesInterfaceID = 137842069590;

/// May be offered by the callback of any channel. It is asked each time an output file is opened.
class ChannelAttributesInterface : public PluginInterface {
public:
    InterfaceID getInterfaceID() override { return kChannelAttributesInterfaceID; }

    /// `text` holds `OutputSettings::extraAttributes` and the items of the earlier channels. Append
    /// `name=value` items, with the ";" that separates them from what is there.
    virtual void appendAttributes(StringBuilder& text) = 0;
};

} // namespace TUtils
