/*
 * Multiplies the light mix of an image into the scene's lights, matching them by channel name, and
 * marks those it took.
 */
#include "host/light_transfer.h"

#include "image/region_data.h"

#include <algorithm>

namespace host {

PluginInterface* LightTransfer::getInterface(InterfaceID id)
{
    return id == getInterfaceID() ? static_cast<SceneTransferInterface*>(this) : nullptr;
}

TUtils::ErrorChain LightTransfer::transferToScene(const TUtils::TNRegionData& image,
                                                  const TUtils::Table<kelm::SorvelElement>& lights,
                                                  TUtils::Table<std::int32_t>& transferred)
{
    // A loaded image may have lights that this scene lacks; those are not taken.
    for (int i = 0; i < lights.count(); ++i) {
        const kelm::SorvelElement& light = lights[i];
        const TUtils::Channel* channel = image.getChannel(light.channelIndex);
        // A missing channel is treated like an unknown name.
        const auto* known =
            channel ? std::ranges::find(kLightNames, channel->name) : kLightNames.end();
        if (known == kLightNames.end())
            continue;

        // A light that is off counts as zero, which turns the scene's light black.
        const float multiplier = light.on ? light.multiplier : 0;
        // Names and multipliers share one order. The mix scales what the scene has: 2 with a white
        // light at 0.5 becomes 1.
        scene.lightMultipliers[known - kLightNames.begin()] *= light.color * multiplier;
        transferred[i] = 1;
    }
    return {};
}

} // namespace host
