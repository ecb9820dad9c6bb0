// Lets the user type a point's coordinates.
#pragma once

#include "kelm2/properties/curves/bezier_point.h"

#include <QFrame>

#include <functional>

class QDoubleSpinBox;
class QFormLayout;

namespace kelm {

/// Return goes from x to y, and then applies both. It deletes itself when it closes.
class QPointEntryPopup final : public QFrame {
public:
    using Vector2d = TUtils::Bezier::Vector2d;

    QPointEntryPopup(QWidget* parent, Vector2d position, std::function<void(Vector2d)> apply);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    static QDoubleSpinBox* addBox(QFormLayout& form, const char* label, float value);

    const std::function<void(Vector2d)> apply;
    QDoubleSpinBox* xBox = nullptr;
    QDoubleSpinBox* yBox = nullptr;
};

} // namespace kelm
