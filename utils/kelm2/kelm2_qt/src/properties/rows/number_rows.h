// The rows of an integer and of a float: a slider and a spin box.
#pragma once

#include "utils/kelm2/kelm2_qt/src/common/widgets/custom_spin_box.h"
#include "utils/kelm2/kelm2_qt/src/properties/qt_property_handler.h"

class QSlider;

namespace kelm {

class PropertyFloat;
class PropertyInt;

/// Each widget follows the other through the property.
class NumberRow : public QtPropertyHandler {
protected:
    NumberRow(QtProperties& panel, QBoxLayout& layout, Property& property, bool compact);

    /// Takes `spinBox` and lays the row out.
    void arrange(QAbstractSpinBox* spinBox);

    QSlider* const slider; ///< Null in the compact form.
};

class QtPropertyHandler_Int : public NumberRow {
    Q_OBJECT

public:
    QtPropertyHandler_Int(QtProperties& panel, QBoxLayout& layout, PropertyInt& property,
                          bool compact);

private:
    void updateUI() override;
    void propModelValueChanged() override;
    void setValue(int value);

    PropertyInt& property;
    IntSpinBox* const spinBox;
};

class QtPropertyHandler_Float : public NumberRow {
    Q_OBJECT

public:
    QtPropertyHandler_Float(QtProperties& panel, QBoxLayout& layout, PropertyFloat& property,
                            bool compact);

private:
    void updateUI() override;
    void propModelValueChanged() override;
    void setValue(float value);

    PropertyFloat& property;
    FloatSpinBox* const spinBox;
};

} // namespace kelm
