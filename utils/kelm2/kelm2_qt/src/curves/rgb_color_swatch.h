// Shows the colour under the pixel picker.
#pragma once

#include "image/color.h"

#include <QWidget>

#include <array>

class QLabel;

namespace kelm {

/// A square above three numbers. It starts inactive, and keeps its size meanwhile.
class QRgbColorSwatch final : public QWidget {
public:
    QRgbColorSwatch(QWidget* parent, int size);

    /// The labels show `values`, and the square `color`.
    void setColor(TUtils::Color values, TUtils::Color color);
    void setActive(bool on);

private:
    QWidget* const square;
    std::array<QLabel*, 3> labels{};
};

} // namespace kelm
