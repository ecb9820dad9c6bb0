// The layer that rebuilds the image as a mix of the render's per-light channels.
#pragma once

#include "image/sorvel_mixer.h"
#include "kelm2/core/render/render_image_observer.h"
#include "kelm2/core/view/render_view_observer.h"
#include "kelm2/layers/layer.h"

#include <atomic>
#include <vector>

namespace kelm {

/// The properties of one light, or of all lights together.
struct SorvelLightProps {
    CharString name;
    PropertyBool* on = nullptr;
    PropertyFloat* multiplier = nullptr;
    PropertyColor* color = nullptr;
    int channelIndex = -1;

    SorvelElement getElement() const;
    void resetMultiplierAndColor() const;
};

/// Has a group of properties for each light of the shown image. When the lights are others, every
/// property is replaced, on the thread that changed the image and under the layer manager's lock.
/// So whoever uses a property of this layer holds that lock meanwhile.
class LayerRef_Sorvel final : public Layer,
                              private RenderImageManagerObserver,
                              private RenderViewObserver {
public:
    static constexpr const char* kClassId = layer_class::kSorvel;

    LayerRef_Sorvel(LayerManager& manager, const CharString& name);
    ~LayerRef_Sorvel() override;

    LayerKind getKind() const override { return LayerKind::Reference; }
    const char* getClassId() const override { return kClassId; }
    int getIconId() const override { return kIconSorvel; }
    bool isSingleInstance() const override { return true; }
    bool hasOwnTreeRow() const override { return false; }
    bool isBaseProperty(const Property* property) const override;
    void removeAllProperties() override;

    /// Takes the lights of the shown image, with their default settings.
    void createProperties() override;

    /// Null for any image but the one that the lights came from.
    std::unique_ptr<LayerColorCorrector> makeCorrector(const TUtils::TNRegionData& image) override;

    /// Whether a change of `property`, which may be null, changes the mix.
    bool isImageProperty(const Property* property) const;

    /// The lights in channel order, with the all-lights multiplier and colour folded in.
    Table<SorvelElement> getEffectiveElements() const;

    /// Rebuilds the mix as layers of the composite folder, and makes that folder the source.
    ErrorChain convertToComposite();

    /// A failed save leaves the old file. Loading skips the lights that either side lacks.
    ErrorChain savePreset(TextRef path) const;
    ErrorChain loadPreset(TextRef path);

private:
    void onPropertyChanged(Property* property) override;
    void onSetupDone(bool sizeChanged, bool channelsChanged) override;
    void onShownImageChanged() override;
    void onRenderingChanged(bool rendering, bool interactive) override;

    void addCommands();
    void addLightGroup(SorvelLightProps& light, bool forAllLights);
    bool matchesImage(const TUtils::TNRegionData* image) const;
    void switchAllLights();
    void transferToScene();

    // Guarded by the layer manager's lock.
    const TUtils::TNRegionData* sourceImage = nullptr; ///< May be gone: only compare it.
    int sorvelChannel = -1;
    std::vector<SorvelLightProps> lights;
    SorvelLightProps allLights;

    // Null without lights.
    std::atomic<PropertyInt*> resetProperty = nullptr;
    std::atomic<PropertyString*> saveProperty = nullptr;
    std::atomic<PropertyString*> loadProperty = nullptr;
    std::atomic<PropertyInt*> transferProperty = nullptr;
    std::atomic<PropertyInt*> convertProperty = nullptr;
};

} // namespace kelm
