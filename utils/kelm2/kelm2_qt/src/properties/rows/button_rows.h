// The rows of a switch and of a command.
#pragma once

#include "utils/kelm2/kelm2_qt/src/properties/qt_property_handler.h"

class QCheckBox;
class QToolButton;

namespace kelm {

class PropertyBool;
class PropertyInt;

/// An Alt-click solos a switch that belongs to a group.
class QtPropertyHandler_Bool : public QtPropertyHandler {
    Q_OBJECT

public:
    QtPropertyHandler_Bool(QtProperties& panel, QBoxLayout& layout, PropertyBool& property,
                           bool compact);

    /// The property's value. An inactive row reads false and writes nothing.
    bool getValue() const;
    void setValue(bool on);

private:
    void propModelValueChanged() override;
    void checkBoxChanged(bool checked);

    PropertyBool& property;
    QCheckBox* const checkBox;
};

class QtPropertyHandler_Command : public QtPropertyHandler {
    Q_OBJECT

public:
    QtPropertyHandler_Command(QtProperties& panel, QBoxLayout& layout, PropertyInt& property,
                              bool compact);

private:
    void updateUI() override;
    void propModelValueChanged() override { updateUI(); }

    PropertyInt& property;
    QToolButton* const button;
};

/// A tool button with the frame of a push button.
QToolButton* makeCommandButton();

} // namespace kelm
