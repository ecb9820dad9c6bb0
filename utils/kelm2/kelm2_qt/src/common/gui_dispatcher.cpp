#include "utils/kelm2/kelm2_qt/src/common/gui_dispatcher.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <utility>

namespace kelm {

namespace {

/// The sanitizer names a frame by the call made from it into code that it built, and drops a frame
/// that ends in a tail call: hence the flag set as it stands, and the barriers.
[[gnu::noinline]] void postWakeUpEvent(QObject* receiver)
{
    auto* const event = new QEvent(QEvent::User);
    event->setAccepted(true);
    QCoreApplication::postEvent(receiver, event);
    asm volatile("" ::: "memory");
}

/// Qt appends the event to the GUI thread's queue under a lock of its own, which ThreadSanitizer
/// cannot see in a Qt that it did not build, so its copies there meet those of Qt's own events.
/// What the event wakes up is ordered by the dispatcher's lock. tests/tsan.supp names this
/// function alone, and it does nothing else.
[[gnu::noinline]] void wakeUpGuiThread(QObject* receiver)
{
    postWakeUpEvent(receiver);
    asm volatile("" ::: "memory");
}

} // namespace

GuiDispatcher::GuiDispatcher()
{
    moveToThread(QCoreApplication::instance()->thread());
}

void GuiDispatcher::run(Task task)
{
    if (isGuiThread())
        task();
    else
        post(std::move(task));
}

void GuiDispatcher::post(Task task)
{
    const std::scoped_lock guard(lock);
    tasks.push_back(std::move(task));
    requestWakeUp();
}

bool GuiDispatcher::isGuiThread() const
{
    return QThread::currentThread() == thread();
}

/// Runs only the tasks that wait now, so that a busy render cannot starve painting and input.
void GuiDispatcher::customEvent(QEvent* /*event*/)
{
    const QPointer<QObject> alive(static_cast<QObject*>(this));
    std::unique_lock guard(lock);
    wakeUpPending = false;

    // A task may open a dialog, whose event loop comes back here, or destroy the widget.
    for (std::size_t budget = tasks.size(); budget > 0 && !tasks.empty(); --budget) {
        const Task task = std::move(tasks.front());
        tasks.pop_front();

        guard.unlock();
        task();
        if (!alive)
            return;
        guard.lock();
    }
}

/// One event serves all the tasks that pile up before it arrives. Called under the lock.
void GuiDispatcher::requestWakeUp()
{
    if (!std::exchange(wakeUpPending, true))
        wakeUpGuiThread(this);
}

} // namespace kelm
