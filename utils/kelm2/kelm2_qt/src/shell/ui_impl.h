// The UI object: the host's handle on the window of one core.
#pragma once

#include "foundation/vocabulary.h"
#include "kelm2/core/core_members.h"
#include "platform/sync.h"
#include "utils/kelm2/kelm2_qt/src/api/ui.h"
#include "utils/kelm2/kelm2_qt/src/common/gui_dispatcher.h"
#include "utils/kelm2/kelm2_qt/src/common/ui_context.h"

#include <QPointer>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace kelm {

class MainWindow;
class QtMain;

class KELM2QTUIInterfaceImpl final : public KELM2QTUIInterface,
                                     public TovanKELMUIControl,
                                     private CoreWindow {
public:
    /// Any thread, once there is a Qt application. Borrows `core`, which destroys the object
    /// first if the host has not.
    explicit KELM2QTUIInterfaceImpl(TovanKELM2Core& core);
    ~KELM2QTUIInterfaceImpl() override;

    /// What `deleteKELM2QTUI` does: deletes the object on the GUI thread, and waits for that from
    /// another. From within a call of its window into the host, whose widgets are still on the
    /// stack, the object goes once that call has returned to the event loop.
    void release();

    PluginInterface* getInterface(InterfaceID id) override;

    int createUI(QWidget* parent, const char* windowName) noexcept override;
    int destroyUI() noexcept override;
    bool isCreated() noexcept override { return mainWindow != nullptr; }
    void showUI() noexcept override;
    void hideUI() noexcept override;
    void setListener(UIListener* newListener) noexcept override { listener = newListener; }
    void setTitlePrefix(const char* prefix) noexcept override;

    InterfaceID getInterfaceID() override { return kUIAccessInterfaceID; }
    PluginBase* getPlugin() override { return this; }
    const char* getInterfaceName() override { return "EXT_TOVAN_KELM_UI_ACCESS"; }
    QWidget* getMainWindow() noexcept override;
    std::uintptr_t getNativeWindowHandle() noexcept override;

private:
    friend class MainFrameCreator;

    bool beginCreation();
    void endCreation();

    /// Runs `operation` on the content, on the GUI thread, if there is a window by then.
    void withContent(std::function<void(QtMain&)> operation) noexcept;

    void destroyBeforeCore() noexcept override;

    /// Runs `task` on the GUI thread and returns when it is done: at once when called there, else
    /// while that thread runs its event loop, as `createUI` needs it to.
    void runOnGuiThread(const std::function<void()>& task);

    // GUI thread only.

    /// Deletes the windows that were destroyed from within their own calls into the host, and
    /// the object itself after a `release` there.
    void sweep();
    void scheduleSweep(std::chrono::milliseconds delay = {});

    void createWindow(QWidget* parent) noexcept;
    void buildWindow(QWidget* parent);
    void forgetWindow();

    CharString composeTitle() const;

    TovanKELM2Core& core;
    UIContext context;
    GuiDispatcher dispatcher;

    QtMain* main = nullptr;                        ///< GUI thread only; a child of the window.
    std::atomic<MainWindow*> mainWindow = nullptr; ///< Owned, together with the host's parent.
    std::atomic<std::uintptr_t> nativeHandle = 0;
    std::atomic<UIListener*> listener = nullptr;

    // GUI thread only.
    std::vector<QPointer<MainWindow>> destroyedWindows;
    bool released = false;
    const std::shared_ptr<bool> alive = std::make_shared<bool>(true); ///< For a scheduled sweep.

    /// Guards the two texts, and makes `creating` and `created` change together.
    mutable std::mutex lock;
    std::atomic<bool> creating = false;
    platform::Event created{platform::Event::Reset::manual};
    CharString titlePrefix;
    CharString windowName;
};

} // namespace kelm
