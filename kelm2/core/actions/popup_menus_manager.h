// Routes the render view's input events and its context menu through the host's plug-ins.
#pragma once

#include "kelm2/core/api/input_events.h"
#include "kelm2/core/api/popup_menu.h"

#include <vector>

namespace kelm {

struct CoreMembers;

/// The window offers each event to this listener first, and acts on it unless a plug-in consumed
/// it. On a right press it calls `buildPopupMenu`, shows the menu when that has items, and then
/// calls `itemChosen` for a pick and `menuClosed`.
///
/// Window's thread only. A plug-in may add and remove itself and others from within its hooks.
class PopupMenusManager final : public TUtils::InputEventsListener {
public:
    using Owner = TUtils::PopupMenuOwnerWindow;

    explicit PopupMenusManager(CoreMembers& members) : members(members) {}

    /// All are borrowed, and null is ignored. Removing moves the last one into the gap.
    void addPopupMenuCallback(TUtils::CustomPopupMenuCallback* contributor);
    void removePopupMenuCallback(TUtils::CustomPopupMenuCallback* contributor);
    void addInputEventsListener(TUtils::InputEventsListener* listener);
    void removeInputEventsListener(TUtils::InputEventsListener* listener);

    bool hasInputListeners() const { return !listeners.empty(); }

    /// Whether there is a contributor, or buckets follow the mouse.
    bool canShowPopupMenu() const;

    /// Adds the items of each contributor, and then the lock of the follow point.
    void buildPopupMenu(Owner* owner, TUtils::PopupMenu& menu);
    void itemChosen(Owner* owner, int id);
    void menuClosed(Owner* owner, TUtils::PopupMenu& menu);

    int onMouseMove(Owner* owner, int x, int y, bool ctrl, bool shift) override;
    int onMouseEnter(Owner* owner, int x, int y, bool ctrl, bool shift) override;
    int onMouseLeave(Owner* owner, int x, int y, bool ctrl, bool shift) override;
    int onLeftButtonDown(Owner* owner, int x, int y, bool ctrl, bool shift) override;
    int onLeftButtonUp(Owner* owner, int x, int y, bool ctrl, bool shift) override;
    int onMiddleButtonDown(Owner* owner, int x, int y, bool ctrl, bool shift) override;
    int onMiddleButtonUp(Owner* owner, int x, int y, bool ctrl, bool shift) override;
    int onRightButtonDown(Owner* owner, int x, int y, bool ctrl, bool shift) override;
    int onRightButtonUp(Owner* owner, int x, int y, bool ctrl, bool shift) override;
    int onMouseWheel(Owner* owner, int delta, int x, int y, bool ctrl, bool shift) override;
    int onLeftDoubleClick(Owner* owner, int x, int y, bool ctrl, bool shift) override;
    int onMiddleDoubleClick(Owner* owner, int x, int y, bool ctrl, bool shift) override;
    int onRightDoubleClick(Owner* owner, int x, int y, bool ctrl, bool shift) override;
    int onKeyDown(Owner* owner, int key) override;
    int onKeyUp(Owner* owner, int key) override;
    int onCommand(Owner* owner, int command) override;
    int onFocusLost(Owner* owner) override;

private:
    struct Contributor {
        TUtils::CustomPopupMenuCallback* callback = nullptr;

        /// Its ids in the menu that was built last; `endId` is exclusive.
        int firstId = 0;
        int endId = 0;
    };

    /// Calls `hook` of each listener until one consumes the event.
    template <class... Arguments>
    int offer(int (InputEventsListener::*hook)(Arguments...), Arguments... arguments);

    CoreMembers& members;
    std::vector<Contributor> contributors;
    std::vector<TUtils::InputEventsListener*> listeners;
};

} // namespace kelm
