// How far a mouse wheel has turned.
#pragma once

#include <QWheelEvent>

namespace kelm {

/// 120 for a notch away from the user. With Alt held, X11 reports the wheel as a horizontal one.
inline int getWheelDelta(const QWheelEvent& event)
{
    const QPoint angle = event.angleDelta();
    return angle.y() != 0 ? angle.y() : angle.x();
}

} // namespace kelm
