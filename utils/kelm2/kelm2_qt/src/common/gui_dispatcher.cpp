#include "utils/kelm2/kelm2_qt/src/common/gui_dispatcher.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <utility>

namespace kelm {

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
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
}

} // namespace kelm
