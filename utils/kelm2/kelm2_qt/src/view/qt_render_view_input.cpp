// The render view widget's input events and its context menu.
#include "utils/kelm2/kelm2_qt/src/view/qt_render_view.h"

#include "kelm2/core/actions/popup_menus_manager.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/preferences/user_preferences.h"
#include "kelm2/core/view/render_view.h"
#include "utils/kelm2/kelm2_qt/src/common/wheel_delta.h"
#include "utils/kelm2/kelm2_qt/src/view/qmenu_popup_menu.h"

#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

#include <cmath>

namespace kelm {
namespace {

using Listener = TUtils::InputEventsListener;
using Owner = TUtils::PopupMenuOwnerWindow;
using PointerHook = int (Listener::*)(Owner*, int x, int y, bool ctrl, bool shift);

struct ButtonHooks {
    Qt::MouseButton button;
    PointerHook down;
    PointerHook up;
    PointerHook doubleClick;
};

// A button without a row here, such as a side button, is not offered to the plug-ins and goes
// straight on to the widget's own handling.
constexpr ButtonHooks kButtonHooks[] = {
    {Qt::LeftButton, &Listener::onLeftButtonDown, &Listener::onLeftButtonUp,
     &Listener::onLeftDoubleClick},
    {Qt::MiddleButton, &Listener::onMiddleButtonDown, &Listener::onMiddleButtonUp,
     &Listener::onMiddleDoubleClick},
    {Qt::RightButton, &Listener::onRightButtonDown, &Listener::onRightButtonUp,
     &Listener::onRightDoubleClick},
};

// Unit steps in view axes, where y grows downwards.
constexpr struct {
    Qt::Key key;
    Point direction;
} kArrowKeys[] = {{Qt::Key_Left, {-1, 0}},
                  {Qt::Key_Up, {0, -1}},
                  {Qt::Key_Right, {1, 0}},
                  {Qt::Key_Down, {0, 1}}};

Point toPoint(QPoint point)
{
    return {point.x(), point.y()};
}

// These answer whether a plug-in has consumed the event.

bool offer(Listener& plugins, PointerHook hook, Owner* owner, QPoint position,
           Qt::KeyboardModifiers keys)
{
    return (plugins.*hook)(owner, position.x(), position.y(), keys & Qt::ControlModifier,
                           keys & Qt::ShiftModifier) == Listener::kConsumed;
}

// The event's button picks the row of the table and `kind` the column, which holds the listener
// method to call.
bool offerButton(Listener& plugins, PointerHook ButtonHooks::*kind, Owner* owner,
                 const QMouseEvent& event)
{
    const auto* hooks = std::ranges::find(kButtonHooks, event.button(), &ButtonHooks::button);
    return hooks != std::end(kButtonHooks) &&
           offer(plugins, hooks->*kind, owner, event.pos(), event.modifiers());
}

} // namespace

bool QtRenderView::offerCrossing(QEvent& event)
{
    if (event.type() == QEvent::FocusOut)
        return members.popupMenus.onFocusLost(this) == Listener::kConsumed;
    if (event.type() != QEvent::Enter && event.type() != QEvent::Leave)
        return false;

    // Set before the plug-ins are asked, so that the picker square appears and vanishes correctly
    // even when one of them consumes the event.
    pointerInside = event.type() == QEvent::Enter;
    update();

    // Only an enter event carries a position. For a leave event the global cursor is mapped
    // instead, which can give a point outside the widget.
    const auto* entry = dynamic_cast<const QEnterEvent*>(&event);
    const QPoint position = entry ? entry->pos() : mapFromGlobal(QCursor::pos());
    const PointerHook hook = pointerInside ? &Listener::onMouseEnter : &Listener::onMouseLeave;
    return offer(members.popupMenus, hook, this, position, QGuiApplication::keyboardModifiers());
}

void QtRenderView::mouseMoveEvent(QMouseEvent* event)
{
    // A consumed move never reaches the gestures, so their last position stays as it was and no
    // new pixel information update is started.
    if (offer(members.popupMenus, &Listener::onMouseMove, this, event->pos(), event->modifiers()))
        return;

    gestures.move(toPoint(event->pos()), event->modifiers() & Qt::AltModifier);
    // Restarting a running timer would put the update off with each move until the pointer rests.
    if (!pixelInfoTimer.isActive())
        pixelInfoTimer.start();
}

void QtRenderView::mousePressEvent(QMouseEvent* event)
{
    if (offerButton(members.popupMenus, &ButtonHooks::down, this, *event))
        return;

    // The gestures take the press before the menu opens, because showing the menu blocks until it
    // is closed.
    gestures.press(event->button(), toPoint(event->pos()));
    if (event->button() == Qt::RightButton && members.popupMenus.canShowPopupMenu())
        showContextMenu(event->pos());
}

void QtRenderView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!offerButton(members.popupMenus, &ButtonHooks::up, this, *event))
        gestures.release(event->button(), toPoint(event->pos()),
                         event->modifiers() & Qt::AltModifier);
}

