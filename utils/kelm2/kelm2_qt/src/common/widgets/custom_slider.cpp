/*
 * Builds sliders that share one style, whose hint makes any of the three main mouse buttons move
 * the handle straight to the click, and that pass the wheel on to their parent while unfocused.
 */
#include "utils/kelm2/kelm2_qt/src/common/widgets/custom_slider.h"

#include <QWheelEvent>

namespace kelm {

void CustomQSlider::wheelEvent(QWheelEvent* event)
{
    if (hasFocus())
        QSlider::wheelEvent(event);
    else
        event->ignore();
}

CustomQSlider* CustomSliderStyle::createSlider(Qt::Orientation orientation, const QMargins& margins)
{
    auto* const slider = new CustomQSlider(orientation);
    slider->setFocusPolicy(Qt::StrongFocus);
    // The slider does not take ownership of the style.
    slider->setStyle(this);
    slider->setContentsMargins(margins);
    return slider;
}

int CustomSliderStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                 QStyleHintReturn* returnData) const
{
    if (hint == SH_Slider_AbsoluteSetButtons)
        return static_cast<int>(Qt::LeftButton | Qt::RightButton | Qt::MiddleButton);
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

} // namespace kelm
