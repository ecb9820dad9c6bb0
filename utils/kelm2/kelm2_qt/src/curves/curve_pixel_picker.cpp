/*
 * Turns clicks and drags in the render view into edits on the curve canvas, by way of an event
 * filter on the whole application that is installed only while the picker is on. A left press
 * starts a marker drag on the canvas, moves are swallowed and passed on as vertical offsets from
 * the press, and the release ends it. Colours arrive separately through onPixelSelectedChanged and
 * go to the canvas and the swatch. A change of the size or of the on state is announced by signal
 * and to the render view.
 */
#include "utils/kelm2/kelm2_qt/src/curves/curve_pixel_picker.h"

#include "foundation/localization/localization_manager.h"
#include "utils/kelm2/kelm2_qt/src/common/box_layouts.h"
#include "utils/kelm2/kelm2_qt/src/common/scoped_bool_restore.h"
#include "utils/kelm2/kelm2_qt/src/common/ui_context.h"
#include "utils/kelm2/kelm2_qt/src/common/wheel_delta.h"
#include "utils/kelm2/kelm2_qt/src/curves/canvas/curve_canvas.h"
#include "utils/kelm2/kelm2_qt/src/curves/compact_list.h"
#include "utils/kelm2/kelm2_qt/src/curves/rgb_color_swatch.h"
#include "utils/kelm2/kelm2_qt/src/view/qt_render_view.h"

#include <QApplication>
#include <QMouseEvent>
#include <QToolButton>

namespace kelm {
namespace {

constexpr int kSizes[] = {1, 3, 5, 11, 31};
constexpr int kSwatchSide = 32;

/// The hot spot is the tip of the pipette.
QCursor makePickerCursor(int side)
{
    // The hot spot is measured on a grid of 24: a side of 48 puts it at (4, 44).
    return QCursor(QIcon(":icons/color_picker_cursor.svg").pixmap(side), 2 * side / 24,
                   22 * side / 24);
}

} // namespace

CurvePixelPicker::CurvePixelPicker(TovanQtCurveWidget& canvas, const UIContext& ui,
                                   const LocalizationManager& localization,
                                   QtRenderView* renderView)
    : canvas(canvas),
      renderView(renderView),
      pickerCursor(makePickerCursor(ui.iconSize().width())),
      button(new QToolButton),
      sizeList(new CompactList),
      swatch(new QRgbColorSwatch(this, ui.scaled(kSwatchSide)))
{
    button->setText(localization.translate("拾取"));
    button->setToolTip(localization.translate(
        "Use the color picker to create and modify points directly from the render view"));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIcon(ui.icons.getIcon(kIconColorPicker));
    button->setIconSize(ui.iconSize());
    button->setCheckable(true);
    button->setEnabled(renderView != nullptr);
    connect(button, &QToolButton::toggled, this, &CurvePixelPicker::setActive);

    for (const int size : kSizes)
        sizeList->addListItem(QStringLiteral("%1x%1").arg(size), size);
    // Selected before the signal is connected, so that construction announces no size.
    sizeList->setCurrentRow(0);
    connect(sizeList, &QListWidget::currentRowChanged, this, &CurvePixelPicker::announceSize);

    QVBoxLayout* const column = createVBoxLayout(ui.scaled(4));
    for (QWidget* part : std::initializer_list<QWidget*>{button, sizeList, swatch})
        column->addWidget(part, 0, Qt::AlignHCenter);
    column->addStretch();
    setLayout(column);
}

/// The canvas may be gone already, so only the render view is put right.
CurvePixelPicker::~CurvePixelPicker()
{
    // The application filter needs no removal here, since Qt drops a filter object when it is
    // destroyed.
    if (active && renderView) {
        renderView->unsetCursor();
        renderView->setPickedPixel(false, 0, 0);
    }
}

void CurvePixelPicker::setActive(bool on)
{
    // Stops the recursion too: setChecked below emits toggled, which calls this method again with
    // the same value.
    if (!renderView || std::exchange(active, on) == on)
        return;

    button->setChecked(on);
    swatch->setActive(on);
    if (on) {
        renderView->setCursor(pickerCursor);
        parentWidget()->setCursor(pickerCursor);
        qApp->installEventFilter(this);
    } else {
        // Ends the drag first, because that sets the pipette cursor on the view again, which
        // unsetCursor then removes.
        endDrag();
        takesKeys = false;
        renderView->unsetCursor();
        parentWidget()->unsetCursor();
        qApp->removeEventFilter(this);
    }
    announceSize();
}

void CurvePixelPicker::onPixelSelectedChanged(TUtils::Color color, TUtils::Color dcCorrected)
{
    // A sample may arrive after the picker was switched off.
    if (!active)
        return;

    canvas.updateSelectedPixel(color);
    swatch->setColor(color, dcCorrected);
}

int CurvePixelPicker::getSizeRow() const
{
    // The current row is -1 when there is none; the first size then counts.
    return std::max(sizeList->currentRow(), 0);
}

void CurvePixelPicker::setSizeRow(int row)
{
    sizeList->setCurrentRow(row);
}

void CurvePixelPicker::announceSize()
{
    const int size = sizeList->getValue(getSizeRow());
    Q_EMIT sampleSizeChanged(active ? size : 0);
    if (renderView)
        renderView->setPickedPixel(active, size, size);
}

bool CurvePixelPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        return takesKeys && redirectKey(*watched, *event);
    return watched == renderView && filterRenderViewEvent(*event);
}

