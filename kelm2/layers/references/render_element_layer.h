// One channel of the render as a layer, for building composites.
#pragma once

#include "kelm2/core/render/render_image_observer.h"
#include "kelm2/core/view/render_view_observer.h"
#include "kelm2/layers/corrections/tint_row.h"
#include "kelm2/layers/layer_bases.h"

namespace kelm {

/// It finds its channel again in every image, shown or not: by name, or else by alias unless the
/// channel is a light, since every light has the same alias. Its own name is that of the channel,
/// or says which channel is missing.
class LayerRef_RenderElement final : public LayerWithBlendBase,
                                     private RenderImageManagerObserver,
                                     private RenderViewObserver {
public:
    LayerRef_RenderElement(LayerManager& manager, const CharString& name);
    ~LayerRef_RenderElement() override;

    LayerKind getKind() const override { return LayerKind::Reference; }
    const char* getClassId() const override { return layer_class::kRenderElement; }
    int getIconId() const override { return kIconRenderElement; }
    std::unique_ptr<LayerColorCorrector> makeCorrector(const TUtils::TNRegionData& image) override;
    void onPropertyChanged(Property* property) override;

    /// It now counts as a render-element layer that the tree already has.
    void onLoadedUnderParent() override { setBlendMode(BlendMode::Add); }

    /// A channel's index in the shown image.
    void setElementIndex(int index) { element->setValue(index); }
    void setMultiplier(float multiplier) { tint.multiplier->setValue(multiplier); }
    void setColor(const TUtils::Color& color) { tint.color->setValue(color); }

private:
    static constexpr int kMissing = -1;

    void onSetupDone(bool sizeChanged, bool channelsChanged) override;
    void onShownImageChanged() override;

    void rebind();
    void followChoice();

    /// The chosen channel's index in `image`, which need not be the shown one.
    int findChannelIn(const TUtils::TNRegionData& image) const;

    // `image` is the shown one, or null.
    int findStoredChannel(const TUtils::TNRegionData* image) const;
    void storeIdentity(const TUtils::TNRegionData* image);
    void fillElementList(const TUtils::TNRegionData* image);
    void updateCaption();

    PropertyInt* element = nullptr;
    PropertyString* channelName = nullptr;
    PropertyInt* channelAlias = nullptr;
    PropertyInt* channelType = nullptr;
    TintRow tint;

    std::atomic<const TUtils::TNRegionData*> boundImage =
        nullptr; ///< May be gone: only compare it.
};

} // namespace kelm
