/*
 * Makes the labels of editor rows, which differ in what happens when the row is too narrow: the
 * text is elided, wrapped or scrolled sideways. All of them pass through setUpRowLabel for plain
 * text and a common size policy, which the wrapped label then loosens. The scrolled ones are put
 * into a scroll area without visible bars, which turns an ordinary wheel movement into a sideways
 * one.
 */
#include "utils/kelm2/kelm2_qt/src/properties/rows/row_labels.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace kelm {

namespace {

class LabelWithCheckBuddy final : public QLabel {
public:
    explicit LabelWithCheckBuddy(QCheckBox& checkBox) : checkBox(checkBox) {}

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release outside the label does nothing. Inside, any button moves the focus to the
        // check box but only the left one clicks it; click() acts as a user's click would and does
        // nothing on a disabled box.
        if (rect().contains(event->pos())) {
            checkBox.setFocus(Qt::OtherFocusReason);
            if (event->button() == Qt::LeftButton)
                checkBox.click();
        }
        QLabel::mouseReleaseEvent(event);
    }

private:
    QCheckBox& checkBox;
};

constexpr QChar kEllipsis(0x2026);

/// Plain text only.
class ElidedLabel final : public QLabel {
public:
    /// Room for the first character and the ellipsis.
    QSize minimumSizeHint() const override
    {
        const QSize whole = QLabel::minimumSizeHint();
        if (text().isEmpty())
            return whole;

        const QMargins frame = contentsMargins();
        // Counts the same insets that paintEvent takes off, so at this width the ellipsis still
        // fits. If the character and ellipsis need 20 pixels, a 200 pixel label may shrink to 20,
        // while one of 4 pixels stays at 4.
        const int cut = fontMetrics().horizontalAdvance(text().left(1) + kEllipsis) + frame.left() +
                        frame.right() + 2 * margin();
        return {std::min(whole.width(), cut), whole.height()};
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const int inset = margin();
        const QRect area = contentsRect().adjusted(inset, inset, -inset, -inset);
        // Only the painted text is cut. text() keeps the whole, so the size hint does not shrink
        // along with the label.
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
        if (shown == text()) {
            QLabel::paintEvent(event);
            return;
        }

        QPainter painter(this);
        // QLabel's own painting is skipped on this path, so the frame has to be drawn here.
        // visualAlignment then swaps left and right for right-to-left layouts.
        drawFrame(&painter);
        style()->drawItemText(&painter, area,
                              QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                              isEnabled(), shown, foregroundRole());
    }
};

/// As high as its label, and as narrow as need be.
class HorizontalScrollArea final : public QScrollArea {
public:
    explicit HorizontalScrollArea(QLabel* label)
    {
        setFocusPolicy(Qt::NoFocus);
        setFrameShape(NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A hidden bar still scrolls, which the horizontal one relies on. The vertical one is
        // disabled so that the wheel cannot shift the label up or down.
        verticalScrollBar()->setEnabled(false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAlignment(Qt::AlignVCenter);
        // The label fills a wide area but is not squeezed below its minimum size hint, which for
        // an unwrapped QLabel covers the whole text. What sticks out is what can be scrolled.
        setWidgetResizable(true);
        setWidget(label);
    }

    QSize sizeHint() const override { return widget()->sizeHint(); }

    QSize minimumSizeHint() const override
    {
        const QSize whole = sizeHint();
        // A label of 200 by 16 may shrink to 32 by 16; one of 20 by 16 keeps its width.
        return whole.boundedTo({2 * whole.height(), whole.height()});
    }

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        // A wheel or touchpad that already moves sideways needs no turning.
        if (event->angleDelta().x() != 0) {
            QScrollArea::wheelEvent(event);
            return;
        }

        // Swaps the axes: a turn of (0, 120) becomes (120, 0).
        QWheelEvent sideways(event->position(), event->globalPosition(),
                             event->pixelDelta().transposed(), event->angleDelta().transposed(),
                             event->buttons(), event->modifiers(), event->phase(),
                             event->inverted());
        QScrollArea::wheelEvent(&sideways);

        // A label that has nowhere to go leaves the wheel to the panel.
        event->setAccepted(sideways.isAccepted());
    }
};

QLabel* setUpRowLabel(QLabel* label, const QString& text)
{
    // Without this QLabel guesses the format, and a text with tags in it would be shown as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return label;
}

} // namespace

QLabel* makeRowLabel(const QString& text)
{
    return setUpRowLabel(new ElidedLabel, text);
}

QLabel* makeWrappedRowLabel(const QString& text)
{
    QLabel* const label = setUpRowLabel(new QLabel, text);
    label->setWordWrap(true);
    // An explicit minimum overrides the size hint, which would hold the row at the width of the
    // longest word. It is 1 because Qt takes 0 for not set.
    label->setMinimumWidth(1);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return label;
}

QLabel* makeCheckBoxLabel(const QString& text, QCheckBox& checkBox)
{
    QLabel* const label = setUpRowLabel(new LabelWithCheckBuddy(checkBox), text);
    // Copied once, so the check box needs its tool tip before this call.
    label->setToolTip(checkBox.toolTip());
    return label;
}

void addLabelInScrollArea(QBoxLayout& layout, QLabel* label, int gap)
{
    layout.addSpacing(gap);
    layout.addWidget(new HorizontalScrollArea(label));
}

void addLabelInScrollArea(QBoxLayout& layout, const QString& text, int gap)
{
    addLabelInScrollArea(layout, setUpRowLabel(new QLabel, text), gap);
}

} // namespace kelm
