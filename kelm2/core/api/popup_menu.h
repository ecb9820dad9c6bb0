// How a host plug-in adds its own items to the context menu of the render view.
#pragma once

#include "foundation/text/char_string.h"

#include <cstdint>

namespace TUtils {

/// Any value that is not listed gives the arrow.
enum class CursorKind : std::int32_t {
    Arrow = 0,
    CrossHair = 1,
    Move = 2,
};

/// The window that an event or a menu belongs to. Implemented by the render view's widget.
class PopupMenuOwnerWindow {
public:
    virtual ~PopupMenuOwnerWindow() = default;

    /// Changes the pointer's shape over the window.
    virtual void setCursor(CursorKind kind) = 0;

    /// For windows that must be told to follow the pointer beyond their edges. The render view
    /// does so of itself, and ignores both calls.
    virtual void capturePointer() {}
    virtual void releasePointer() {}
};

/// A menu that is being filled. Implemented by the window; valid only during the call that
/// receives it.
class PopupMenu {
public:
    virtual ~PopupMenu() = default;

    /// Appends an item with the UTF-8 `text`.
    virtual void addItem(int id, const char* text, bool checkable, bool enabled) = 0;
    virtual void addSeparator() = 0;

    virtual void enableItem(int id, bool enabled) = 0;
    virtual void checkItem(int id, bool checked) = 0;

    virtual int getItemCount() const { return 0; }

    /// By the item's place in the menu, separators included; empty outside it.
    virtual CharString getItemText(int /*position*/) const { return {}; }
};

/// A contributor to the context menu. Implemented and owned by the host, and called on the
/// window's thread; see `TovanKELM2Core::addPopupMenuCallback`.
class CustomPopupMenuCallback {
public:
    virtual ~CustomPopupMenuCallback() = default;

    /// The menu is about to open. Add items with consecutive ids from `firstId` and set `endId`
    /// to one past the last of them; it comes in equal to `firstId`, which means no items. The
    /// ids may differ from one menu to the next.
    virtual void addItems(PopupMenuOwnerWindow* owner, PopupMenu& menu, int firstId,
                          int& endId) = 0;

    /// The menu was shown and has closed, whether or not an item was picked.
    virtual void menuClosed(PopupMenuOwnerWindow* owner, PopupMenu& menu) = 0;

    /// The user picked the item that `addItems` added under `id`.
    virtual void itemChosen(PopupMenuOwnerWindow* owner, int id) = 0;
};

} // namespace TUtils
