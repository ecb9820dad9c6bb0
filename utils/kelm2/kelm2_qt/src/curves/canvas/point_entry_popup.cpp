/*
 * Lets the user type a point's coordinates in a popup and hands them to a callback. Return or
 * Enter moves from x to y and, pressed in y, applies both and closes; Escape closes without
 * applying.
 */
#include "utils/kelm2/kelm2_qt/src/curves/canvas/point_entry_popup.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QKeyEvent>

namespace kelm {
namespace {

void startTyping(QDoubleSpinBox& box)
{
    box.setFocus(Qt::OtherFocusReason);
    box.selectAll();
}

} // namespace

QPointEntryPopup::QPointEntryPopup(QWidget* parent, Vector2d position,
                                   std::function<void(Vector2d)> apply)
    : QFrame(parent, Qt::Popup), apply(std::move(apply))
{
    // Closing also deletes the popup, so it must be created with `new` and not be used after it
    // has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* const form = new QFormLayout(this);
    xBox = addBox(*form, "x:", position.x);
    yBox = addBox(*form, "y:", position.y);
}

QDoubleSpinBox* QPointEntryPopup::addBox(QFormLayout& form, const char* label, float value)
{
    auto* const box = new QDoubleSpinBox;
    // Decimals and range come before the value, because `setValue` rounds and clamps to what is
    // set at that moment.
    box->setDecimals(3);
    box->setSingleStep(0.001);
    box->setRange(-100, 100);
    box->setValue(value);
    form.addRow(label, box);
    return box;
}

void QPointEntryPopup::showEvent(QShowEvent* /*event*/)
{
    startTyping(*xBox);
}

void QPointEntryPopup::keyPressEvent(QKeyEvent* event)
{
    const bool confirms = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (confirms && focusWidget() != yBox)
        return startTyping(*yBox);

    if (confirms)
        apply({static_cast<float>(xBox->value()), static_cast<float>(yBox->value())});
    if (confirms || event->key() == Qt::Key_Escape)
        close();
}

} // namespace kelm
