/*
 * Implements a spin box over int or double that can be typed into, dragged and reset. Typed text
 * passes through validate, which lets unfinished or out-of-range numbers stand, and through fixup
 * when it has to become a value. A drag runs from mousePressEvent, which fixes the band and the
 * rate, through mouseMoveEvent, which starts it once the pointer leaves the box, to dragTo and
 * mouseReleaseEvent. The fields armed, dragging, dragValue and lastY carry it from event to event.
 */
#include "utils/kelm2/kelm2_qt/src/common/widgets/custom_spin_box.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QStyleOptionSpinBox>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <type_traits>

namespace kelm {

namespace {

constexpr double kStepsPerPixel = 0.5;
constexpr double kReferenceDpi = 96;
// The band stops this many pixels short of the screen's top and bottom, so the pointer can reach
// its edge before the screen stops it.
constexpr int kScreenEdge = 8;

/// A move across this share of the band is the echo of a wrap, not the user's.
constexpr double kJumpShare = 0.8;

constexpr const char* kWidestText = "-100.000 ";
constexpr int kCursorWidth = 2;

/// A double click selects the whole number, and a third click the word under the pointer.
class CustomSpinBoxLineEdit final : public QLineEdit {
protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        selectAll();
        tripleClickEnd.setRemainingTime(QApplication::doubleClickInterval());
        doubleClickPosition = event->pos();
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // Qt reports the third click as a plain press. One soon after the double click and close
        // to it goes to the base class as a double click, which selects a word. The timer starts
        // out expired, so a first press is an ordinary one.
        const int distance = (event->pos() - doubleClickPosition).manhattanLength();
        if (!tripleClickEnd.hasExpired() && distance < QApplication::startDragDistance())
            QLineEdit::mouseDoubleClickEvent(event);
        else
            QLineEdit::mousePressEvent(event);
    }

private:
    QPoint doubleClickPosition;
    QDeadlineTimer tripleClickEnd;
};

/// A sign and digits; a real number may also have a decimal point and an exponent, whose digits
/// are still missing while it is being typed.
bool matchesNumber(const QString& text, bool real, bool finished)
{
    static const QRegularExpression kWhole(QStringLiteral("^[-+]?\\d+$"));
    static const QRegularExpression kReal(
        QStringLiteral("^[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?$"));
    static const QRegularExpression kRealBeingTyped(
        QStringLiteral("^[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d*)?$"));
    const QRegularExpression& pattern = !real ? kWhole : finished ? kReal : kRealBeingTyped;
    return pattern.match(text).hasMatch();
}

double getDragFactor(Qt::KeyboardModifiers modifiers)
{
    if (modifiers.testFlag(Qt::ControlModifier))
        return 10;
    return modifiers.testFlag(Qt::AltModifier) ? 0.1 : 1;
}

} // namespace

template <class T, class SpinBox>
CustomSpinBox<T, SpinBox>::CustomSpinBox(T defaultValue) : defaultValue(defaultValue)
{
    this->setLineEdit(new CustomSpinBoxLineEdit);
    this->setFocusPolicy(Qt::StrongFocus);
    // valueChanged then waits until the typing ends, instead of coming with each key.
    this->setKeyboardTracking(false);
}

template <class T, class SpinBox>
QSize CustomSpinBox<T, SpinBox>::sizeHint() const
{
    // A style sheet may change the font, so it has to be applied before the text is measured.
    this->ensurePolished();
    const QSize contents(this->fontMetrics().horizontalAdvance(kWidestText) + kCursorWidth,
                         this->lineEdit()->minimumSizeHint().height());

    QStyleOptionSpinBox option;
    this->initStyleOption(&option);
    return this->style()->sizeFromContents(QStyle::CT_SpinBox, &option, contents, this);
}

template <class T, class SpinBox>
QValidator::State CustomSpinBox<T, SpinBox>::validate(QString& text, int& position) const
{
    const QChar separator = this->locale().groupSeparator();
    // Replacing one character by one keeps `position` right. With an English locale "1,5" becomes
    // "1.5"; with a German one "1.5" becomes "1,5".
    if constexpr (std::is_floating_point_v<T>)
        text.replace(separator, this->locale().decimalPoint());
    else if (text.contains(separator))
        return QValidator::Invalid;

    const QValidator::State state = SpinBox::validate(text, position);
    if (state != QValidator::Invalid)
        return state;
    // The base class may refuse a number beyond the range or an unfinished "1e". Calling it
    // intermediate lets the typing go on and leaves the rest to fixup.
    const bool typesNumber = matchesNumber(toPlainNumber(text), std::is_floating_point_v<T>, false);
    return typesNumber ? QValidator::Intermediate : QValidator::Invalid;
}

