// A compact spin box whose value can be dragged, and reset from its arrows.
#pragma once

#include <QSpinBox>

namespace kelm {

/// A press on an arrow and a vertical drag change the value by half a step for each pixel at 96
/// DPI: ten times that with Ctrl, a tenth with Alt. A right click on an arrow sets the default. The
/// wheel is left to the panel around it.
template <class T, class SpinBox>
class CustomSpinBox : public SpinBox {
public:
    explicit CustomSpinBox(T defaultValue);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    /// No text holds a group separator: a number box reads it as the decimal point, which the
    /// user may have meant in either form, and a box of integers refuses it.
    QValidator::State validate(QString& text, int& position) const override;

    /// A number beyond the range is taken while it is typed, and held to the nearest limit when
    /// the typing ends.
    void fixup(QString& text) const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void dragTo(QPoint position, Qt::KeyboardModifiers modifiers);
    bool isOnArrow(QPoint position) const;

    /// `text` without prefix, suffix and spaces, with "." for the decimal point.
    QString toPlainNumber(const QString& text) const;

    const T defaultValue;

    bool armed = false;    ///< The left button went down on the box.
    bool dragging = false; ///< And the pointer has left the box since.
    QRect band;            ///< The pointer wraps around at its top and bottom.
    double rate = 0;       ///< Change of value for each pixel.
    double dragValue = 0;  ///< Neither rounded nor clamped.
    int lastY = 0;
};

using IntSpinBox = CustomSpinBox<int, QSpinBox>;
using FloatSpinBox = CustomSpinBox<double, QDoubleSpinBox>;

extern template class CustomSpinBox<int, QSpinBox>;
extern template class CustomSpinBox<double, QDoubleSpinBox>;

} // namespace kelm
