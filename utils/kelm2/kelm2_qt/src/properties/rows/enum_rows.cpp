/*
 * Offers the items of an integer property in a combo box or as radio buttons. Each row maps a
 * value to its index or button, so showing a value is one lookup. The combo box is refilled by
 * each `updateUI`, while the radio buttons are made once, in the constructor. Choices are written
 * through `edit`, so a selection made by a refresh writes nothing.
 */
#include "utils/kelm2/kelm2_qt/src/properties/rows/enum_rows.h"

#include "kelm2/properties/property.h"
#include "utils/kelm2/kelm2_qt/src/common/box_layouts.h"
#include "utils/kelm2/kelm2_qt/src/common/qt_text.h"
#include "utils/kelm2/kelm2_qt/src/common/widgets/custom_combo_box.h"
#include "utils/kelm2/kelm2_qt/src/properties/rows/row_labels.h"

#include <QRadioButton>

namespace kelm {

namespace {

/// A list with more items than this would scroll, and is searchable.
constexpr int kMaxVisibleItems = 25;

/// In characters. A longer item is cut off before it widens the panel.
constexpr int kMinimumComboWidth = 6;

} // namespace

QtPropertyHandler_IntEnumCombo::QtPropertyHandler_IntEnumCombo(QtProperties& panel,
                                                               QBoxLayout& layout,
                                                               PropertyInt& property)
    : QtPropertyHandler(panel, layout, property), property(property), comboBox(new CustomComboBox)
{
    comboBox->setToolTip(description);
    comboBox->setMaxVisibleItems(kMaxVisibleItems);
    comboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    comboBox->setMinimumContentsLength(kMinimumComboWidth);

    QBoxLayout* const line = createHBoxLayout(gap);
    line->addWidget(makeRowLabel(label), 0, Qt::AlignRight);
    line->addWidget(comboBox, 1);
    setLine(line, false);

    connect(comboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &QtPropertyHandler_IntEnumCombo::indexChanged);
}

void QtPropertyHandler_IntEnumCombo::updateUI()
{
    // Clearing the list and adding its first item both change the current index and emit the
    // signal. The guard set by `refreshUI` keeps `indexChanged` from writing that first item to
    // the property.
    comboBox->clear();
    indexOfValue.clear();

    for (const auto& [value, text] : property.getEnumItems()) {
        if (value != PropertyEnumItem::kHeading) {
            // Read before the item is appended, so the count is the index the item will get.
            // Headings and separators take up indexes too, which is why the position among the
            // values would not do.
            indexOfValue[value] = comboBox->count();
            comboBox->addChildItem(toQString(text), value);
        } else if (text.empty()) {
            comboBox->insertSeparator(comboBox->count());
        } else {
            comboBox->addParentItem(toQString(text));
        }
    }

    // Headings and separators count as well: 25 entries are not searchable, 26 are.
    comboBox->setSearchable(comboBox->count() > kMaxVisibleItems);
    // The refill has lost the selection, so the value is shown again here, still under the guard.
    propModelValueChanged();
    QtPropertyHandler::updateUI();
}

void QtPropertyHandler_IntEnumCombo::propModelValueChanged()
{
    const auto found = indexOfValue.find(property.getValue());
    if (found != indexOfValue.end())
        comboBox->setCurrentIndex(found->second);
}

void QtPropertyHandler_IntEnumCombo::indexChanged(int index)
{
    // An index of -1, as after clearing, has no data and is ignored.
    const QVariant value = comboBox->itemData(index);
    if (value.isValid())
        edit([&] { property.setValue(value.toInt()); });
}

QtPropertyHandler_IntEnumRadio::QtPropertyHandler_IntEnumRadio(QtProperties& panel,
                                                               QBoxLayout& layout,
                                                               PropertyInt& property)
    : QtPropertyHandler(panel, layout, property), property(property)
{
    QBoxLayout* const line = createHBoxLayout(gap);
    for (const PropertyEnumItem& item : property.getEnumItems()) {
        auto* const button = new QRadioButton(escapeMnemonics(toQString(item.label)));
        line->addWidget(button, 0, Qt::AlignHCenter);
        buttonOfValue[item.value] = button;

        // A new choice toggles two buttons, the old one off and the new one on. Only the one
        // switched on writes, so the property is set once. The value is captured by copy, as
        // `item` ends with its loop pass.
        connect(button, &QRadioButton::toggled, this, [this, value = item.value](bool checked) {
            if (checked)
                edit([&] { this->property.setValue(value); });
        });
    }
    // Makes the row the parent of all the buttons, and radio buttons with one parent exclude each
    // other. This is why checking one button is enough to show a value.
    setLine(line, false);
}

void QtPropertyHandler_IntEnumRadio::propModelValueChanged()
{
    const auto found = buttonOfValue.find(property.getValue());
    if (found != buttonOfValue.end())
        found->second->setChecked(true);
}

} // namespace kelm
