// The frame buffer's window as a host controls it, and the two exports that make and destroy it.
#pragma once

#include "foundation/plugin_base.h"

#include <cstdint>

class QWidget;

/// Gives a host the window itself, to dock it or to tie it to windows of its own. Ask the UI object
/// for it by `kUIAccessInterfaceID`. It is a part of that object: deleting it deletes the whole.
class TovanKELMUIControl : public PluginInterface {
public:
    /// The top-level widget, which stays the UI object's. Null while there is no window.
    virtual QWidget* getMainWindow() noexcept = 0;

    /// The window system's id of that widget, valid before it is first shown. 0 while there is no
    /// window.
    virtual std::uintptr_t getNativeWindowHandle() noexcept = 0;
};

namespace kelm {

class TovanKELM2Core;

/// Implemented and owned by the host; see `KELM2QTUIInterface::setListener`. Called on the GUI
/// thread.
class UIListener {
public:
    /// The window has become the one that gets the keyboard.
    virtual void windowActivated() = 0;

    /// The window has left the screen: it was closed, hidden or minimised.
    virtual void windowHidden() = 0;

protected:
    ~UIListener() = default;
};

/// Builds, shows and destroys the window of one core.
///
///     core->setOptions(...), ui->setListener(...)     both are read when the window is built
///     ui->createUI(parent, "Frame buffer")
///     core->enableUpdateThreads(true)                 destroying a window stops them
///     ui->showUI()
///
/// Operations may be called from any thread unless they say otherwise; the GUI thread is that of
/// the host's `QApplication`. Texts are UTF-8 and are copied. No operation throws. When the user
/// closes the window it only hides, and the host's listener gets `HostCommand::WindowClosed`.
///
/// The order of the operations is part of the interface: add new ones at the end.
class KELM2QTUIInterface : public PluginBase {
public:
    /// The answers of `createUI`.
    static constexpr int kCreated = 0;
    static constexpr int kCreationUnderWay = 1; ///< By another call, which is not disturbed.
    static constexpr int kCreationFailed = -1;  ///< For lack of memory.

    /// Builds the window, hidden, on the GUI thread and waits for it: that thread must be the
    /// caller or be running its event loop. The window stays above `parent`, which may be null,
    /// and goes when that does. A window that exists already is kept, and takes the new name.
    virtual int createUI(QWidget* parent, const char* windowName) noexcept = 0;

    /// Destroys the window, if there is one, and answers 0. From another thread it hands the work
    /// to the GUI thread and waits for it, as `createUI` does.
    virtual int destroyUI() noexcept = 0;

    virtual bool isCreated() noexcept = 0;

    /// Nothing happens without a window. From another thread they take effect a moment later.
    virtual void showUI() noexcept = 0;
    virtual void hideUI() noexcept = 0;

    /// For the windows that are built from now on, which it must outlive; may be null.
    virtual void setListener(UIListener* listener) noexcept = 0;

    /// Makes the title "prefix - window name"; a null or empty prefix leaves the name alone.
    virtual void setTitlePrefix(const char* prefix) noexcept = 0;
};

} // namespace kelm

extern "C" {

/// Makes the UI object of `core`, which must outlive it; there is no window yet. Null without a
/// core, without a Qt application object or without memory.
[[gnu::visibility("default")]] kelm::KELM2QTUIInterface*
newKELM2QTUI(kelm::TovanKELM2Core* core) noexcept;

/// Destroys the UI object and its window, on the GUI thread: from another thread it waits for
/// that one as `createUI` does. Null is ignored.
[[gnu::visibility("default")]] void deleteKELM2QTUI(kelm::KELM2QTUIInterface* ui) noexcept;
}