void QtRenderView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!offerButton(members.popupMenus, &ButtonHooks::doubleClick, this, *event) &&
        event->button() == Qt::LeftButton)
        members.renderView.setZoom(1);
}

void QtRenderView::wheelEvent(QWheelEvent* event)
{
    // A delta of zero is still offered to the plug-ins but does not zoom. The position is cut to
    // whole view pixels, 12.7 becoming 12, and the same point serves as the pivot.
    const int delta = getWheelDelta(*event);
    const Point pivot{static_cast<int>(event->position().x()),
                      static_cast<int>(event->position().y())};

    const Qt::KeyboardModifiers keys = event->modifiers();
    if (members.popupMenus.onMouseWheel(this, delta, pivot.x, pivot.y, keys & Qt::ControlModifier,
                                        keys & Qt::ShiftModifier) == Listener::kConsumed)
        return;

    if (delta > 0)
        members.renderView.zoomInAt(pivot);
    else if (delta < 0)
        members.renderView.zoomOutAt(pivot);
}

void QtRenderView::keyPressEvent(QKeyEvent* event)
{
    // The copy shortcut is announced as a command in place of a key press, so plug-ins get one
    // call for it, not two.
    const int answer = event->matches(QKeySequence::Copy)
                           ? members.popupMenus.onCommand(this, Listener::kCopyCommand)
                           : members.popupMenus.onKeyDown(this, event->key());
    if (answer == Listener::kConsumed)
        return;

    for (const auto& [key, direction] : kArrowKeys) {
        if (event->key() == key)
            return panByKey(direction, event->modifiers() & Qt::ShiftModifier);
    }
    // The base class ignores keys it has no use for, which lets Qt offer them to the parent
    // widget.
    QWidget::keyPressEvent(event);
}

void QtRenderView::keyReleaseEvent(QKeyEvent* event)
{
    if (members.popupMenus.onKeyUp(this, event->key()) != Listener::kConsumed)
        QWidget::keyReleaseEvent(event);
}

void QtRenderView::panByKey(Point direction, bool fast)
{
    const RenderViewProperties& preferences = members.userPreferences.renderView;
    const double factor = fast ? preferences.keyboardPanShiftMultiplier->getValue() : 1;
    // Scales the unit direction: left with a step of 20 and a factor of 4 gives {-80, 0}.
    const auto along = [&](double step) {
        return Point{roundToPixel(direction.x * step * factor, Rounding::Nearest),
                     roundToPixel(direction.y * step * factor, Rounding::Nearest)};
    };

    if (preferences.useOldKeyboardPan->getValue())
        return members.renderView.panByImagePixels(
            along(preferences.keyboardPanImgPixels->getValue()));

    // The step is a share of the widget's size along the axis of movement, rounded up before the
    // shift factor applies. A width of 801 and a fraction of 0.1 give 80.1, so 81 view pixels.
    const auto extent = static_cast<float>(direction.x != 0 ? width() : height());
    members.renderView.panByViewPixels(
        along(std::ceil(extent * preferences.keyboardPanDisplayFraction->getValue())));
}

void QtRenderView::showContextMenu(QPoint position)
{
    // The menu is a child of this widget and is deleted with it, which clears the QPointer. A null
    // menu after exec therefore also means that `this` must no longer be used.
    const QPointer<QMenu> menu = new QMenu(this);
    QMenuPopupMenu adapter(*menu);
    members.popupMenus.buildPopupMenu(this, adapter);

    // A menu that was left empty is neither shown nor reported as closed.
    if (!menu->isEmpty()) {
        // Null when the user dismisses the menu. The close is reported either way, and after the
        // choice if there was one.
        const QAction* const chosen = menu->exec(mapToGlobal(position));

        // The host may destroy the window while the menu is open, or in answer to it.
        if (menu && chosen)
            members.popupMenus.itemChosen(this, chosen->data().toInt());
        if (menu)
            members.popupMenus.menuClosed(this, adapter);
    }
    // Otherwise each right click would leave another child menu behind for as long as the widget
    // lives.
    if (menu)
        menu->deleteLater();
}

} // namespace kelm
