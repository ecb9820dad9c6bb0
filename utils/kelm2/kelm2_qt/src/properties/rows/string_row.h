// The row of a text, a path or a line of information.
#pragma once

#include "utils/kelm2/kelm2_qt/src/properties/qt_property_handler.h"

#include <optional>

class QLabel;
class QLineEdit;

namespace kelm {

class HoverableQMenu;
struct PathChoices;
class PropertyString;

/// A text is set as it is typed, a path when its edit is done (Enter, or the field losing focus).
/// A path has a button for a dialog, and one for a menu of neighbouring and recent paths, each of
/// which is tried on the property while it is hovered.
class QtPropertyHandler_String : public QtPropertyHandler {
    Q_OBJECT

public:
    QtPropertyHandler_String(QtProperties& panel, QBoxLayout& layout, PropertyString& property,
                             bool compact);

private:
    void updateUI() override;
    void propModelValueChanged() override;

    QWidget* makeLineEdit();
    QWidget* makeBrowseButton(bool withLabel);
    QWidget* makeRecentButton();

    /// Empty for an inactive row.
    std::optional<PathChoices> getPathChoices() const;

    void setText(const QString& text);
    void browse();
    void fillRecentMenu(HoverableQMenu& menu);

    PropertyString& property;
    QLineEdit* lineEdit = nullptr; ///< Null for information, and for a compact path.
    QLabel* infoLabel = nullptr;
    QString valueBeforeMenu;
};

} // namespace kelm
