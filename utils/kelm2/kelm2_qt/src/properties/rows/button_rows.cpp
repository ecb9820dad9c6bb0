/*
 * Builds the check box row of a boolean property and the button row of an integer property that is
 * triggered. The check box writes through `edit`, because a refresh that ticks it also emits
 * `toggled`. A refresh never emits the button's `clicked`, so `withProperty` is enough there.
 */
#include "utils/kelm2/kelm2_qt/src/properties/rows/button_rows.h"

#include "kelm2/properties/property.h"
#include "utils/kelm2/kelm2_qt/src/common/box_layouts.h"
#include "utils/kelm2/kelm2_qt/src/common/qt_text.h"
#include "utils/kelm2/kelm2_qt/src/properties/qt_properties.h"
#include "utils/kelm2/kelm2_qt/src/properties/rows/row_labels.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QToolButton>

namespace kelm {

QtPropertyHandler_Bool::QtPropertyHandler_Bool(QtProperties& panel, QBoxLayout& layout,
                                               PropertyBool& property, bool compact)
    : QtPropertyHandler(panel, layout, property), property(property), checkBox(new QCheckBox)
{
    checkBox->setToolTip(description);

    QBoxLayout* const line = createHBoxLayout();
    line->addWidget(checkBox);
    // Outside a horizontal group the check box carries its own text. Inside one the label is a
    // separate widget after the box, and an empty label adds none.
    if (!compact)
        checkBox->setText(escapeMnemonics(label));
    else if (!label.isEmpty())
        addLabelInScrollArea(*line, makeCheckBoxLabel(label, *checkBox), gap);
    setLine(line, compact);

    panel.getBoolGroups().registerMember(*this, property);
    connect(checkBox, &QCheckBox::toggled, this,
            [this](bool checked) { edit([&] { checkBoxChanged(checked); }); });
}

bool QtPropertyHandler_Bool::getValue() const
{
    bool on = false;
    withProperty([&] { on = property.getValue(); });
    return on;
}

void QtPropertyHandler_Bool::setValue(bool on)
{
    withProperty([&] { property.setValue(on); });
}

void QtPropertyHandler_Bool::propModelValueChanged()
{
    checkBox->setChecked(property.getValue());
}

void QtPropertyHandler_Bool::checkBoxChanged(bool checked)
{
    // The groups are asked only when Alt is held. If they took the click as a solo and it unticked
    // the box, no value is written and the box is set from the property again: a switch that is
    // still on gets its tick back. A solo that ticked the box writes true like a plain click. The
    // refresh nests inside `edit`, which works because the owners' lock is recursive.
    const bool solo = QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier) &&
                      panel.getBoolGroups().toggleSolo(*this, property);
    if (solo && !checked)
        refreshValue();
    else
        setValue(checked);
}

QtPropertyHandler_Command::QtPropertyHandler_Command(QtProperties& panel, QBoxLayout& layout,
                                                     PropertyInt& property, bool compact)
    : QtPropertyHandler(panel, layout, property), property(property), button(makeCommandButton())
{
    button->setText(escapeMnemonics(label));
    button->setToolTip(description);

    QBoxLayout* const line = createHBoxLayout();
    line->addWidget(button);
    setLine(line, compact);

    connect(button, &QToolButton::clicked, this,
            [this] { withProperty([this] { this->property.trigger(); }); });
}

void QtPropertyHandler_Command::updateUI()
{
    // A value of 0 greys the button out. The base then applies the flags to the whole row, so a
    // disabled row also disables a button whose value is not 0. As the value matters here, a value
    // change runs this method too.
    button->setEnabled(property.getValue() != 0);
    QtPropertyHandler::updateUI();
}

QToolButton* makeCommandButton()
{
    auto* const button = new QToolButton;
    button->setProperty("command_tool_button", true);
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    return button;
}

} // namespace kelm
