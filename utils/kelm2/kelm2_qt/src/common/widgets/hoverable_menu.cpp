/*
 * Turns the hover, trigger and hide signals of a menu into a series of previews that ends once, by
 * way of previewedAction, which choose or endPreview clears, whichever comes first.
 */
#include "utils/kelm2/kelm2_qt/src/common/widgets/hoverable_menu.h"

#include "utils/kelm2/kelm2_qt/src/common/qt_text.h"

#include <utility>

namespace kelm {

HoverableQMenu::HoverableQMenu(QWidget* parent) : QMenu(parent)
{
    connect(this, &QMenu::hovered, this, &HoverableQMenu::preview);
    connect(this, &QMenu::triggered, this, &HoverableQMenu::choose);

    // Queued, because a menu hides before it reports the entry that was clicked.
    connect(this, &QMenu::aboutToHide, this, &HoverableQMenu::endPreview, Qt::QueuedConnection);
}

void HoverableQMenu::addHeader(const QString& text)
{
    addAction(escapeMnemonics(text))->setEnabled(false);
}

void HoverableQMenu::addEntry(const QString& text, const QString& value, bool checked)
{
    QAction* const action = addAction(escapeMnemonics(text));
    action->setData(value);
    action->setCheckable(checked);
    action->setChecked(checked);
}

void HoverableQMenu::leaveEvent(QEvent* event)
{
    QMenu::leaveEvent(event);
    endPreview();
}

void HoverableQMenu::preview(QAction* action)
{
    // A disabled header is passed over without ending the preview of the entry before it.
    if (!isVisible() || !action->isEnabled() || action == previewedAction)
        return;

    previewedAction = action;
    Q_EMIT previewed(action->data().toString());
}

void HoverableQMenu::choose(QAction* action)
{
    // Cleared before the queued endPreview runs, which then finds nothing to end and stays silent.
    previewedAction = nullptr;
    Q_EMIT chosen(action->data().toString());
}

void HoverableQMenu::endPreview()
{
    // Leaving the menu and hiding it both come here; the exchange lets just the first of them
    // report.
    if (std::exchange(previewedAction, nullptr))
        Q_EMIT previewEnded();
}

} // namespace kelm
