#include "foundation/observer_list.h"

#include "platform/thread.h"

#include <algorithm>

namespace kelm {

ObserverList::Walk::Walk(ObserverList& list) : list(list), thread(platform::currentThreadId())
{
    const std::scoped_lock guard(list.lock);
    older = list.newestWalk;
    list.newestWalk = this;
}

ObserverList::Walk::~Walk()
{
    const std::scoped_lock guard(list.lock);
    Walk** link = &list.newestWalk;
    while (*link != this)
        link = &(*link)->older;
    *link = older;

    if (current)
        list.listenerLeft.notify_all();
}

void* ObserverList::Walk::next()
{
    const std::scoped_lock guard(list.lock);
    if (current)
        list.listenerLeft.notify_all();

    current = nextIndex < list.listeners.size() ? list.listeners[nextIndex++] : nullptr;
    return current;
}

void ObserverList::add(void* listener)
{
    const std::scoped_lock guard(lock);
    if (listener && std::ranges::find(listeners, listener) == listeners.end())
        listeners.push_back(listener);
}

void ObserverList::remove(void* listener)
{
    if (!listener)
        return;

    std::unique_lock guard(lock);
    erase(listener);

    const bool fromInside = markOwnWalks(listener, true);
    while (isInsideElsewhere(listener, fromInside))
        listenerLeft.wait(guard);
    markOwnWalks(listener, false);
}

bool ObserverList::contains(const void* listener) const
{
    const std::scoped_lock guard(lock);
    return std::ranges::find(listeners, listener) != listeners.end();
}

std::size_t ObserverList::size() const
{
    const std::scoped_lock guard(lock);
    return listeners.size();
}

void ObserverList::erase(const void* listener)
{
    const auto found = std::ranges::find(listeners, listener);
    if (found == listeners.end())
        return;

    const auto index = static_cast<std::size_t>(found - listeners.begin());
    listeners.erase(found);
    for (Walk* walk = newestWalk; walk; walk = walk->older) {
        if (walk->nextIndex > index)
            --walk->nextIndex;
    }
}

/// True when the calling thread is inside `listener`.
bool ObserverList::markOwnWalks(const void* listener, bool removing)
{
    bool inside = false;
    for (Walk* walk = newestWalk; walk; walk = walk->older) {
        if (walk->current == listener && walk->thread == platform::currentThreadId()) {
            walk->removingCurrent = removing;
            inside = true;
        }
    }
    return inside;
}

bool ObserverList::isInsideElsewhere(const void* listener, bool ignoreRemovers) const
{
    for (const Walk* walk = newestWalk; walk; walk = walk->older) {
        const bool elsewhere = walk->thread != platform::currentThreadId();
        if (walk->current == listener && elsewhere && !(ignoreRemovers && walk->removingCurrent))
            return true;
    }
    return false;
}

} // namespace kelm
