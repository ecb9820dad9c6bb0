// The rows of an integer that is chosen among named items.
#pragma once

#include "utils/kelm2/kelm2_qt/src/properties/qt_property_handler.h"

#include <map>

class QRadioButton;

namespace kelm {

class CustomComboBox;
class PropertyInt;

// In both, a value that no item has leaves the choice as it is, and of two items with one value the
// later is shown.

/// A long list can be searched.
class QtPropertyHandler_IntEnumCombo : public QtPropertyHandler {
    Q_OBJECT

public:
    QtPropertyHandler_IntEnumCombo(QtProperties& panel, QBoxLayout& layout, PropertyInt& property);

private:
    void updateUI() override;
    void propModelValueChanged() override;
    void indexChanged(int index);

    PropertyInt& property;
    CustomComboBox* const comboBox;
    std::map<int, int> indexOfValue;
};

class QtPropertyHandler_IntEnumRadio : public QtPropertyHandler {
    Q_OBJECT

public:
    QtPropertyHandler_IntEnumRadio(QtProperties& panel, QBoxLayout& layout, PropertyInt& property);

private:
    void propModelValueChanged() override;

    PropertyInt& property;
    std::map<int, QRadioButton*> buttonOfValue;
};

} // namespace kelm
