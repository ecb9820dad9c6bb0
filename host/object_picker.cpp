/*
 * Adds a toggle to the render view's context menu that turns the next left press into an object
 * pick. `itemChosen` flips the mode, the mouse handlers consume events only while it is on, and
 * the press ends it and passes image coordinates to `onPicked`.
 */
#include "host/object_picker.h"

namespace host {

ObjectPicker::ObjectPicker(kelm::TovanKELM2Core& core, std::function<void(int x, int y)> onPicked)
    : core(core), onPicked(std::move(onPicked))
{
    core.addPopupMenuCallback(this);
    core.addInputEventsListener(this);
}

ObjectPicker::~ObjectPicker()
{
    core.removeInputEventsListener(this);
    core.removePopupMenuCallback(this);
}

void ObjectPicker::addItems(Window* /*owner*/, TUtils::PopupMenu& menu, int firstId, int& endId)
{
    menu.addItem(firstId, "Pick the object to isolate", true, true);
    menu.checkItem(firstId, picking);
    endId = firstId + 1;
}

void ObjectPicker::itemChosen(Window* owner, int /*id*/)
{
    setPicking(*owner, !picking);
}

/// Keeps the view from choosing its own cursor meanwhile.
int ObjectPicker::onMouseMove(Window* /*owner*/, int /*x*/, int /*y*/, bool /*ctrl*/,
                              bool /*shift*/)
{
    return picking ? kConsumed : kPassOn;
}

int ObjectPicker::onLeftButtonDown(Window* owner, int x, int y, bool /*ctrl*/, bool /*shift*/)
{
    if (!picking)
        return kPassOn;

    // Picking ends before the callback runs, so the cursor is already back by then. `viewToImage`
    // overwrites x and y in place.
    setPicking(*owner, false);
    core.viewToImage(x, y, kelm::Rounding::Down);
    onPicked(x, y);
    return kConsumed;
}

void ObjectPicker::setPicking(Window& owner, bool on)
{
    picking = on;
    owner.setCursor(on ? TUtils::CursorKind::CrossHair : TUtils::CursorKind::Arrow);
}

} // namespace host
