// What is drawn over the image, apart from the render region. GUI thread only.
#pragma once

#include "kelm2/core/api/geometry.h"

#include <QColor>

#include <cstdint>

class QElapsedTimer;
class QPainter;
class QRect;

namespace kelm {

struct CoreMembers;

/// A colour for each machine and thread; neighbouring keys give colours far apart.
QColor getBucketColor(std::uint32_t key);

/// The outline and the name of each bucket that is being rendered.
void paintBucketMarkers(QPainter& painter, const CoreMembers& members);

void paintSplitLines(QPainter& painter, const CoreMembers& members, Size viewSize);

/// A square of `size` image pixels around `pointer`, cut off at the image's border.
void paintPickerSquare(QPainter& painter, const CoreMembers& members, Point pointer, Size size);

/// The debugging aids: a frame around what was repainted, and how long that took.
void paintTimingText(QPainter& painter, const CoreMembers& members, const QRect& repainted,
                     const QElapsedTimer& timer);

} // namespace kelm
