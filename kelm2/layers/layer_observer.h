// The listener interface of the layer manager.
#pragma once

#include "foundation/observed.h"
#include "foundation/vocabulary.h"
#include "kelm2/layers/display/display_profile.h"

namespace kelm {

class Layer;

/// Hooks run on the thread of the operation, often under the layer manager's lock.
class LayerObserver : public BaseObserver<LayerObserver> {
public:
    virtual void layerCreated(Layer*) {}

    /// The layers are still intact. When a whole tree is replaced this is its root, which is null
    /// where there was no tree.
    virtual void beforeLayersDelete(const Table<Layer*>&) {}

    /// Sent for every layer, children first, from its base destructor: only compare the pointer.
    virtual void layerDestroyed(Layer*) {}

    virtual void afterLayersDelete() {}
    virtual void layerMoved(Layer*, Layer* /*oldParent*/, Layer* /*newParent*/) {}

    /// The whole tree is another one.
    virtual void layerTreeReloaded() {}

    /// The layer's editors must be rebuilt. It may be null: only compare the pointer.
    virtual void layerNeedsUIUpdate(Layer*) {}

    /// The layers panel should rebuild its rows.
    virtual void reloadRequested() {}

    virtual void displayProfileChanged(DisplayProfile) {}

    /// The profile is the same, but its file or settings changed, and with them the display.
    virtual void displayTransformChanged() {}

    /// A command that the user gave a layer, such as saving a preset, failed. `caption` is
    /// translated. Sent on the thread that gave the command, with the tree locked.
    virtual void layerCommandFailed(Layer*, const char* /*caption*/, const ErrorChain&) {}
};

} // namespace kelm
