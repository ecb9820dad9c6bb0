// The layer manager's rules for creating, deleting and moving layers.
#include "kelm2/layers/layer_manager.h"

#include "kelm2/core/core_members.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/layers/layer_bases.h"
#include "kelm2/layers/sources/source_folder.h"

#include <algorithm>

namespace kelm {
namespace {

using enum LayerKind;

constexpr int kErrorNoClass = 9;
constexpr int kErrorCannotMove = 1;

ErrorChain refuse(const char* reason, int code = 0)
{
    return makeError("", code, "%s", reason);
}

/// Such a layer changes the image below it, and may stand anywhere.
bool isCorrection(LayerKind kind)
{
    return kind == ColorCorrection || kind == External;
}

/// Where a layer goes. Without a parent there is no such place, and there may be a reason.
struct Place {
    Layer* parent = nullptr;
    int index = 0;
    ErrorChain error = {};
};

Place lastChildOf(Layer* parent)
{
    return {parent, parent ? parent->getChildCount() : 0};
}

Place rightAfter(const Layer& sibling, const char* reasonWithoutParent)
{
    Layer* const parent = sibling.getParent();
    if (!parent)
        return {.error = refuse(reasonWithoutParent)};
    return {parent, parent->indexOfChild(&sibling) + 1};
}

Place findPlaceAt(Layer& selected, LayerKind newKind, const Layer& root)
{
    constexpr const char* kNoParent = "Selected layer has no parent ! Internal error !";
    constexpr const char* kNoGrandparent =
        "The parent of the selected layer has not parent ! Internal error !";

    if (selected.isOfClass(layer_class::kSourceFolder)) {
        Layer* const composite = selected.findLayerByClass(layer_class::kComposite);
        return composite ? lastChildOf(composite)
                         : Place{.error = refuse("Composite layer missing.")};
    }

    switch (selected.getKind()) {
    case DisplayCorrection:
    case Folder:
        return lastChildOf(&selected);
    case ColorCorrection:
    case External: {
        // Only colour corrections join the stack inside a layer that supplies an image.
        const Layer* const parent = selected.getParent();
        if (!parent || (parent->getKind() != PostEffect && parent->getKind() != Reference))
            return rightAfter(selected, kNoParent);
        if (!parent->getParent())
            return {.error = refuse(kNoGrandparent)};
        return rightAfter(newKind == ColorCorrection ? selected : *parent, kNoParent);
    }
    case PostEffect:
        return isCorrection(newKind) ? lastChildOf(root.lastChild()) : Place{};
    case Reference:
        return isCorrection(newKind) ? lastChildOf(&selected) : rightAfter(selected, kNoParent);
    case Root:
        break;
    }
    return {};
}

Place findPlace(const LayerClassEntry& entry, const Table<Layer*>& selection, Layer& root)
{
    if (entry.kind == Root)
        return {.error = makeError("", 0, "Layer class '%s' has invalid type 'Root' !",
                                   entry.name.ptr())};
    if (entry.kind == DisplayCorrection)
        return lastChildOf(&root);
    if (selection.empty() && !root.lastChild())
        return {.error = refuse("You must create a Display Correction first !")};
    if (selection.empty())
        return lastChildOf(root.lastChild());

    for (Layer* selected : selection) {
        Place place = selected ? findPlaceAt(*selected, entry.kind, root) : Place{};
        if (place.parent || place.error)
            return place;
    }
    return {};
}

Place findDropPlace(Layer& target, DropPosition position)
{
    if (target.isOfClass(layer_class::kSourceFolder)) {
        Layer* const composite = target.findLayerByClass(layer_class::kComposite);
        return composite ? lastChildOf(composite)
                         : Place{.error = refuse("Composite layer missing.")};
    }
    if (position == DropPosition::Onto || target.getKind() == DisplayCorrection)
        return lastChildOf(&target);

    Layer* const parent = target.getParent();
    if (!parent)
        return {.error = refuse("Missing destination parent!", kErrorCannotMove)};
    return {parent, parent->indexOfChild(&target) + (position == DropPosition::Above ? 1 : 0)};
}

} // namespace

void LayerManager::ensureRoot()
{
    const auto guard = lockTree();
    if (root)
        return;

    root = std::make_unique<LayerRoot>(*this);
    notify(&LayerObserver::layerCreated, root.get());
}

Layer* LayerManager::createLayer(TextRef classId, const Table<Layer*>& selection, ErrorChain& error)
{
    const auto fail = [&error](ErrorChain reason) {
        error = std::move(reason);
        return nullptr;
    };

    if (classId.empty())
        return fail(refuse("Layer class not specified !", kErrorNoClass));

    ensureRoot();

    const LayerClassEntry* const entry = findClass(classId.view());
    if (!entry)
        return fail(makeError("", 0, "Layer class '%s' does not exist !", classId.ptr()));

    // Outside the lock: a constructor may look at the shown image, whose lock comes first.
    std::unique_ptr<Layer> instance = createLayerInstance(classId.view(), entry->name);
    if (!instance)
        return fail(
            makeError("", 0, "Cannot create layer instance of class '%s' !", entry->name.ptr()));

    auto guard = lockTree();
    if (instance->isSingleInstance() && findLayerByClass(classId.view()))
        return fail(makeError("", 0, "Layer of type '%s' already exists !", classId.ptr()));

    const Place place = findPlace(*entry, selection, *root);
    if (!place.parent)
        return fail(place.error);

    Layer* const layer = &place.parent->insertChildAt(std::move(instance), place.index);
    guard.unlock();

    error.clear();
    notify(&LayerObserver::layerCreated, layer);
    return layer;
}

Table<CreatableClass> LayerManager::getCreatableClasses(const Table<Layer*>& selection) const
{
    const RenderView& view = members.renderView;
    bool allowCorrections =
        selection.count() <= 1 && view.getShownChannel() == view.getRGBChannel();
    bool allowSources = false;

    const Layer* const selected = selection.count() == 1 ? selection[0] : nullptr;
    const SourceFolder* const sourceFolder = findLayer<SourceFolder>();
    if (selected && sourceFolder && selected->getKind() != DisplayCorrection &&
        selected->getKind() != PostEffect) {
        if (selected == sourceFolder && !sourceFolder->isCompositeSource())
            allowCorrections = false;
        allowSources = allowCorrections && sourceFolder->contains(selected);
    }

    Table<CreatableClass> classes;
    for (const LayerClassEntry& entry : registry) {
        if (entry.creatable && entry.kind != PostEffect && entry.kind != DisplayCorrection)
            classes.append({&entry, isCorrection(entry.kind) ? allowCorrections : allowSources});
    }
    return classes;
}

bool LayerManager::isLayerDeletable(const Layer* layer) const
{
    if (!layer)
        return false;

    for (const char* permanent : {layer_class::kDisplayCorrection, layer_class::kSourceFolder,
                                  layer_class::kDenoiser, layer_class::kLensEffects}) {
        if (layer->isOfClass(permanent))
            return false;
    }
    return !layer->getParent() || layer->getParent() != findLayer<SourceFolder>();
}

void LayerManager::destroyLayer(Layer* layer)
{
    if (layer == root.get())
        root.reset();
    else if (layer && layer->getParent())
        layer->getParent()->removeChild(layer).reset();
}

void LayerManager::deleteLayer(Layer* layer, bool force)
{
    const auto guard = lockTree();
    if (!force && !isLayerDeletable(layer))
        return;

    notify(&LayerObserver::beforeLayersDelete, Table<Layer*>{layer});
    destroyLayer(layer);
    notify(&LayerObserver::afterLayersDelete);
}

void LayerManager::deleteLayers(const Table<Layer*>& selection, bool force)
{
    Table<Layer*> doomed;
    for (Layer* layer : selection) {
        if (layer && (force || isLayerDeletable(layer)) && !doomed.contains(layer))
            doomed.append(layer);
    }

    Table<Layer*> topmost = doomed;
    topmost.removeIf([&](const Layer* layer) {
        return std::ranges::any_of(
            doomed, [&](const Layer* other) { return other->contains(layer->getParent()); });
    });

    notify(&LayerObserver::beforeLayersDelete, topmost);
    {
        const auto guard = lockTree();
        for (Layer* layer : topmost)
            destroyLayer(layer);
    }
    notify(&LayerObserver::afterLayersDelete);
}

bool LayerManager::isLayerDraggable(const Layer* layer) const
{
    return layer && layer->getKind() != PostEffect && layer->getKind() != DisplayCorrection &&
           !layer->isOfClass(layer_class::kSourceFolder);
}

bool LayerManager::acceptsDrops(const Layer* layer) const
{
    return layer && layer->getKind() != ColorCorrection && layer->getKind() != PostEffect;
}

bool LayerManager::canMoveLayer(const Layer* layer, const Layer* target,
                                DropPosition position) const
{
    if (!layer || !target || layer->contains(target))
        return false;

    const bool onto = position == DropPosition::Onto;
    const bool above = position == DropPosition::Above;
    const auto* const targetFolder = dynamic_cast<const SourceFolder*>(target);

    // Nothing comes between the source and the post effects, nor after the display correction.
    if (target->isOfClass(layer_class::kDenoiser))
        return false;
    if (target->isOfClass(layer_class::kLensEffects))
        return above;
    if (above && (targetFolder || target->getKind() == DisplayCorrection))
        return false;
    if (onto && targetFolder)
        return targetFolder->isCompositeSource();
    if (target->getKind() == External)
        return !onto;

    // References and folders belong inside the source folder, but not inside a reference.
    if (layer->getKind() != Reference && layer->getKind() != Folder)
        return true;
    if (onto && target->getKind() == Reference)
        return false;

    const SourceFolder* const sourceFolder = findLayer<SourceFolder>();
    return !sourceFolder || sourceFolder->contains(target);
}

ErrorChain LayerManager::moveLayer(Layer* layer, Layer* target, DropPosition position)
{
    constexpr const char* kUnsupported = "Unsupported reordering!";

    const auto guard = lockTree();
    if (!canMoveLayer(layer, target, position))
        return refuse(kUnsupported, kErrorCannotMove);

    const Place place = findDropPlace(*target, position);
    if (!place.parent)
        return place.error;

    // A drop on the source folder goes on to the composite folder, which may be the dragged layer.
    if (layer->contains(place.parent))
        return refuse(kUnsupported, kErrorCannotMove);

    Layer* const oldParent = layer->getParent();
    place.parent->insertChildAt(*layer, place.index);
    notify(&LayerObserver::layerMoved, layer, oldParent, place.parent);
    return {};
}

void LayerManager::reparentLayer(Layer& layer, Layer& newParent, bool notifyObservers)
{
    const auto guard = lockTree();
    Layer* const oldParent = layer.getParent();
    if (oldParent == &newParent || layer.contains(&newParent))
        return;

    newParent.appendChild(layer);
    if (notifyObservers)
        notify(&LayerObserver::layerMoved, &layer, oldParent, &newParent);
}

} // namespace kelm
