// An image file as a layer: a logo, a plate or a background.
#pragma once

#include "kelm2/core/cache/img_cache_manager.h"
#include "kelm2/layers/layer_bases.h"
#include "kelm2/layers/references/external_corrector.h"

namespace kelm {

/// The file comes through the image cache, and the old image stays until the new one has loaded.
class LayerRef_External final : public LayerWithBlendBase, private ImgCacheObserver {
public:
    LayerRef_External(LayerManager& manager, const CharString& name);
    ~LayerRef_External() override;

    LayerKind getKind() const override { return LayerKind::External; }
    const char* getClassId() const override { return layer_class::kExternal; }
    int getIconId() const override { return kIconExternalImage; }
    std::unique_ptr<LayerColorCorrector> makeCorrector(const TUtils::TNRegionData& image) override;
    void onPropertyChanged(Property* property) override;

private:
    void onLoadFinished(const ImgCacheRef& entry) override;

    PropertyString* path = nullptr;
    PropertyString* problem = nullptr; ///< Why the file shows nothing, or empty.
    ExternalPlacement placement;

    // Guarded by the value lock.
    ImgCacheRef current;
    ImgCacheRef pending;
};

} // namespace kelm
