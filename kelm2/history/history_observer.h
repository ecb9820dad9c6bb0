// What the render history tells its listeners.
#pragma once

#include "foundation/observed.h"
#include "foundation/vocabulary.h"
#include "kelm2/history/compare_state.h"

namespace TUtils {
class TNRegionData;
}

namespace kelm {

/// The hooks come on the thread that made the change: the window's or one of the host's.
class HistoryObserver : public BaseObserver<HistoryObserver> {
public:
    /// All items are about to go.
    virtual void onHistoryCleared() {}

    virtual void onHistoryListChanged() {}

    /// The item's thumbnail and texts have arrived, or its note changed.
    virtual void onItemUpdated(int /*id*/) {}

    virtual void onCompareModeChanged(CompareMode /*oldMode*/, CompareMode /*newMode*/) {}

    /// `slot` is 1 to 4; either id may be `kNoHistoryItem`.
    virtual void onCompareSlotChanged(int /*slot*/, int /*oldId*/, int /*newId*/) {}

    /// `image` is now safe in the history folder, as `fileName`. The saver still holds it for
    /// reading.
    virtual void onImageSaved(const TUtils::TNRegionData* /*image*/, const CharString& /*fileName*/)
    {}

    /// The item is about to be loaded into the view.
    virtual void onItemShown(int /*id*/) {}
};

} // namespace kelm
