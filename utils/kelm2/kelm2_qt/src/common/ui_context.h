// What the widgets of one window share, apart from the core's member set.
#pragma once

#include "utils/kelm2/kelm2_qt/src/common/icon_store.h"
#include "utils/kelm2/kelm2_qt/src/common/recent_values_registry.h"

#include <QSize>
#include <QString>

namespace kelm {

/// Owned by the UI object, and so outlives every widget. GUI thread only.
struct UIContext {
    /// Also makes the built-in resources available.
    UIContext();
    UIContext(const UIContext&) = delete;
    UIContext& operator=(const UIContext&) = delete;

    /// A length given for 96 DPI in the screen's pixels, rounded half up.
    int scaled(double length) const;

    /// The size of a toolbar icon.
    QSize iconSize() const;

    QString styleSheetPath; ///< Empty for the built-in sheet.
    RecentValuesRegistry recentValues;
    IconStore icons{*this};
    double uiScale = 1.0; ///< The screen's logical DPI over 96.
};

} // namespace kelm
