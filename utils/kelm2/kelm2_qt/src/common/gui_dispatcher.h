// The one way by which other threads reach a widget.
#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

namespace kelm {

/// A widget keeps one as a member. Handing it a task never blocks, and the tasks that still wait
/// when it is destroyed are dropped, so they may capture the widget.
class GuiDispatcher : private QObject {
public:
    using Task = std::function<void()>;

    /// May be made on any thread, but is destroyed on the GUI thread.
    GuiDispatcher();

    /// Runs `task` at once on the GUI thread, and queues it from any other.
    void run(Task task);

    /// Always queues: `task` runs from the event loop, after those queued before it.
    void post(Task task);

    bool isGuiThread() const;

private:
    void customEvent(QEvent* event) override;
    void requestWakeUp();

    std::mutex lock;
    std::deque<Task> tasks;
    bool wakeUpPending = false;
};

} // namespace kelm
