/*
 * Builds the row of a string property, whose kind decides between a wrapped label, a line edit,
 * and the buttons of a path. Typing and the menu write through setText, whereas the dialog forces
 * its result into the property. Dialog and menu both work on the choices that getPathChoices
 * copies out first, so no access to the property is held while the disk is read or the user
 * decides. propModelValueChanged brings the value back to whichever text widget exists.
 */
#include "utils/kelm2/kelm2_qt/src/properties/rows/string_row.h"

#include "utils/kelm2/kelm2_qt/src/common/box_layouts.h"
#include "utils/kelm2/kelm2_qt/src/common/file_dialogs.h"
#include "utils/kelm2/kelm2_qt/src/common/qt_text.h"
#include "utils/kelm2/kelm2_qt/src/common/ui_context.h"
#include "utils/kelm2/kelm2_qt/src/common/widgets/hoverable_menu.h"
#include "utils/kelm2/kelm2_qt/src/properties/qt_properties.h"
#include "utils/kelm2/kelm2_qt/src/properties/rows/button_rows.h"
#include "utils/kelm2/kelm2_qt/src/properties/rows/path_choices.h"
#include "utils/kelm2/kelm2_qt/src/properties/rows/row_labels.h"

#include <QDir>
#include <QLineEdit>
#include <QToolButton>

