/*
 * Draws a progress bar with its text on top, left-aligned, and leaves the area blank while it is
 * off or has nothing to show. The setters store their state first and then repaint synchronously,
 * without waiting for the event loop.
 */
#include "utils/kelm2/kelm2_qt/src/shell/status/kelm_progress_bar.h"

#include <QPainter>

#include <algorithm>
#include <utility>

namespace kelm {

namespace {

constexpr int kSteps = 1000;
constexpr int kTextMargin = 10;

/// NaN gives 0.
int toSteps(float fraction)
{
    // Clamped above and cut to whole steps: 0.4567 gives 456, and 2.0 gives 1000.
    return fraction > 0.0f ? static_cast<int>(std::min(fraction, 1.0f) * kSteps) : 0;
}

} // namespace

KELMProgressBar::KELMProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setRange(0, kSteps);
    setTextVisible(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

void KELMProgressBar::setProgressEnabled(bool enabled)
{
    if (std::exchange(progressEnabled, enabled) != enabled)
        repaint();
}

void KELMProgressBar::setProgressTextAndValue(const QString& text, float fraction)
{
    const bool textChanged = std::exchange(progressText, text) != text;
    // Text and fraction are stored before `setValue`, which may paint at once and so run
    // `paintEvent` with them.
    progressValue = fraction;
    setValue(toSteps(fraction));
    if (textChanged)
        repaint();
}

void KELMProgressBar::paintEvent(QPaintEvent* event)
{
    // A text without a value is still drawn, over an empty bar.
    if (!progressEnabled || (progressValue < 0.0f && progressText.isEmpty()))
        return;

    QProgressBar::paintEvent(event);
    QPainter(this).drawText(rect().adjusted(kTextMargin, 0, -kTextMargin, 0),
                            Qt::AlignLeft | Qt::AlignVCenter, progressText);
}

} // namespace kelm
