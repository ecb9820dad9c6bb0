#include "utils/kelm2/kelm2_qt/src/shell/main_frame_creator.h"

#include "utils/kelm2/kelm2_qt/src/shell/ui_impl.h"

#include <QCoreApplication>

#include <mutex>

namespace kelm {

namespace {

const auto kCreationEvent = static_cast<QEvent::Type>(QEvent::registerEventType(1243));

/// Qt's event queue already orders the two threads, but ThreadSanitizer cannot see into it.
std::mutex handOverLock;

bool isCreationEvent(const QEvent* event)
{
    const std::scoped_lock guard(handOverLock);
    return event && event->type() == kCreationEvent;
}

} // namespace

void MainFrameCreator::post(KELM2QTUIInterfaceImpl& ui, QWidget* parentWidget)
{
    auto* const creator = new MainFrameCreator(ui, parentWidget);
    creator->moveToThread(QCoreApplication::instance()->thread());

    const std::scoped_lock guard(handOverLock);
    QCoreApplication::postEvent(creator, new QEvent(kCreationEvent));
}

bool MainFrameCreator::event(QEvent* event)
{
    if (!isCreationEvent(event))
        return QObject::event(event);

    ui.createWindow(parentWidget);

    // Not later: a host without an event loop may have unloaded the library by then.
    delete this;
    return true;
}

} // namespace kelm
