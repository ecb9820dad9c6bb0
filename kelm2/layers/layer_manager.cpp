#include "kelm2/layers/layer_manager.h"

#include "foundation/localization/localization_manager.h"
#include "kelm2/core/api/post_effects.h"
#include "kelm2/core/core_members.h"
#include "kelm2/layers/display/display_correction_layer.h"
#include "kelm2/layers/effects/denoiser_layer.h"
#include "kelm2/layers/effects/lens_effects_layer.h"
#include "kelm2/layers/layer_bases.h"
#include "kelm2/layers/sources/source_folder.h"

#include <algorithm>

namespace kelm {

LayerManager::LayerManager(CoreMembers& members)
    : PropertyOwnerManager(members.localization),
      members(members),
      registry(makeLayerRegistry(members.localization))
{}

LayerManager::~LayerManager()
{
    hookRelay.disconnect();
    deleteLayer(root.get(), true);
    discardPendingTree();
}

Layer* LayerManager::findLayerByClass(std::string_view classId, Layer* start) const
{
    Layer* const top = start ? start : root.get();
    return top ? top->findLayerByClass(classId) : nullptr;
}

const LayerClassEntry* LayerManager::findClass(std::string_view classId) const
{
    const auto found = std::ranges::find(registry, classId, &LayerClassEntry::classId);
    return found == registry.end() ? nullptr : &*found;
}

std::unique_ptr<Layer> LayerManager::createLayerInstance(std::string_view classId,
                                                         const CharString& name)
{
    if (classId == layer_class::kRoot)
        return std::make_unique<LayerRoot>(*this);

    const LayerClassEntry* const entry = findClass(classId);
    return entry ? entry->factory(*this, name) : nullptr;
}

void LayerManager::ensureDefaultLayers()
{
    const auto guard = lockTree();
    ErrorChain dropped;

    Layer* displayCorrection = findLayer<LayerDC_Builtin>();
    if (!displayCorrection) {
        displayCorrection = createLayer(layer_class::kDisplayCorrection, {}, dropped);
        if (!displayCorrection)
            return;
        setDisplayProfile(DisplayProfile::Srgb);
    }
    displayCorrection->setExpanded(true);

    if (!findLayer<SourceFolder>())
        addSourceFolder(*displayCorrection);
    findLayer<SourceFolder>()->refreshSource();

    for (const char* classId : {layer_class::kDenoiser, layer_class::kLensEffects}) {
        if (!findLayerByClass(classId))
            createLayer(classId, {displayCorrection}, dropped);
    }
}

void LayerManager::addSourceFolder(Layer& displayCorrection)
{
    const auto make = [this](const char* classId) {
        return createLayerInstance(classId, findClass(classId)->name);
    };

    Layer& folder = displayCorrection.insertChildAt(make(layer_class::kSourceFolder), 0);
    folder.setEnabled(true);

    // A file can bring a Sorvel layer that holds the display correction, and so this folder.
    Layer* const sorvel = findLayerByClass(layer_class::kSorvel);
    if (sorvel && !sorvel->contains(&folder))
        folder.appendChild(*sorvel);
    else
        folder.appendChild(make(layer_class::kSorvel));
    folder.lastChild()->setEnabled(false);

    folder.appendChild(make(layer_class::kComposite)).setEnabled(false);

    // Last, because switching a child off closes the folder and takes its expander away.
    folder.setExpandable(true);
    folder.setExpanded(true);
}

void LayerManager::setDisplayProfile(DisplayProfile profile)
{
    const auto guard = lockTree();

    // Choosing OCIO once more would reset its three selections.
    LayerDC_Builtin* const layer = findLayer<LayerDC_Builtin>();
    if (layer && layer->getProfile() != profile)
        layer->setProfile(profile);
}

bool LayerManager::isPostEffectActive(TUtils::PostEffectParams& settings)
{
    const auto guard = lockTree();

    LayerPostEffectBase* layer = nullptr;
    if (settings.getEffectId() == TUtils::kPostEffectDenoiser)
        layer = findLayer<LayerPE_Denoiser>();
    else if (settings.getEffectId() == TUtils::kPostEffectLensEffects)
        layer = findLayer<LayerPE_LensFX>();
    return layer && layer->fillHostSettings(settings);
}

std::unique_ptr<LayerTreeColCorr>
LayerManager::createTreeCorrector(const TUtils::TNRegionData& image, CorrectorScope scope,
                                  BeforeApplyLayerCallback* callback)
{
    const auto guard = lockTree();
    return root ? std::make_unique<LayerTreeColCorr>(image, *root, scope, callback) : nullptr;
}

std::unique_ptr<LayerTreeColCorr>
LayerManager::createCorrectorForLayers(const TUtils::TNRegionData& image,
                                       const Table<Layer*>& layers)
{
    const auto guard = lockTree();
    return root ? std::make_unique<LayerTreeColCorr>(image, layers) : nullptr;
}

void LayerManager::notifyPropChanged(PropertyOwner* owner, Property* property)
{
    PropertyOwnerManager::notifyPropChanged(owner, property);

    const auto* const layer = dynamic_cast<const LayerDC_Builtin*>(owner);
    if (layer && (!property || property == layer->getProfileProperty()))
        notify(&LayerObserver::displayProfileChanged, layer->getProfile());
}

void LayerManager::notifyLayerDestroyed(Layer* layer) const
{
    notify(&LayerObserver::layerDestroyed, layer);
}

void LayerManager::notifyLayerNeedsUIUpdate(Layer* layer) const
{
    notify(&LayerObserver::layerNeedsUIUpdate, layer);
}

void LayerManager::notifyLayerCommandFailed(Layer* layer, const char* caption,
                                            const ErrorChain& error) const
{
    notify(&LayerObserver::layerCommandFailed, layer, caption, error);
}

} // namespace kelm
