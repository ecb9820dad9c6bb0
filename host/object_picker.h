// A plug-in of the render view: choose an object by clicking on it.
#pragma once

#include "kelm2/core/api/core.h"
#include "kelm2/core/api/input_events.h"
#include "kelm2/core/api/popup_menu.h"

#include <functional>

namespace host {

/// Adds an item to the view's context menu, after which it takes the next left press for itself.
class ObjectPicker final : TUtils::CustomPopupMenuCallback, TUtils::InputEventsListener {
public:
    /// `onPicked` receives image pixels. The picker is registered for as long as it lives.
    ObjectPicker(kelm::TovanKELM2Core& core, std::function<void(int x, int y)> onPicked);
    ~ObjectPicker() override;

private:
    using Window = TUtils::PopupMenuOwnerWindow;

    void addItems(Window* owner, TUtils::PopupMenu& menu, int firstId, int& endId) override;
    void menuClosed(Window*, TUtils::PopupMenu&) override {}
    void itemChosen(Window* owner, int id) override;

    int onMouseMove(Window* owner, int x, int y, bool ctrl, bool shift) override;
    int onLeftButtonDown(Window* owner, int x, int y, bool ctrl, bool shift) override;

    void setPicking(Window& owner, bool on);

    kelm::TovanKELM2Core& core;
    const std::function<void(int x, int y)> onPicked;
    bool picking = false;
};

} // namespace host