template <class T, class SpinBox>
void CustomSpinBox<T, SpinBox>::fixup(QString& text) const
{
    const QString number = toPlainNumber(text);
    if (!matchesNumber(number, std::is_floating_point_v<T>, true)) {
        SpinBox::fixup(text);
        return;
    }

    // One too large or too small for a double is still held to its limit.
    bool ok = false;
    double value = number.toDouble(&ok);
    if (!ok && number.contains(QLatin1String("e-"), Qt::CaseInsensitive))
        value = 0;
    else if (!ok)
        value = std::numeric_limits<double>::infinity() * (number.startsWith('-') ? -1 : 1);

    // Clamped as a double, since casting a value that an int cannot hold is undefined. With a
    // range of 0 to 100, "99999999999" gives 100.
    const double held = std::clamp<double>(value, this->minimum(), this->maximum());
    text = this->prefix() + this->textFromValue(static_cast<T>(held)) + this->suffix();
}

template <class T, class SpinBox>
QString CustomSpinBox<T, SpinBox>::toPlainNumber(const QString& text) const
{
    QString number = text;
    if (number.startsWith(this->prefix()) && number.endsWith(this->suffix()))
        number = number.mid(this->prefix().size(),
                            number.size() - this->prefix().size() - this->suffix().size());
    return number.trimmed().replace(this->locale().decimalPoint(), QLatin1Char('.'));
}

template <class T, class SpinBox>
void CustomSpinBox<T, SpinBox>::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        armed = true;
        band = this->screen()->availableGeometry().adjusted(0, kScreenEdge, 0, -kScreenEdge);

        const int dpi = this->logicalDpiY();
        // A step of 1 gives 0.5 for a pixel at 96 DPI and 0.25 at 192, so the same distance on the
        // screen counts the same.
        rate = this->singleStep() * kStepsPerPixel * (dpi > 0 ? kReferenceDpi / dpi : 1);

        // With a modifier the press is kept from the base class, so the arrow does not step before
        // the drag.
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
            this->setCursor(Qt::SizeVerCursor);
            return;
        }
    }
    SpinBox::mousePressEvent(event);
}

template <class T, class SpinBox>
void CustomSpinBox<T, SpinBox>::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging) {
        dragTo(event->globalPos(), event->modifiers());
    } else if (armed && !this->rect().contains(event->pos())) {
        dragging = true;
        dragValue = this->value();
        // The drag is measured from here, so the way out of the box changes nothing.
        lastY = event->globalY();
        this->setCursor(Qt::SizeVerCursor);
    }
    SpinBox::mouseMoveEvent(event);
}

template <class T, class SpinBox>
void CustomSpinBox<T, SpinBox>::dragTo(QPoint position, Qt::KeyboardModifiers modifiers)
{
    const int rise = lastY - position.y();
    // After a wrap an event from the old edge may still arrive. In a band from 8 to 1071 a move of
    // 850 pixels or more is dropped, and lastY stays at the new edge.
    if (rise == 0 || std::abs(rise) >= static_cast<int>((band.bottom() - band.top()) * kJumpShare))
        return;

    lastY = position.y();
    // `rise` was taken before, so the pixels up to the edge still count. lastY moves along with
    // the pointer, so the wrap itself adds nothing.
    if (rise < 0 ? lastY >= band.bottom() : lastY <= band.top()) {
        lastY = rise < 0 ? band.top() : band.bottom();
        QCursor::setPos(position.x(), lastY);
    }

    dragValue += rise * rate * getDragFactor(modifiers);
    // dragValue keeps fractions and overshoot. At 0.5 for a pixel, an int box at 10 holds 10.5
    // after one pixel and still shows 10, then 11 after two. Past a limit, the pointer has to come
    // back as far before the value moves again.
    this->setValue(static_cast<T>(std::clamp<double>(dragValue, this->minimum(), this->maximum())));
}

template <class T, class SpinBox>
void CustomSpinBox<T, SpinBox>::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Also undoes the cursor of a press with a modifier that did not become a drag.
        this->unsetCursor();
        armed = false;
        dragging = false;
    }
    SpinBox::mouseReleaseEvent(event);
}

template <class T, class SpinBox>
void CustomSpinBox<T, SpinBox>::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

template <class T, class SpinBox>
void CustomSpinBox<T, SpinBox>::contextMenuEvent(QContextMenuEvent* event)
{
    if (isOnArrow(event->pos()))
        this->setValue(defaultValue);
    else
        SpinBox::contextMenuEvent(event);
}

template <class T, class SpinBox>
void CustomSpinBox<T, SpinBox>::timerEvent(QTimerEvent* event)
{
    // The arrow on which a drag began still counts as held, and would start to repeat.
    if (!dragging)
        SpinBox::timerEvent(event);
}

template <class T, class SpinBox>
bool CustomSpinBox<T, SpinBox>::isOnArrow(QPoint position) const
{
    QStyleOptionSpinBox option;
    this->initStyleOption(&option);

    const auto isOn = [&](QStyle::SubControl arrow) {
        return this->style()
            ->subControlRect(QStyle::CC_SpinBox, &option, arrow, this)
            .contains(position);
    };
    return isOn(QStyle::SC_SpinBoxUp) || isOn(QStyle::SC_SpinBoxDown);
}

// The header declares these two as extern, and their bodies are compiled here. Another pair of
// types needs a line in both places.
template class CustomSpinBox<int, QSpinBox>;
template class CustomSpinBox<double, QDoubleSpinBox>;

} // namespace kelm
