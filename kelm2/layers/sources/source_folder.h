// The folder at the bottom of the tree, which decides what image the layers above start from.
#pragma once

#include "kelm2/core/render/render_image_observer.h"
#include "kelm2/layers/layer_bases.h"
#include "kelm2/layers/layer_observer.h"
#include "kelm2/properties/property_observer.h"

#include <atomic>

namespace kelm {

/// The values of the source folder's "src_type" property; they reach layer files.
enum class SourceType : int { Rgb = 0, Composite = 1, Sorvel = 2 };

/// Its children are the candidates, and the one that is enabled is the source; with none it is the
/// render's RGB channel. The folder keeps its type, its caption and the children's switches in
/// step.
///
/// The host's post effects need the source image before the tree runs. While one of them is active,
/// the source effect computes that image, with the layers above the folder that come before the
/// post effects, into a channel, and the folder only reads it back.
class SourceFolder final : public LayerFolder,
                           private PropertyObserver,
                           private LayerObserver,
                           private RenderImageManagerObserver {
public:
    static constexpr const char* kClassId = layer_class::kSourceFolder;

    SourceFolder(LayerManager& manager, const CharString& name);
    ~SourceFolder() override;

    const char* getClassId() const override { return kClassId; }
    int getIconId() const override;
    bool hasBlending() const override { return false; }
    void collectLayers(Table<Layer*>& layers) override;
    bool isImageSource(const TUtils::TNRegionData& image) const override;
    std::unique_ptr<LayerColorCorrector> makeCorrector(const TUtils::TNRegionData& image) override;

    /// Takes the first enabled child for the source, and becomes the source effect's folder.
    void refreshSource();

    /// Null for the RGB channel.
    Layer* getSource() const { return source; }

    SourceType getSourceType() const { return static_cast<SourceType>(sourceType.load()); }
    void setSourceType(SourceType type) { typeProperty->setValue(static_cast<int>(type)); }
    bool isCompositeSource() const { return getSourceType() == SourceType::Composite; }

    /// Whether anything has happened since `takeSourceChanged` that can alter the folder's result.
    bool isSourceChanged() const { return sourceChanged; }

    /// Clears that flag, and tells the source effect when it was set.
    void takeSourceChanged();

    /// Whether a post effect works on the folder's result. Needs the layer manager's lock.
    bool hasActiveEffects() const;

    /// The enabled layers above the folder that come before the post effects: the post effects'
    /// input holds them with the folder's result. Needs the layer manager's lock.
    Table<Layer*> collectLayersAbove() const;

    /// The channel into which the source effect wrote the result, or -1, and the image that has
    /// it. Only that image, and only until the result changes, reads the channel back: another
    /// image, such as one compared with it, and a changed result are computed from the layers.
    void setSourceChannel(int index, const TUtils::TNRegionData* image)
    {
        sourceImage = image;
        sourceChannel = index;
    }

private:
    void onPropertyChanged(Property* property) override;
    void onPropertyChanged(PropertyOwner* owner, Property* property) override;
    void onRenderFinished() override { sourceChanged = true; }
    void onDescendantRemoved(const Layer& layer) override;
    void beforeLayersDelete(const Table<Layer*>& layers) override;
    void layerCreated(Layer* layer) override;
    void layerMoved(Layer* layer, Layer* oldParent, Layer*) override;

    /// Whether `layer` is this folder, in it, or in the layers above it that come before the post
    /// effects: those that the post effects' input holds.
    bool feedsEffects(const Layer* layer) const;

    void setSource(Layer* layer);
    void followSourceType();
    bool followChildSwitch(Layer& child);
    void showSource(bool open);
    void updateCaption();
    void markResultChanged();

    std::atomic<Layer*> source = nullptr;
    std::atomic<int> sourceChannel = -1;
    std::atomic<const TUtils::TNRegionData*> sourceImage =
        nullptr; ///< May be gone: only compare it.
    std::atomic<bool> sourceChanged = false;

    std::atomic<int> sourceType = 0;
    PropertyInt* typeProperty = nullptr;
};

} // namespace kelm