/// Popups, dialogs and the host's windows keep their keys. A key that the canvas does not use
/// goes on to the canvas's parents, as from a widget that grabs the keyboard.
bool CurvePixelPicker::redirectKey(QObject& receiver, QEvent& event)
{
    const auto* widget = qobject_cast<QWidget*>(&receiver);
    // A key the canvas ignores climbs to its parents and passes this filter again; the redirecting
    // flag lets it through instead of sending it back to the canvas without end.
    if (!widget || redirecting || widget == &canvas || widget->window() != canvas.window())
        return false;

    const ScopedBoolRestore guard(redirecting);
    QApplication::sendEvent(&canvas, &event);
    event.accept(); // The canvas and its parents have had it; those of the receiver need not.
    return true;
}

bool CurvePixelPicker::filterRenderViewEvent(QEvent& event)
{
    if (const auto* wheel = dynamic_cast<QWheelEvent*>(&event);
        wheel && (wheel->modifiers() & Qt::ControlModifier)) {
        // One step back is count - 1 steps forward, so the remainder never gets negative: from row
        // 0 of 5, 0 + 4 gives row 4, and from row 4, 4 + 1 wraps to row 0.
        const int step = getWheelDelta(*wheel) > 0 ? 1 : sizeList->count() - 1;
        setSizeRow((getSizeRow() + step) % sizeList->count());
        return true;
    }

    const auto* mouse = dynamic_cast<QMouseEvent*>(&event);
    const bool leftButton = mouse && mouse->button() == Qt::LeftButton;
    if (!dragOrigin) {
        if (leftButton && event.type() == QEvent::MouseButtonPress)
            beginDrag(mouse->globalPos());
        // The view still gets the press, even one that began a drag.
        return false;
    }

    if (leftButton && event.type() == QEvent::MouseButtonRelease)
        endDrag();
    else if (event.type() == QEvent::MouseMove)
        canvas.dragMarkerBy(mouse->globalY() - dragOrigin->y());
    // During a drag the mouse events end here, while others, such as paint events, still reach the
    // view.
    return mouse != nullptr;
}

void CurvePixelPicker::beginDrag(QPoint globalPosition)
{
    if (!canvas.beginMarkerDrag())
        return;

    dragOrigin = globalPosition;
    takesKeys = true;
    renderView->setCursor(Qt::SizeVerCursor);
}

/// The view has seen the press and none of the drag, so for it the button rises where it fell.
void CurvePixelPicker::endDrag()
{
    if (!dragOrigin)
        return;

    // Cleared before the release is sent, since that event passes the filter as well and would be
    // swallowed as part of the drag.
    const QPoint origin = *std::exchange(dragOrigin, std::nullopt);
    canvas.endMarkerDrag();
    QCursor::setPos(origin);
    renderView->setCursor(pickerCursor);

    QMouseEvent release(QEvent::MouseButtonRelease, renderView->mapFromGlobal(origin), origin,
                        Qt::LeftButton, {}, {});
    QApplication::sendEvent(renderView, &release);
}

} // namespace kelm
