/*
 * Keeps two lists of borrowed plug-in objects and passes the window's menu and input calls on to
 * them. Building a menu gives each contributor a range of ids and records it, and a later pick is
 * matched against those ranges, so the build has to come before the pick. The input hooks all go
 * through one template, which asks the listeners in turn until one consumes the event. The menu's
 * own item, the follow lock, has a fixed id below the contributed ones.
 */
#include "kelm2/core/actions/popup_menus_manager.h"

#include "foundation/localization/localization_manager.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/view/regions_gen_manager.h"

#include <algorithm>
#include <functional>

namespace kelm {

namespace {

constexpr int kLockItemId = 1;
// Ids from here on go to plug-ins. `buildPopupMenu` never lowers its counter, so no recorded range
// begins at or below `kLockItemId`.
constexpr int kFirstContributedId = 2;

/// Removes the element at `position`, if that is one, by moving the last into its place.
template <class T>
void removeUnordered(std::vector<T>& list, typename std::vector<T>::iterator position)
{
    // The pointer was not in the list, and dereferencing `end()` would be undefined. Otherwise,
    // removing A from A, B, C leaves C, B.
    if (position == list.end())
        return;

    *position = list.back();
    list.pop_back();
}

} // namespace

void PopupMenusManager::addPopupMenuCallback(TUtils::CustomPopupMenuCallback* contributor)
{
    // The id range stays 0 to 0, which matches no id, until the next menu is built.
    if (contributor)
        contributors.push_back({contributor});
}

void PopupMenusManager::removePopupMenuCallback(TUtils::CustomPopupMenuCallback* contributor)
{
    removeUnordered(contributors,
                    std::ranges::find(contributors, contributor, &Contributor::callback));
}

void PopupMenusManager::addInputEventsListener(TUtils::InputEventsListener* listener)
{
    if (listener)
        listeners.push_back(listener);
}

void PopupMenusManager::removeInputEventsListener(TUtils::InputEventsListener* listener)
{
    removeUnordered(listeners, std::ranges::find(listeners, listener));
}

bool PopupMenusManager::canShowPopupMenu() const
{
    return !contributors.empty() || members.regionsGen.isFollowMouseEnabled();
}

// The loops that call a plug-in go by index, because the call may change the list.

void PopupMenusManager::buildPopupMenu(Owner* owner, TUtils::PopupMenu& menu)
{
    int nextId = kFirstContributedId;
    for (std::size_t i = 0; i < contributors.size(); ++i) {
        TUtils::CustomPopupMenuCallback* const callback = contributors[i].callback;
        // An `endId` left as it is means an empty range. With `nextId` at 2, a contributor that
        // adds three items and sets 5 owns 2, 3 and 4, and the next one starts at 5.
        int endId = nextId;
        callback->addItems(owner, menu, nextId, endId);

        // The call may have removed this contributor and moved another into its slot, which must
        // not be given a range that is not its own.
        if (i < contributors.size() && contributors[i].callback == callback)
            contributors[i] = {callback, nextId, endId};
        // An `endId` below `nextId` must not cause ids to be handed out twice.
        nextId = std::max(nextId, endId);
    }
    if (!contributors.empty())
        menu.addSeparator();

    if (members.regionsGen.isFollowMouseEnabled()) {
        menu.addItem(kLockItemId, members.localization.translate("锁定块起始点"), true, true);
        menu.checkItem(kLockItemId, members.regionsGen.isFollowPointLocked());
        menu.addSeparator();
    }
}

void PopupMenusManager::itemChosen(Owner* owner, int id)
{
    if (id == kLockItemId) {
        members.regionsGen.setFollowPointLocked(!members.regionsGen.isFollowPointLocked());
        return;
    }

    // These are the ranges of the last build. An id in none of them, such as 0, is ignored.
    const auto chosen = std::ranges::find_if(contributors, [id](const Contributor& contributor) {
        return id >= contributor.firstId && id < contributor.endId;
    });
    // This is the last use of `chosen`, because the callback may change the list and so invalidate
    // the iterator.
    if (chosen != contributors.end())
        chosen->callback->itemChosen(owner, id);
}

void PopupMenusManager::menuClosed(Owner* owner, TUtils::PopupMenu& menu)
{
    for (std::size_t i = 0; i < contributors.size(); ++i)
        contributors[i].callback->menuClosed(owner, menu);
}

// Listeners are asked in list order, and with none the event is passed on. `Arguments` is deduced
// both from the hook and from the values, so the two must agree exactly in type.
template <class... Arguments>
int PopupMenusManager::offer(int (InputEventsListener::*hook)(Arguments...), Arguments... arguments)
{
    for (std::size_t i = 0; i < listeners.size(); ++i) {
        if (std::invoke(hook, listeners[i], arguments...) == kConsumed)
            return kConsumed;
    }
    return kPassOn;
}

int PopupMenusManager::onMouseMove(Owner* owner, int x, int y, bool ctrl, bool shift)
{
    return offer(&InputEventsListener::onMouseMove, owner, x, y, ctrl, shift);
}

int PopupMenusManager::onMouseEnter(Owner* owner, int x, int y, bool ctrl, bool shift)
{
    return offer(&InputEventsListener::onMouseEnter, owner, x, y, ctrl, shift);
}

int PopupMenusManager::onMouseLeave(Owner* owner, int x, int y, bool ctrl, bool shift)
{
    return offer(&InputEventsListener::onMouseLeave, owner, x, y, ctrl, shift);
}

int PopupMenusManager::onLeftButtonDown(Owner* owner, int x, int y, bool ctrl, bool shift)
{
    return offer(&InputEventsListener::onLeftButtonDown, owner, x, y, ctrl, shift);
}

int PopupMenusManager::onLeftButtonUp(Owner* owner, int x, int y, bool ctrl, bool shift)
{
    return offer(&InputEventsListener::onLeftButtonUp, owner, x, y, ctrl, shift);
}

int PopupMenusManager::onMiddleButtonDown(Owner* owner, int x, int y, bool ctrl, bool shift)
{
    return offer(&InputEventsListener::onMiddleButtonDown, owner, x, y, ctrl, shift);
}

int PopupMenusManager::onMiddleButtonUp(Owner* owner, int x, int y, bool ctrl, bool shift)
{
    return offer(&InputEventsListener::onMiddleButtonUp, owner, x, y, ctrl, shift);
}

int PopupMenusManager::onRightButtonDown(Owner* owner, int x, int y, bool ctrl, bool shift)
{
    return offer(&InputEventsListener::onRightButtonDown, owner, x, y, ctrl, shift);
}

int PopupMenusManager::onRightButtonUp(Owner* owner, int x, int y, bool ctrl, bool shift)
{
    return offer(&InputEventsListener::onRightButtonUp, owner, x, y, ctrl, shift);
}

// `delta` goes before the position, as in the hook. All three are `int`, so the compiler would not
// notice a swap.
int PopupMenusManager::onMouseWheel(Owner* owner, int delta, int x, int y, bool ctrl, bool shift)
{
    return offer(&InputEventsListener::onMouseWheel, owner, delta, x, y, ctrl, shift);
}

int PopupMenusManager::onLeftDoubleClick(Owner* owner, int x, int y, bool ctrl, bool shift)
{
    return offer(&InputEventsListener::onLeftDoubleClick, owner, x, y, ctrl, shift);
}

int PopupMenusManager::onMiddleDoubleClick(Owner* owner, int x, int y, bool ctrl, bool shift)
{
    return offer(&InputEventsListener::onMiddleDoubleClick, owner, x, y, ctrl, shift);
}

int PopupMenusManager::onRightDoubleClick(Owner* owner, int x, int y, bool ctrl, bool shift)
{
    return offer(&InputEventsListener::onRightDoubleClick, owner, x, y, ctrl, shift);
}

int PopupMenusManager::onKeyDown(Owner* owner, int key)
{
    return offer(&InputEventsListener::onKeyDown, owner, key);
}

int PopupMenusManager::onKeyUp(Owner* owner, int key)
{
    return offer(&InputEventsListener::onKeyUp, owner, key);
}

int PopupMenusManager::onCommand(Owner* owner, int command)
{
    return offer(&InputEventsListener::onCommand, owner, command);
}

// Consuming ends the round here too, so the later listeners then do not hear of the lost focus.
int PopupMenusManager::onFocusLost(Owner* owner)
{
    return offer(&InputEventsListener::onFocusLost, owner);
}

} // namespace kelm
