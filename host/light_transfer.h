// The host's plug-in object: it takes the Sorvel layer's light mix into the scene.
#pragma once

#include "host/render/scene.h"
#include "kelm2/core/api/scene_transfer.h"

namespace host {

class LightTransfer final : public PluginBase, private kelm::SceneTransferInterface {
public:
    explicit LightTransfer(Scene& scene) : scene(scene) {}

    PluginInterface* getInterface(InterfaceID id) override;

private:
    PluginBase* getPlugin() override { return this; }

    TUtils::ErrorChain transferToScene(const TUtils::TNRegionData& image,
                                       const TUtils::Table<kelm::SorvelElement>& lights,
                                       TUtils::Table<std::int32_t>& transferred) override;

    Scene& scene;
};

} // namespace host
