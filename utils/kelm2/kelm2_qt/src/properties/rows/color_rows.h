// The rows of a colour and of a preview picture.
#pragma once

#include "utils/kelm2/kelm2_qt/src/properties/qt_property_handler.h"

class QLabel;
class QPushButton;

namespace kelm {

class PropertyColor;
class PropertyImage;

/// A swatch, which opens a dialog whose every change reaches the property at once.
class QtPropertyHandler_Color : public QtPropertyHandler {
    Q_OBJECT

public:
    QtPropertyHandler_Color(QtProperties& panel, QBoxLayout& layout, PropertyColor& property,
                            bool compact);

private:
    void propModelValueChanged() override;
    void openColorDialog();
    void colorChanged(const QColor& color);

    PropertyColor& property;
    QPushButton* const button;
};

class QtPropertyHandler_Image : public QtPropertyHandler {
    Q_OBJECT

public:
    QtPropertyHandler_Image(QtProperties& panel, QBoxLayout& layout, PropertyImage& property);

private:
    void propModelValueChanged() override;

    PropertyImage& property;
    QLabel* const preview;
};

} // namespace kelm
