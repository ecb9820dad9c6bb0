// A node of the layer tree: a property owner with a parent and ordered children.
#pragma once

#include "foundation/vocabulary.h"
#include "kelm2/core/icon_id.h"
#include "kelm2/layers/layer_class_ids.h"
#include "kelm2/layers/layer_color_corrector.h"
#include "kelm2/properties/property_owner.h"

#include <atomic>
#include <memory>
#include <string_view>
#include <vector>

namespace TUtils {
class TNRegionData;
}

namespace kelm {

struct CoreMembers;
class LayerManager;

/// Decides where a layer may be placed and how the tree corrector compiles it.
enum class LayerKind : int {
    Root = 0,
    DisplayCorrection = 1,
    Folder = 2,
    ColorCorrection = 3,
    PostEffect = 4,
    Reference = 5, ///< Shows a render channel.
    External = 6,  ///< Shows an image file.
};

/// The first child is applied first; the layers panel shows it last.
///
/// The children change only under the layer manager's lock. Whoever reads them holds that lock,
/// or is the one thread that edits the tree. Properties are set and read from any thread.
///
/// A new class passes `(LayerManager&, const CharString& name)` on to its base, adds its properties
/// in its constructor, and gets a row in layer_registry.cpp. It is not yet in the tree while it is
/// being constructed.
class Layer : public PropertyOwner {
public:
    /// Destroys the children in order and then sends `layerDestroyed`.
    ~Layer() override;

    virtual LayerKind getKind() const = 0;

    /// One of the texts of `layer_class`.
    virtual const char* getClassId() const = 0;
    bool isOfClass(std::string_view classId) const { return classId == getClassId(); }

    /// The index of the layer's icon in the window's icon store.
    virtual int getIconId() const { return kIconDefaultLayer; }

    /// Appends the layers whose properties the panel shows while this one is selected.
    virtual void collectLayers(Table<Layer*>& layers) { layers.append(this); }

    /// Whether the manager refuses to create a second layer of this class.
    virtual bool isSingleInstance() const { return false; }

    /// Whether a change of `property` leaves the image as it is.
    virtual bool isBaseProperty(const Property* property) const;

    /// True exactly for a `LayerWithBlendBase` whose opacity and blend mode take effect.
    virtual bool hasBlending() const { return false; }

    /// False has the layers panel show the layer's children in its place.
    virtual bool hasOwnTreeRow() const { return true; }

    /// Whether a folder supplies pixels of its own in place of those that `image` has below it.
    virtual bool isImageSource(const TUtils::TNRegionData& /*image*/) const { return false; }

    /// A snapshot of the layer for `image`, which outlives it; null when there is nothing to do.
    /// Runs under the manager's lock for every dirty rectangle, so it must be cheap.
    virtual std::unique_ptr<LayerColorCorrector> makeCorrector(const TUtils::TNRegionData& image);

    /// A tree load has put the new layer under its parent, and reads its properties next.
    virtual void onLoadedUnderParent() {}

    /// The layer's tree, which a preview had set aside, is the current one again.
    virtual void onTreeRestored() {}

    /// The "enable" that a saved tree holds: what the user set, also while the layer has switched
    /// itself off for a time.
    virtual bool isEnabledAsSaved() const { return isEnabled(); }

    /// Deletes every property. Call it under the manager's lock.
    virtual void removeAllProperties();

    /// Replaces every property by a fresh set. Call it under the manager's lock.
    virtual void createProperties() { addBaseProperties(); }

    const char* getTypeName() const final { return getClassId(); }
    CharString getDisplayName() const final { return getName(); }

    LayerManager& getLayerManager() const { return layerManager; }
    CoreMembers& getMembers() const;

    // The base properties. Their values outlast `removeAllProperties`, which nulls the handles.

    CharString getName() const { return snapshot(name); }
    bool isEnabled() const { return enabled; }
    bool isExpanded() const { return expanded; }
    bool isExpandable() const { return expandable; }

    void setName(const CharString& text);
    void setEnabled(bool on);
    void setExpanded(bool on);
    void setExpandable(bool on);

    PropertyString* getNameProperty() const { return nameProperty; }
    PropertyBool* getEnableProperty() const { return enableProperty; }

    /// Hides or shows every property, and has their editors refreshed.
    void setPropertiesHidden(bool hidden);

    // The tree. None of these takes a lock or tells an observer.

    Layer* getParent() const { return parent; }
    int getChildCount() const { return static_cast<int>(children.size()); }

    /// Null for an index out of range.
    Layer* getChild(int index) const;
    Layer* lastChild() const { return getChild(getChildCount() - 1); }

    /// -1 when `layer` is no child of this one.
    int indexOfChild(const Layer* layer) const;

    /// Whether `layer` is this one or lies below it.
    bool contains(const Layer* layer) const;

    /// Adopts a layer that has no parent. The index is clamped.
    Layer& insertChildAt(std::unique_ptr<Layer> layer, int index);
    Layer& appendChild(std::unique_ptr<Layer> layer);

    /// Takes `layer` from its parent, which may be this one, and puts it in front of the child that
    /// stands at `index` now. It must have a parent and must not contain this layer.
    void insertChildAt(Layer& layer, int index);
    void appendChild(Layer& layer) { insertChildAt(layer, getChildCount()); }

    /// False, changing nothing, when `sibling` is no child of this layer.
    bool insertChildAfter(Layer& layer, const Layer* sibling);

    /// Hands `layer` to the caller; null when it is no child of this one.
    std::unique_ptr<Layer> removeChild(const Layer* layer);

    /// Visits this layer and then its subtree, depth first, until `visit` answers false. Answers
    /// whether the walk reached its end.
    template <class Visitor>
    bool enumLayers(Visitor&& visit)
    {
        if (!visit(*this))
            return false;

        for (const auto& child : children) {
            if (!child->enumLayers(visit))
                return false;
        }
        return true;
    }

    /// The first layer of that class in the order of `enumLayers`, or null.
    Layer* findLayerByClass(std::string_view classId);

protected:
    Layer(LayerManager& manager, const CharString& name, bool withBaseProperties = true);

    /// `removeAllProperties`, then "name", "enable", "expand" and "expandable".
    void addBaseProperties();

    /// `layer`, which lay below this one, is leaving for another parent or about to be destroyed.
    virtual void onDescendantRemoved(const Layer& /*layer*/) {}

private:
    LayerManager& layerManager;
    std::atomic<Layer*> parent = nullptr;
    std::vector<std::unique_ptr<Layer>> children;

    CharString name; ///< Guarded by the value lock.
    std::atomic<bool> enabled = true;
    std::atomic<bool> expanded = false;
    std::atomic<bool> expandable = true;

    std::atomic<PropertyString*> nameProperty = nullptr;
    std::atomic<PropertyBool*> enableProperty = nullptr;
    std::atomic<PropertyBool*> expandProperty = nullptr;
    std::atomic<PropertyBool*> expandableProperty = nullptr;
};

} // namespace kelm
