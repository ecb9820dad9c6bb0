// A slider whose handle jumps to a click, and which leaves the wheel to the panel around it.
#pragma once

#include <QProxyStyle>
#include <QSlider>

namespace kelm {

/// The wheel changes its value only while it has the focus.
class CustomQSlider : public QSlider {
public:
    using QSlider::QSlider;

protected:
    void wheelEvent(QWheelEvent* event) override;
};

/// Must outlive its sliders. It makes a base style of its own: a proxy deletes its base, so it
/// cannot borrow the application's.
class CustomSliderStyle : public QProxyStyle {
public:
    /// The layout that the slider is given to owns it.
    CustomQSlider* createSlider(Qt::Orientation orientation, const QMargins& margins = {});

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
};

} // namespace kelm
