// Owns the layer tree: creates, moves, deletes, saves and loads layers, and compiles correctors.
#pragma once

#include "foundation/json/json_fwd.h"
#include "foundation/observed.h"
#include "foundation/vocabulary.h"
#include "kelm2/layers/layer.h"
#include "kelm2/layers/layer_hook_relay.h"
#include "kelm2/layers/layer_observer.h"
#include "kelm2/layers/layer_registry.h"
#include "kelm2/layers/sources/source_effect_link.h"
#include "kelm2/layers/tree_corrector.h"
#include "kelm2/properties/property_owner_manager.h"

#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

class PStream;

namespace TUtils {
class PostEffectParams;
}

namespace kelm {

struct CoreMembers;

/// Where a dragged layer is dropped, as the layers panel shows it: the last child is the top row.
enum class DropPosition : int { Onto = 0, Above = 1, Below = 2 };

/// An entry of the create-layer menu.
struct CreatableClass {
    const LayerClassEntry* entry;
    bool enabled;
};

/// One re-entrant lock guards the tree. Every operation that changes, saves or compiles the tree
/// takes it. The `const` queries do not: their caller holds `lockTree`, or is the one thread that
/// edits the tree.
///
/// Most errors have the code 0, so test the chain.
class LayerManager final : public PropertyOwnerManager, public Observed<LayerObserver> {
public:
    using Observed<LayerObserver>::addObserver;
    using Observed<LayerObserver>::notify;
    using Observed<LayerObserver>::removeObserver;
    using PropertyOwnerManager::addObserver;
    using PropertyOwnerManager::removeObserver;

    /// Starts without a tree. Layers reach every other manager, so make none before all exist.
    explicit LayerManager(CoreMembers& members);
    ~LayerManager() override;

    CoreMembers& getMembers() const { return members; }
    SourceEffectLink& getSourceEffectLink() { return sourceEffectLink; }
    LayerHookRelay& getHookRelay() { return hookRelay; }

    [[nodiscard]] std::unique_lock<std::recursive_mutex> lockTree() const
    {
        return std::unique_lock(treeLock);
    }

    // Queries

    /// Null until the first layer is created.
    Layer* getRoot() const { return root.get(); }

    /// The first layer of that class, depth first from `start` or else from the root; or null.
    Layer* findLayerByClass(std::string_view classId, Layer* start = nullptr) const;

    /// The first layer of a class that declares its `kClassId`, or null.
    template <class Class>
    Class* findLayer() const
    {
        return static_cast<Class*>(findLayerByClass(Class::kClassId));
    }

    bool isLayerDeletable(const Layer* layer) const;
    bool isLayerDraggable(const Layer* layer) const;
    bool acceptsDrops(const Layer* layer) const;
    bool canMoveLayer(const Layer* layer, const Layer* target, DropPosition position) const;

    /// The create-layer menu, with those entries enabled that fit at `selection`.
    Table<CreatableClass> getCreatableClasses(const Table<Layer*>& selection) const;

    // Editing

    /// A layer outside the tree, or null for an unknown class. Tells no layer observer.
    std::unique_ptr<Layer> createLayerInstance(std::string_view classId, const CharString& name);

    /// Places a new layer in or beside the first selected layer that takes it. Null when that
    /// fails; `error` stays empty when the selection merely has no place for it.
    Layer* createLayer(TextRef classId, const Table<Layer*>& selection, ErrorChain& error);

    /// Deletes `layer` with its subtree. `force` overrides `isLayerDeletable`.
    void deleteLayer(Layer* layer, bool force);
    void deleteLayers(const Table<Layer*>& selection, bool force);

    ErrorChain moveLayer(Layer* layer, Layer* target, DropPosition position);

    /// Makes `layer` the last child of `newParent`, unless it is a child of it already.
    void reparentLayer(Layer& layer, Layer& newParent, bool notifyObservers);

    /// Adds what is missing of the display correction, the source folder, the denoiser and the lens
    /// effects.
    void ensureDefaultLayers();

    /// Sets the "profile" of the display correction, when there is one and it has another.
    void setDisplayProfile(DisplayProfile profile);

    /// Lets the layer of the effect that `settings` belongs to fill them, and answers whether the
    /// host should run that effect.
    bool isPostEffectActive(TUtils::PostEffectParams& settings);

    // Correctors. Each is null when there is no tree; `image` and `callback` must outlive it.

    std::unique_ptr<LayerTreeColCorr>
    createTreeCorrector(const TUtils::TNRegionData& image, CorrectorScope scope,
                        BeforeApplyLayerCallback* callback = nullptr);

    /// Exactly these layers, in their order, and no display correction.
    std::unique_ptr<LayerTreeColCorr> createCorrectorForLayers(const TUtils::TNRegionData& image,
                                                               const Table<Layer*>& layers);

    // Saving and loading. A load replaces the whole tree, completes its default layers and sends
    // `layerTreeReloaded`; layers of unknown classes drop out. A failed load keeps the tree.

    /// Makes `out` the object that layer files, scene settings and history images all hold.
    void treeToJson(JsonValue& out, JsonAllocator& allocator) const;

    void writeSceneSettings(JsonValue& out, JsonAllocator& allocator) const;

    /// This and every load without `preview` end a preview, keeping the tree that they load.
    void loadFromSceneSettings(const JsonValue& tree);

    ErrorChain saveToStream(PStream& stream) const;
    ErrorChain loadFromStream(PStream& stream);

    /// Replaces the file only once the whole text is written.
    ErrorChain saveLayersFile(TextRef path) const;

    /// With `preview`, the tree from before the first of a series of previews is set aside, until
    /// `applyPendingTree` or `discardPendingTree`. A failed preview ends the series and brings that
    /// tree back. A tree that loads without some of its layers answers `kTreeLoadedInPart`, naming
    /// them.
    ErrorChain loadLayersFile(TextRef path, bool preview);
    static constexpr int kTreeLoadedInPart = 2;

    /// Ends a preview by bringing the set-aside tree back.
    void applyPendingTree(bool sendReload);

    /// Ends a preview by keeping the previewed tree.
    void discardPendingTree();

    // Notifications

    void notifyPropChanged(PropertyOwner* owner, Property* property) override;
    void notifyLayerDestroyed(Layer* layer) const;
    void notifyLayerNeedsUIUpdate(Layer* layer) const;
    void notifyLayerCommandFailed(Layer* layer, const char* caption, const ErrorChain& error) const;

private:
    const LayerClassEntry* findClass(std::string_view classId) const;
    void ensureRoot();
    void destroyLayer(Layer* layer);
    void addSourceFolder(Layer& displayCorrection);

    void layerToJson(const Layer& layer, JsonValue& out, JsonAllocator& allocator) const;
    std::unique_ptr<Layer> instantiateFromJson(const JsonValue& value);
    void layerFromJson(Layer& layer, const JsonValue& value);

    /// Under the lock. A preview stays as it is.
    void replaceTree(const JsonValue& tree);
    void finishReload();

    CoreMembers& members;
    const std::vector<LayerClassEntry> registry;
    SourceEffectLink sourceEffectLink;
    LayerHookRelay hookRelay{*this};

    mutable std::recursive_mutex treeLock;
    std::unique_ptr<Layer> root;
    std::unique_ptr<Layer> setAsideRoot;
    bool previewActive = false;
};

} // namespace kelm
