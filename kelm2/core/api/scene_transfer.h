// How the light mix of the Sorvel layer is handed over to the host's scene.
#pragma once

#include "foundation/containers/table.h"
#include "foundation/error_chain.h"
#include "foundation/plugin_base.h"
#include "image/sorvel_mixer.h"

namespace kelm {

/// May be offered by the object given to `TovanKELM2Core::setHostPlugin`.
class SceneTransferInterface : public PluginInterface {
public:
    InterfaceID getInterfaceID() override { return kSceneTransferInterfaceID; }

    /// Called on the GUI thread, outside a render, while the frame buffer holds `image` for
    /// reading: a render that is to show the change must start after the call has returned. It
    /// must not wait for another thread that uses the core.
    ///
    /// Each of `lights` names a channel of `image`, and includes the all-lights multiplier and
    /// colour. `transferred` holds a 0 for each; the host writes another value for every light
    /// that it took, whose multiplier and colour the layer then resets. After an error the layer
    /// resets nothing.
    virtual TUtils::ErrorChain transferToScene(const TUtils::TNRegionData& image,
                                               const TUtils::Table<SorvelElement>& lights,
                                               TUtils::Table<std::int32_t>& transferred) = 0;
};

} // namespace kelm