namespace kelm {

namespace {

QString askPath(QWidget* parent, const QString& title, const PathChoices& choices,
                const QString& text)
{
    const QString start = choices.browseStartPath(text);
    // A directory dialog takes no file filter. Whatever is neither a directory nor a file to open
    // ends in the save dialog.
    if (choices.kind == SK_DIRECTORY)
        return askDirectory(parent, title, start);
    if (choices.kind == SK_OPEN_FILE)
        return askOpenFileName(parent, title, start, choices.buildFileFilter());
    return askSaveFileName(parent, title, start, choices.buildFileFilter());
}

} // namespace

QtPropertyHandler_String::QtPropertyHandler_String(QtProperties& panel, QBoxLayout& layout,
                                                   PropertyString& property, bool compact)
    : QtPropertyHandler(panel, layout, property), property(property)
{
    const StringKind kind = property.getKind();
    QBoxLayout* const line = createHBoxLayout(1);

    // Returns before any editor is made, so `lineEdit` stays null and the methods below have to
    // test for it.
    if (kind == SK_INFO) {
        infoLabel = makeWrappedRowLabel({});
        line->addWidget(infoLabel);
        setLine(line, compact);
        return;
    }

    if (kind == SK_TEXT || !compact)
        line->addWidget(makeLineEdit(), 1);

    if (kind != SK_TEXT) {
        // In a compact row the button stands in for the line edit: it carries the label and takes
        // the spare width.
        line->addWidget(makeBrowseButton(compact), compact ? 1 : 0);

        // A compact save path is a command to save: hovering an entry would overwrite that file.
        if (kind == SK_OPEN_FILE || !compact)
            line->addWidget(makeRecentButton());
    }

    QBoxLayout* const column = createVBoxLayout();
    if (!compact && !label.isEmpty())
        column->addWidget(makeRowLabel(label));
    column->addLayout(line);
    setLine(column, compact);
}

QWidget* QtPropertyHandler_String::makeLineEdit()
{
    lineEdit = new QLineEdit;
    lineEdit->setToolTip(description);

    // A path is taken when its edit is done: every prefix typed would be loaded on its way.
    if (property.getKind() == SK_TEXT)
        connect(lineEdit, &QLineEdit::textChanged, this, &QtPropertyHandler_String::setText);
    else
        connect(lineEdit, &QLineEdit::editingFinished, this, [this] { setText(lineEdit->text()); });
    return lineEdit;
}

QWidget* QtPropertyHandler_String::makeBrowseButton(bool withLabel)
{
    const int icon = property.getKind() == SK_OPEN_FILE ? kIconOpenFile : kIconSaveLayers;

    QToolButton* const button = makeCommandButton();
    button->setIcon(panel.getUIContext().icons.getIcon(icon));
    button->setIconSize(panel.getUIContext().iconSize() * 2 / 3);
    if (withLabel) {
        // Qt would take a single & in the label for a keyboard shortcut and not show it.
        button->setText(escapeMnemonics(label));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }

    // Queued, so that the button is done with its click before the dialog can outlive it.
    connect(button, &QToolButton::clicked, this, &QtPropertyHandler_String::browse,
            Qt::QueuedConnection);
    return button;
}

QWidget* QtPropertyHandler_String::makeRecentButton()
{
    auto* const menu = new HoverableQMenu(this);
    // Filled anew at each opening, since the value, the recent list and the disk may have changed.
    // The same call stores valueBeforeMenu, which previewEnded writes back after hovered entries
    // have been tried on the property.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillRecentMenu(*menu); });
    connect(menu, &HoverableQMenu::previewed, this, &QtPropertyHandler_String::setText);
    connect(menu, &HoverableQMenu::chosen, this, &QtPropertyHandler_String::setText);
    connect(menu, &HoverableQMenu::previewEnded, this, [this] { setText(valueBeforeMenu); });

    QToolButton* const button = makeCommandButton();
    button->setIcon(panel.getUIContext().icons.getIcon(kIconRecentList));
    button->setIconSize(panel.getUIContext().iconSize() * 2 / 3);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

void QtPropertyHandler_String::updateUI()
{
    QtPropertyHandler::updateUI();
    if (lineEdit)
        lineEdit->setReadOnly(property.hasFlag(PROPERTY_DISABLED));
}

void QtPropertyHandler_String::propModelValueChanged()
{
    const QString text = toQString(property.getValue());
    if (infoLabel)
        infoLabel->setText(text);

    // While the user types, the property returns the text that the field already has. Setting it
    // again would throw the cursor to the start in the middle of a word. A text that does differ
    // is shown from its beginning.
    if (lineEdit && lineEdit->text() != text) {
        lineEdit->setText(text);
        lineEdit->setCursorPosition(0);
    }
}

std::optional<PathChoices> QtPropertyHandler_String::getPathChoices() const
{
    std::optional<PathChoices> choices;
    // For an inactive row the lambda does not run and `choices` stays empty. The file types are
    // held as a span, not copied, so what they refer to must outlive the choices.
    withProperty([&] {
        choices = {property.getKind(), property.getValue(), property.getFileFilters(),
                   panel.getUIContext().recentValues.getValues(&property)};
    });
    return choices;
}

void QtPropertyHandler_String::setText(const QString& text)
{
    edit([&] { property.setValue(toCharString(text)); });
}

void QtPropertyHandler_String::browse()
{
    const std::optional<PathChoices> choices = getPathChoices();
    if (!choices)
        return;

    // The dialog runs its own event loop, in which this row may be deleted. The pointer lives on
    // the stack and is tested before any member is touched again.
    const QPointer<QObject> alive(this);
    // A compact row has no line edit and passes an empty text, so the dialog starts from the
    // newest recent value, if there is one.
    const QString path = askPath(window(), "Browse for \"" + label + '"', *choices,
                                 lineEdit ? lineEdit->text() : QString());
    if (path.isEmpty() || !alive)
        return;

    // Forced, because choosing the same file again saves or loads it again.
    withProperty([&] {
        // cleanPath resolves "." and ".." and doubled separators: /a/../b is stored as /b.
        const CharString value = toCharString(QDir::toNativeSeparators(QDir::cleanPath(path)));
        // Recorded first, so that whatever forceValue sets off already finds the path in the list.
        panel.getUIContext().recentValues.addValue(&property, value);
        property.forceValue(value);
    });
}

void QtPropertyHandler_String::fillRecentMenu(HoverableQMenu& menu)
{
    // For an inactive row the menu stays empty, and the value kept from the last opening is left
    // as it was.
    menu.clear();
    if (const std::optional<PathChoices> choices = getPathChoices()) {
        // Taken before any entry can be hovered, so this is the value from before the previews.
        valueBeforeMenu = toQString(choices->value);
        choices->fillRecentMenu(menu);
    }
}

} // namespace kelm
