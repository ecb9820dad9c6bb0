// The preferences dialog: a tab with a property panel for each group.
#pragma once

#include <QTabWidget>

namespace kelm {

struct UIContext;
class UserPreferences;

/// GUI thread only. Edits go straight into the properties.
class QtUserPreferences final : public QTabWidget {
    Q_OBJECT

public:
    /// Borrows `context` and `preferences`, which outlive the dialog.
    QtUserPreferences(QWidget* parent, UIContext& context, UserPreferences& preferences);

    /// Fills `window` with the dialog, titles it, and makes it at least as tall as its parent.
    void attachToWindow(QWidget& window);

private:
    QString translate(const char* text) const;
    int measureTabLabels() const;

    UserPreferences& preferences;
};

} // namespace kelm
