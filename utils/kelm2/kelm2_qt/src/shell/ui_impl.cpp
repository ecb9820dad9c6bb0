/*
 * Builds, shows and deletes the Qt window of one core for a host that may call from other threads.
 * Work on widgets is carried to the GUI thread, either by `runOnGuiThread`, which waits for it, or
 * by the dispatcher. `createUI` posts the creation and waits until `createWindow` has gone through
 * `endCreation`, whether or not that produced a window. While the core is calling into the host,
 * widgets may still be on the stack, so a window or the whole object is then left for `sweep` to
 * delete from the event loop.
 */
#include "utils/kelm2/kelm2_qt/src/shell/ui_impl.h"

#include "foundation/environment.h"
#include "kelm2/core/api/core.h"
#include "kelm2/core/facade/host_boundary.h"
#include "utils/kelm2/kelm2_qt/src/common/qt_text.h"
#include "utils/kelm2/kelm2_qt/src/shell/main_frame_creator.h"
#include "utils/kelm2/kelm2_qt/src/shell/main_window.h"
#include "utils/kelm2/kelm2_qt/src/shell/qt_main.h"

#include <QApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <mutex>

namespace kelm {

namespace {

constexpr QSize kFirstWindowSize(1200, 650);
constexpr double kPlainDpi = 96.0;
constexpr double kLeastUIScale = 0.01;
constexpr std::chrono::milliseconds kCreationWaitStep(500);

/// How soon a sweep looks again while the host is still within the callback, pumping its loop or
/// running a dialog there.
constexpr std::chrono::milliseconds kSweepRetry(20);

double measureUIScale(const QWidget& window)
{
    // The smaller DPI decides: 144 by 120 gives 120 / 96 = 1.25. A reading that yields less than
    // 0.01, such as zero, counts as 1.0, because the layout divides by this scale.
    const double scale = std::min(window.logicalDpiX(), window.logicalDpiY()) / kPlainDpi;
    return scale >= kLeastUIScale ? scale : 1.0;
}

QString readStyleSheetPath()
{
    CharString path;
    TUtils::readEnvVariable("TOVAN_KELM2_STYLESHEET", path);
    return toQtPath(path);
}

bool isGuiThread()
{
    // With no application object every thread passes, so `runOnGuiThread` runs its task in place
    // and does not wait for an event loop.
    const QCoreApplication* const application = QCoreApplication::instance();
    return !application || QThread::currentThread() == application->thread();
}

} // namespace

KELM2QTUIInterfaceImpl::KELM2QTUIInterfaceImpl(TovanKELM2Core& core) : core(core)
{
    // The exchange succeeds only on an empty slot, so a second object leaves the first one
    // registered. The destructor likewise clears the slot only if it holds this object.
    CoreWindow* none = nullptr;
    core.getMembers().window.compare_exchange_strong(none, this);
}

KELM2QTUIInterfaceImpl::~KELM2QTUIInterfaceImpl()
{
    CoreWindow* self = this;
    core.getMembers().window.compare_exchange_strong(self, nullptr);

    // `destroyUI` may put the window on the list instead of deleting it, so the list is emptied
    // afterwards. A window that its parent has already deleted reads as null here, and deleting
    // null does nothing.
    destroyUI();
    for (const QPointer<MainWindow>& window : destroyedWindows)
        delete window.data();
}

void KELM2QTUIInterfaceImpl::runOnGuiThread(const std::function<void()>& task)
{
    if (isGuiThread()) {
        task();
        return;
    }

    // The dispatcher's queue and the event order the two threads in ways the sanitizers see.
    platform::Event done(platform::Event::Reset::manual);
    // Capturing by reference is sound because this call does not return before the event is set.
    // An exception must not leave the task, or the event would stay unset and the caller would
    // wait for ever.
    dispatcher.post([&] {
        withoutThrowing(task);
        done.set();
    });
    done.wait();
}

void KELM2QTUIInterfaceImpl::release()
{
    runOnGuiThread([this] {
        if (!core.getMembers().isCallingHost()) {
            delete this;
            return;
        }
        released = true;
        scheduleSweep();
    });
}

void KELM2QTUIInterfaceImpl::destroyBeforeCore() noexcept
{
    withoutThrowing([this] { runOnGuiThread([this] { delete this; }); });
}

void KELM2QTUIInterfaceImpl::scheduleSweep(std::chrono::milliseconds delay)
{
    // The timer belongs to the application and can fire after this object is gone. The weak
    // pointer expires together with the `alive` member, so a late sweep then does nothing.
    QTimer::singleShot(delay, QCoreApplication::instance(), [this, alive = std::weak_ptr(alive)] {
        if (alive.lock())
            sweep();
    });
}

void KELM2QTUIInterfaceImpl::sweep()
{
    // A host that pumps its loop from within the callback gets here before the callback ends.
    if (core.getMembers().isCallingHost()) {
        scheduleSweep(kSweepRetry);
        return;
    }
    if (released) {
        delete this;
        return;
    }
    // The list is emptied before the first delete, so a window added while these are being deleted
    // lands in a fresh list and is not handled twice.
    for (const QPointer<MainWindow>& window : std::exchange(destroyedWindows, {}))
        delete window.data();
}

PluginInterface* KELM2QTUIInterfaceImpl::getInterface(InterfaceID id)
{
    return id == kUIAccessInterfaceID ? this : PluginBase::getInterface(id);
}

int KELM2QTUIInterfaceImpl::createUI(QWidget* parent, const char* name) noexcept
{
    if (!beginCreation())
        return kCreationUnderWay;

    try {
        const std::scoped_lock guard(lock);
        windowName = name;
        MainFrameCreator::post(*this, parent);
    } catch (...) {
        reportException(__func__).ignore();
        endCreation();
        return kCreationFailed;
    }

    // On the GUI thread this builds the window.
    withoutThrowing([] { QCoreApplication::processEvents(); });

    // A creation that has already ended skips the loop. Otherwise the flag is looked at again at
    // least every 500 ms. A failed creation ends the wait too, so the result is read from the
    // window's presence.
    while (creating && !created.waitFor(kCreationWaitStep)) {
    }
    return isCreated() ? kCreated : kCreationFailed;
}

bool KELM2QTUIInterfaceImpl::beginCreation()
{
    // `exchange` returns the former value: a call made during a creation gets false and leaves the
    // event as it is.
    const std::scoped_lock guard(lock);
    if (creating.exchange(true))
        return false;

    created.reset();
    return true;
}

void KELM2QTUIInterfaceImpl::endCreation()
{
    const std::scoped_lock guard(lock);
    creating = false;
    created.set();
}

void KELM2QTUIInterfaceImpl::createWindow(QWidget* parent) noexcept
{
    withoutThrowing([&] {
        // An existing window is kept and only gets the new title; `parent` is then ignored.
        // `endCreation` stands outside the guarded block so that a failed build also releases the
        // waiting `createUI`.
        if (!main)
            buildWindow(parent);
        main->setTitle(composeTitle());
    });
    endCreation();
}

void KELM2QTUIInterfaceImpl::buildWindow(QWidget* parent)
{
    // The smart pointer owns the window until the last line, so an exception on the way deletes it
    // with its content and leaves the members unset. The context is filled before `QtMain`
    // receives it.
    auto window = std::make_unique<MainWindow>(core.getMembers(), parent);
    context.uiScale = measureUIScale(*window);
    context.styleSheetPath = readStyleSheetPath();
    context.icons.loadIcons();

    auto* const content = new QtMain(core.getMembers(), context, window.get());
    content->setListener(listener);
    content->createUI();
    window->resize(context.scaled(kFirstWindowSize.width()),
                   context.scaled(kFirstWindowSize.height()));
    content->attachToMainWindow(*window);

    // The host may delete the window's parent, and so the window, without a word to us.
    QObject::connect(window.get(), &QObject::destroyed, [this, gone = window.get()] {
        // After `destroyUI` the member is already null or names a newer window, and the comparison
        // keeps the old window's signal from clearing that one.
        if (mainWindow == gone)
            forgetWindow();
    });

    main = content;
    nativeHandle = window->winId();
    mainWindow = window.release();
}

void KELM2QTUIInterfaceImpl::forgetWindow()
{
    main = nullptr;
    mainWindow = nullptr;
    nativeHandle = 0;
}

int KELM2QTUIInterfaceImpl::destroyUI() noexcept
{
    withoutThrowing([this] {
        runOnGuiThread([this] {
            // Forgotten first: the host hears that the window hides, and may call back.
            std::unique_ptr<MainWindow> window(mainWindow);
            forgetWindow();
            if (window && core.getMembers().isCallingHost()) {
                // Otherwise the smart pointer deletes the window at the end of this block.
                destroyedWindows.emplace_back(window.release());
                scheduleSweep();
            }
        });
    });
    return 0;
}

void KELM2QTUIInterfaceImpl::withContent(std::function<void(QtMain&)> operation) noexcept
{
    withoutThrowing([&] {
        // `main` is tested when the operation runs, since the window may have gone after the
        // request was made.
        dispatcher.run([this, operation = std::move(operation)] {
            if (main)
                operation(*main);
        });
    });
}

void KELM2QTUIInterfaceImpl::showUI() noexcept
{
    if (isCreated())
        withContent(&QtMain::showParent);
}

void KELM2QTUIInterfaceImpl::hideUI() noexcept
{
    if (isCreated())
        withContent(&QtMain::hideParent);
}

void KELM2QTUIInterfaceImpl::setTitlePrefix(const char* prefix) noexcept
{
    withoutThrowing([&] {
        // The lock ends with this block: `composeTitle` takes the same mutex, which one thread
        // must not lock twice.
        const std::scoped_lock guard(lock);
        titlePrefix = prefix;
    });
    withContent([this](QtMain& content) { content.setTitle(composeTitle()); });
}

CharString KELM2QTUIInterfaceImpl::composeTitle() const
{
    const std::scoped_lock guard(lock);
    if (titlePrefix.empty())
        return windowName;
    return formatString("%s - %s", titlePrefix.ptr(), windowName.ptr());
}

QWidget* KELM2QTUIInterfaceImpl::getMainWindow() noexcept
{
    return mainWindow;
}

std::uintptr_t KELM2QTUIInterfaceImpl::getNativeWindowHandle() noexcept
{
    // A window gets another id when the host gives it another parent.
    if (dispatcher.isGuiThread() && isCreated())
        nativeHandle = getMainWindow()->winId();
    // Other threads get the id recorded last, which is zero once the window has been forgotten.
    return nativeHandle;
}

} // namespace kelm

kelm::KELM2QTUIInterface* newKELM2QTUI(kelm::TovanKELM2Core* core) noexcept
{
    // Under a lesser application object Qt would abort the host at the first widget.
    if (!core || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    return kelm::withoutThrowing([&] { return new kelm::KELM2QTUIInterfaceImpl(*core); });
}

void deleteKELM2QTUI(kelm::KELM2QTUIInterface* ui) noexcept
{
    // Its widgets, icons and dispatcher belong to the GUI thread.
    if (ui)
        kelm::withoutThrowing([ui] { static_cast<kelm::KELM2QTUIInterfaceImpl*>(ui)->release(); });
}
