// The UI object: the host's handle on the window of one core.
#pragma once

#include "foundation/vocabulary.h"
#include "platform/sync.h"
#include "utils/kelm2/kelm2_qt/src/api/ui.h"
#include "utils/kelm2/kelm2_qt/src/common/gui_dispatcher.h"
#include "utils/kelm2/kelm2_qt/src/common/ui_context.h"

#include <atomic>
#include <mutex>

namespace kelm {

class MainWindow;
class QtMain;

class KELM2QTUIInterfaceImpl final : public KELM2QTUIInterface, public TovanKELMUIControl {
public:
    /// Any thread, once there is a Qt application. Borrows `core`.
    explicit KELM2QTUIInterfaceImpl(TovanKELM2Core& core);
    ~KELM2QTUIInterfaceImpl() override;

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

    // GUI thread only.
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

    /// Guards the two texts, and makes `creating` and `created` change together.
    mutable std::mutex lock;
    std::atomic<bool> creating = false;
    platform::Event created{platform::Event::Reset::manual};
    CharString titlePrefix;
    CharString windowName;
};

} // namespace kelm
