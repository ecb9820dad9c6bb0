/*
 * Keeps one child as the source of the image and notes when the folder's result goes stale.
 * Notices about properties and about the tree come in through the observer methods, which keep the
 * type, the switches and the source pointer in step and end in `markResultChanged` if the result
 * is affected. That sets `sourceChanged` and asks the effect for another run. Until
 * `takeSourceChanged` clears the flag, `isImageSource` refuses the stored channel. The switches
 * and the type drive each other, so both property handlers run under a `ReentryGuard` that drops
 * the notices they cause themselves.
 */
#include "kelm2/layers/sources/source_folder.h"

#include "kelm2/core/core_members.h"
#include "kelm2/core/render/render_image_manager.h"
#include "kelm2/layers/effects/post_effect_layer_base.h"
#include "kelm2/layers/layer_manager.h"
#include "kelm2/layers/sources/read_channel_corrector.h"
#include "kelm2/layers/sources/sorvel_layer.h"
#include "kelm2/properties/reentry_guard.h"

namespace kelm {
namespace {

// Null and a layer of another class both give Rgb, so `setSource(nullptr)` also puts the type back
// to 0.
SourceType getTypeOf(const Layer* source)
{
    if (source && source->isOfClass(layer_class::kSorvel))
        return SourceType::Sorvel;
    if (source && source->isOfClass(layer_class::kComposite))
        return SourceType::Composite;
    return SourceType::Rgb;
}

} // namespace

SourceFolder::SourceFolder(LayerManager& manager, const CharString& name)
    : LayerFolder(manager, name)
{
    setPropertiesHidden(true);
    // Each label is paired with its own value, so the order shown is free: the second entry,
    // Sorvel, stores 2 and the third stores 1.
    typeProperty = addEnum({"src_type", "Source type", PROPERTY_INT_RADIO}, 0, &sourceType,
                           {
                               {static_cast<int>(SourceType::Rgb), "RGB"},
                               {static_cast<int>(SourceType::Sorvel), "Sorvel"},
                               {static_cast<int>(SourceType::Composite), "组合"},
                           });

    manager.getSourceEffectLink().linkFolder(*this);
    PropertyObserver::attach(manager);
    LayerObserver::attach(manager);
    RenderImageManagerObserver::attach(getMembers().renderImage);
}

SourceFolder::~SourceFolder()
{
    PropertyObserver::detach();
    LayerObserver::detach();
    RenderImageManagerObserver::detach();
    getLayerManager().getSourceEffectLink().unlinkFolder(*this);
}

int SourceFolder::getIconId() const
{
    // `source` is atomic and can change between two reads, so the test and the call use one copy.
    const Layer* const layer = source;
    return layer ? layer->getIconId() : kIconSourceRgb;
}

void SourceFolder::collectLayers(Table<Layer*>& layers)
{
    layers.append(this);
    if (getSourceType() != SourceType::Sorvel)
        return;

    if (Layer* sorvel = findLayerByClass(layer_class::kSorvel))
        sorvel->collectLayers(layers);
}

bool SourceFolder::isImageSource(const TUtils::TNRegionData& image) const
{
    // The address is compared first and `sourceImage` is never followed, since that image may no
    // longer exist.
    return &image == sourceImage && !sourceChanged && isColorChannel(image, sourceChannel) &&
           hasActiveEffects();
}

std::unique_ptr<LayerColorCorrector> SourceFolder::makeCorrector(const TUtils::TNRegionData& image)
{
    return ReadRECC::make(image, sourceChannel);
}

bool SourceFolder::hasActiveEffects() const
{
    // Without a source or layers above the folder, the effects can work on the render's RGB.
    if (!isEnabled() || (!getSource() && collectLayersAbove().count() == 0))
        return false;

    const auto hasResult = [this](const char* classId) {
        const Layer* const layer = getLayerManager().findLayerByClass(classId);
        return layer && static_cast<const LayerPostEffectBase*>(layer)->hasResult();
    };
    return hasResult(layer_class::kDenoiser) || hasResult(layer_class::kLensEffects);
}

Table<Layer*> SourceFolder::collectLayersAbove() const
{
    Table<Layer*> input;
    if (const Layer* const parent = getParent()) {
        // A higher index is higher in the tree. The kind is tested before the switch, so a
        // disabled post effect ends the walk too: with folder, A, B (off), post effect, C, the
        // result is A alone.
        for (int i = parent->indexOfChild(this) + 1; i < parent->getChildCount(); ++i) {
            Layer* const layer = parent->getChild(i);
            if (layer->getKind() == LayerKind::PostEffect)
                break;
            if (layer->isEnabled())
                input.append(layer);
        }
    }
    return input;
}

void SourceFolder::refreshSource()
{
    {
        // The children's switches and the folder's "expand" stand as they were loaded: only the
        // type is made to name the source.
        const ReentryGuard guard(this);
        // Cleared so that the loop stops at the first enabled child. `setSource` writes the type,
        // and without the guard that notice would reach `followSourceType`, which changes
        // switches.
        source = nullptr;
        for (int i = 0; i < getChildCount() && !getSource(); ++i) {
            if (getChild(i)->isEnabled())
                setSource(getChild(i));
        }
    }
    if (getSource())
        markResultChanged();

    // A file can name a type whose layer is switched off or missing.
    if (!getSource() && getSourceType() != SourceType::Rgb)
        setSource(nullptr);

    getLayerManager().getSourceEffectLink().linkFolder(*this);
    updateCaption();
}

// The exchange reads and clears in one step, so a change that arrives meanwhile sets the flag
// again and is not lost. The flag is cleared even when there is no effect to tell.
void SourceFolder::takeSourceChanged()
{
    SourceEffect* const effect = getLayerManager().getSourceEffectLink().getEffect();
    if (sourceChanged.exchange(false) && effect)
        effect->markChanged();
}

void SourceFolder::onPropertyChanged(Property* property)
{
    if (ReentryGuard::isSet(this))
        return;
    const ReentryGuard guard(this);

    // The folder can't stay switched off: it turns itself on again, and the guard swallows the
    // notice of that.
    if (property == getEnableProperty() && !isEnabled()) {
        setEnabled(true);
    } else if (!property || property == typeProperty) {
        if (property)
            followSourceType();
        markResultChanged();
    }
}

void SourceFolder::onPropertyChanged(PropertyOwner* owner, Property* property)
{
    auto* const layer = dynamic_cast<Layer*>(owner);
    if (!layer || dynamic_cast<SourceFolder*>(layer) || !feedsEffects(layer) ||
        ReentryGuard::isSet(this))
        return;
    const ReentryGuard guard(this);

    const bool isChildSwitch =
        layer->getParent() == this && property && property == layer->getEnableProperty();
    bool changesResult = isChildSwitch && followChildSwitch(*layer);

    // Tested after `followChildSwitch`, which may just have made this layer the source. A source
    // that was just switched off no longer matches and keeps the true from that call.
    if (layer == source) {
        const auto* const sorvel = dynamic_cast<const LayerRef_Sorvel*>(layer);
        changesResult = !sorvel || sorvel->isImageProperty(property);
    } else if (!changesResult) {
        changesResult = !layer->isBaseProperty(property);
    }

    if (changesResult)
        markResultChanged();
}

void SourceFolder::onDescendantRemoved(const Layer& layer)
{
    if (layer.contains(source))
        setSource(nullptr);
    markResultChanged();
}

// Runs while the layers are still in the tree, as `feedsEffects` goes by their position. Layers
// inside the folder are left to `onDescendantRemoved`.
void SourceFolder::beforeLayersDelete(const Table<Layer*>& layers)
{
    for (const Layer* layer : layers) {
        if (!contains(layer) && feedsEffects(layer)) {
            markResultChanged();
            return;
        }
    }
}

void SourceFolder::layerCreated(Layer* layer)
{
    if (layer != this && feedsEffects(layer))
        markResultChanged();
}

/// A layer may also have left the layers above the folder.
void SourceFolder::layerMoved(Layer* layer, Layer* oldParent, Layer*)
{
    // The old position isn't looked at, so any move out of the folder's parent counts, even from
    // above the post effects.
    if (layer != this && (oldParent == getParent() || feedsEffects(layer)))
        markResultChanged();
}

// Disabled layers count here, unlike in `collectLayersAbove`: when the notice of a switch-off
// arrives, the layer is already off, yet the result has changed.
bool SourceFolder::feedsEffects(const Layer* layer) const
{
    if (contains(layer))
        return true;

    const Layer* const parent = getParent();
    if (!parent)
        return false;
    for (int i = parent->indexOfChild(this) + 1; i < parent->getChildCount(); ++i) {
        const Layer* const sibling = parent->getChild(i);
        if (sibling->getKind() == LayerKind::PostEffect)
            return false;
        if (sibling->contains(layer))
            return true;
    }
    return false;
}

void SourceFolder::setSource(Layer* layer)
{
    // Stored before the type, because outside a guard the type's notice may run
    // `followSourceType`, which switches off whatever `source` still holds. For a removed layer it
    // must already be null.
    source = layer;
    setSourceType(getTypeOf(layer));
}

void SourceFolder::followSourceType()
{
    const SourceType type = getSourceType();
    // Off before on, so if the old and the new source are the same layer, it ends up on.
    if (Layer* previous = source)
        previous->setEnabled(false);

    Layer* next = nullptr;
    if (type == SourceType::Composite)
        next = findLayerByClass(layer_class::kComposite);
    else if (type == SourceType::Sorvel)
        next = findLayerByClass(layer_class::kSorvel);

    source = next;
    if (next)
        next->setEnabled(true);

    showSource(type == SourceType::Composite);
}

/// False when the switch of `child` has no bearing on the source.
bool SourceFolder::followChildSwitch(Layer& child)
{
    Layer* const previous = source;
    // With A as the source, switching B on turns A off and makes B the source; switching B off
    // changes nothing here; switching A off leaves no source, so the type becomes Rgb.
    const bool replacesAnother = previous && previous != &child;
    if (replacesAnother && !child.isEnabled())
        return false;

    if (replacesAnother) {
        previous->setEnabled(false);
        previous->setExpanded(false);
    }
    setSource(child.isEnabled() ? &child : nullptr);
    showSource(false);
    return true;
}

void SourceFolder::showSource(bool open)
{
    setExpanded(open);
    setExpandable(open);
    updateCaption();
    getLayerManager().notifyLayerNeedsUIUpdate(this);
}

void SourceFolder::updateCaption()
{
    const Layer* const layer = source;
    setName(CharString(translate("来源: ")) + (layer ? layer->getName() : translate("RGB")));
}

void SourceFolder::markResultChanged()
{
    // Set before the request, so that a run started at once already sees the change.
    sourceChanged = true;
    if (SourceEffect* effect = getLayerManager().getSourceEffectLink().getEffect())
        effect->requestUpdate();
}

} // namespace kelm
