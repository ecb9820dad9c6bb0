// How a host plug-in sees, and may take, the mouse and key events of the render view.
#pragma once

namespace TUtils {

class PopupMenuOwnerWindow;

/// Implemented and owned by the host, and called on the window's thread before the window acts on
/// an event itself; see `TovanKELM2Core::addInputEventsListener`.
///
/// `owner` is the window that received the event, and `x` and `y` are pixels in that window, which
/// `TovanKELM2Core::viewToImage` turns into image pixels. `ctrl` and `shift` tell whether those
/// keys are held.
class InputEventsListener {
public:
    /// The answer that hides an event from later listeners and from the window.
    static constexpr int kConsumed = 0;

    /// The answer that lets an event go on, as does any other that is not `kConsumed`.
    static constexpr int kPassOn = 1;

    /// The code that `onCommand` receives for the copy shortcut.
    static constexpr int kCopyCommand = 3;

    virtual ~InputEventsListener() = default;

    virtual int onMouseMove(PopupMenuOwnerWindow* /*owner*/, int /*x*/, int /*y*/, bool /*ctrl*/,
                            bool /*shift*/)
    {
        return kPassOn;
    }

    virtual int onMouseEnter(PopupMenuOwnerWindow* /*owner*/, int /*x*/, int /*y*/, bool /*ctrl*/,
                             bool /*shift*/)
    {
        return kPassOn;
    }

    /// The position means nothing here.
    virtual int onMouseLeave(PopupMenuOwnerWindow* /*owner*/, int /*x*/, int /*y*/, bool /*ctrl*/,
                             bool /*shift*/)
    {
        return kPassOn;
    }

    virtual int onLeftButtonDown(PopupMenuOwnerWindow* /*owner*/, int /*x*/, int /*y*/,
                                 bool /*ctrl*/, bool /*shift*/)
    {
        return kPassOn;
    }

    virtual int onLeftButtonUp(PopupMenuOwnerWindow* /*owner*/, int /*x*/, int /*y*/, bool /*ctrl*/,
                               bool /*shift*/)
    {
        return kPassOn;
    }

    virtual int onMiddleButtonDown(PopupMenuOwnerWindow* /*owner*/, int /*x*/, int /*y*/,
                                   bool /*ctrl*/, bool /*shift*/)
    {
        return kPassOn;
    }

    virtual int onMiddleButtonUp(PopupMenuOwnerWindow* /*owner*/, int /*x*/, int /*y*/,
                                 bool /*ctrl*/, bool /*shift*/)
    {
        return kPassOn;
    }

    virtual int onRightButtonDown(PopupMenuOwnerWindow* /*owner*/, int /*x*/, int /*y*/,
                                  bool /*ctrl*/, bool /*shift*/)
    {
        return kPassOn;
    }

    virtual int onRightButtonUp(PopupMenuOwnerWindow* /*owner*/, int /*x*/, int /*y*/,
                                bool /*ctrl*/, bool /*shift*/)
    {
        return kPassOn;
    }

    /// `delta` is in eighths of a degree, positive away from the user.
    virtual int onMouseWheel(PopupMenuOwnerWindow* /*owner*/, int /*delta*/, int /*x*/, int /*y*/,
                             bool /*ctrl*/, bool /*shift*/)
    {
        return kPassOn;
    }

    virtual int onLeftDoubleClick(PopupMenuOwnerWindow* /*owner*/, int /*x*/, int /*y*/,
                                  bool /*ctrl*/, bool /*shift*/)
    {
        return kPassOn;
    }

    virtual int onMiddleDoubleClick(PopupMenuOwnerWindow* /*owner*/, int /*x*/, int /*y*/,
                                    bool /*ctrl*/, bool /*shift*/)
    {
        return kPassOn;
    }

    virtual int onRightDoubleClick(PopupMenuOwnerWindow* /*owner*/, int /*x*/, int /*y*/,
                                   bool /*ctrl*/, bool /*shift*/)
    {
        return kPassOn;
    }

    /// `key` is a `Qt::Key`.
    virtual int onKeyDown(PopupMenuOwnerWindow* /*owner*/, int /*key*/) { return kPassOn; }
    virtual int onKeyUp(PopupMenuOwnerWindow* /*owner*/, int /*key*/) { return kPassOn; }

    /// A shortcut that means a command; it comes in place of `onKeyDown`.
    virtual int onCommand(PopupMenuOwnerWindow* /*owner*/, int /*command*/) { return kPassOn; }

    /// The window lost the keyboard focus, so keys that are down will report no release. `owner`
    /// may be null.
    virtual int onFocusLost(PopupMenuOwnerWindow* /*owner*/) { return kPassOn; }
};

} // namespace TUtils
