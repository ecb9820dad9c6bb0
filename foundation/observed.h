// How a manager publishes its changes to listeners.
#pragma once

#include "foundation/observer_list.h"

#include <atomic>
#include <functional>
#include <memory>

namespace kelm {

template <typename Observer>
class BaseObserver;

/// A broadcaster. Hooks run on the broadcasting thread, in the order of joining, with no list lock
/// held. Listeners may join and leave at any time, from any thread and from inside a hook.
template <typename Observer>
class Observed {
public:
    Observed() = default;
    Observed(const Observed&) = delete;
    Observed& operator=(const Observed&) = delete;
    virtual ~Observed() = default;

    /// Ignores null and a listener that is there already. Prefer `BaseObserver::attach`, which also
    /// leaves the list by itself.
    virtual void addObserver(Observer* observer) { observers->add(observer); }

    /// Returns only when no other thread is inside `observer`, so the caller must not hold a lock
    /// that its hooks take.
    virtual void removeObserver(Observer* observer) { observers->remove(observer); }

    bool hasObservers() const { return observers->size() > 0; }

    /// Calls `hook`, a member of `Observer` or any function of an `Observer&`, for every listener.
    template <typename Hook, typename... Arguments>
    void notify(Hook&& hook, Arguments&&... arguments) const
    {
        ObserverList::Walk walk(*observers);
        while (void* observer = walk.next())
            std::invoke(hook, *static_cast<Observer*>(observer), arguments...);
    }

private:
    friend class BaseObserver<Observer>;

    const std::shared_ptr<ObserverList> observers = std::make_shared<ObserverList>();
};

/// The base of the interface `Observer`: its link to at most one broadcaster. Either side may be
/// destroyed first.
///
/// A listener whose hooks can run on other threads calls `detach` first thing in its most derived
/// destructor. With several interfaces, name the one: `LayerObserver::detach()`.
template <typename Observer>
class BaseObserver {
public:
    BaseObserver() = default;
    BaseObserver(const BaseObserver&) = delete;
    BaseObserver& operator=(const BaseObserver&) = delete;
    virtual ~BaseObserver() { detach(); }

    /// Leaves the present broadcaster, and joins the end of the list of `broadcaster`.
    void attach(Observed<Observer>& broadcaster)
    {
        detach();
        self = static_cast<Observer*>(this);
        list = broadcaster.observers;
        observed = &broadcaster;
        broadcaster.addObserver(self);
    }

    /// Returns only when no other thread is inside one of this listener's hooks.
    void detach()
    {
        const auto liveList = list.lock();
        Observed<Observer>* broadcaster = observed.exchange(nullptr);
        if (liveList && broadcaster)
            broadcaster->removeObserver(self);
        else if (liveList)
            liveList->remove(self); // A hook that has detached it may still be running.
    }

    bool isAttached() const { return observed && !list.expired(); }

private:
    Observer* self = nullptr;
    std::atomic<Observed<Observer>*> observed = nullptr;
    std::weak_ptr<ObserverList> list; ///< Expires with the broadcaster.
};

} // namespace kelm
