// The row of a collapsible group: a title bar over the group's rows.
#pragma once

#include "utils/kelm2/kelm2_qt/src/properties/qt_property_handler.h"

class QCheckBox;

namespace kelm {

class PropertyRollout;

/// Reads the collapsed state only when it is built, and writes it on every toggle.
class QtPropertyHandler_Rollout : public QtPropertyHandler {
    Q_OBJECT

public:
    /// Takes `bodyLayout`, to which the caller goes on to add the group's rows.
    QtPropertyHandler_Rollout(QtProperties& panel, QBoxLayout& layout, QBoxLayout* bodyLayout,
                              PropertyRollout& property);

private:
    void updateUI() override;
    void propModelValueChanged() override;

    QWidget* makeTitle(QAction& showHide);
    QWidget* makeBody(QBoxLayout* bodyLayout);
    void expandCollapse(bool expanded);
    void checkboxChanged(bool checked);

    PropertyRollout& property;
    QCheckBox* const checkBox;
    QWidget* const body;
};

} // namespace kelm
