// The layer that rebuilds the image as a mix of the render's per-light channels.
#pragma once

#include "image/sorvel_mixer.h"
#include "kelm2/core/render/render_image_observer.h"
#include "kelm2/core/view/render_view_observer.h"
#include "kelm2/layers/layer.h"

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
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

/// The user's settings of each light by its name; a record's channel index is not used.
using SorvelMix = std::map<std::string, SorvelElement, std::less<>>;

/// The name of the light whose saved setting `key` is; none for any other key.
std::optional<std::string_view> findLightOfKey(std::string_view key);

/// Has a group of properties for each light of the shown image. When the lights are others, every
/// property is replaced, on the thread that changed the image and under the layer manager's lock.
/// So whoever uses a property of this layer holds that lock meanwhile.
///
/// The mix itself outlives the properties: each light's properties write its record of the mix,
/// which a light of that name finds again in any image, and which is saved and loaded whether or
/// not the shown image has that light.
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

    /// Takes the lights of the shown image, with the mix's settings for their names.
    void createProperties() override;

    /// Switched off only for want of lights, while no other source was chosen, it is saved as on:
    /// the lights come back.
    bool isEnabledAsSaved() const override;

    /// The mix of any image that has lights, by their names; null without lights.
    std::unique_ptr<LayerColorCorrector> makeCorrector(const TUtils::TNRegionData& image) override;

    /// Also the settings of the lights that the shown image lacks.
    void toJSON(JsonValue& out, JsonAllocator& allocator,
                const PropertySaveFilter* filter = nullptr) const override;
    void fromJSON(const JsonValue& value) override;

    /// Whether a change of `property`, which may be null, changes the mix.
    bool isImageProperty(const Property* property) const;

    /// The lights in channel order, with the all-lights multiplier and colour folded in.
    Table<SorvelElement> getEffectiveElements() const;

    /// Rebuilds the mix as layers of the composite folder, and makes that folder the source.
    ErrorChain convertToComposite();

    /// A failed save leaves the old file. Loading refuses a preset that has none of the shown
    /// lights; one that has lights besides is loaded, and `missing` names those lights.
    ErrorChain savePreset(TextRef path) const;
    ErrorChain loadPreset(TextRef path, std::vector<std::string>* missing = nullptr);

private:
    void onPropertyChanged(Property* property) override;
    void onSetupDone(bool sizeChanged, bool channelsChanged) override;
    void onShownImageChanged() override;
    void onRenderingChanged(bool rendering, bool interactive) override;

    void addCommands();
    void addLightGroup(SorvelLightProps& light, SorvelElement& setting, bool forAllLights);
    bool matchesImage(const TUtils::TNRegionData* image) const;
    void followShownImage();
    void followLights(bool hasLights);
    bool isRgbTheSource() const;
    void switchAllLights();
    void resetMix();
    void transferToScene();

    /// The records of `found` with their channel indices, the all-lights settings folded in.
    Table<SorvelElement> mixLights(const std::vector<SorvelLightProps>& found) const;

    // Guarded by the layer manager's lock; the records' values also by the value lock.
    std::vector<SorvelLightProps> lights;
    SorvelLightProps allLights;
    SorvelMix mix;
    SorvelElement allLightsSetting;
    bool offWithoutLights = false;

    // Null without lights.
    std::atomic<PropertyInt*> resetProperty = nullptr;
    std::atomic<PropertyString*> saveProperty = nullptr;
    std::atomic<PropertyString*> loadProperty = nullptr;
    std::atomic<PropertyInt*> transferProperty = nullptr;
    std::atomic<PropertyInt*> convertProperty = nullptr;
};

} // namespace kelm
