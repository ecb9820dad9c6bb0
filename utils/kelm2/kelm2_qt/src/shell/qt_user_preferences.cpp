/*
 * Builds a tab for each of four preference groups, with a property panel that edits the group in
 * place, so there is nothing to apply or save here. The constructor fills the tabs, and
 * `attachToWindow` then puts the dialog into a window and sizes that from the finished tabs.
 */
#include "utils/kelm2/kelm2_qt/src/shell/qt_user_preferences.h"

#include "foundation/localization/localization_manager.h"
#include "kelm2/core/preferences/user_preferences.h"
#include "utils/kelm2/kelm2_qt/src/common/box_layouts.h"
#include "utils/kelm2/kelm2_qt/src/common/qt_text.h"
#include "utils/kelm2/kelm2_qt/src/properties/qt_properties.h"

#include <algorithm>

namespace kelm {

namespace {

constexpr float kWidthFactor = 1.5f;

} // namespace

QtUserPreferences::QtUserPreferences(QWidget* parent, UIContext& context,
                                     UserPreferences& preferences)
    : QTabWidget(parent), preferences(preferences)
{
    setContentsMargins({});

    const struct {
        const char* label;
        PropertyOwner& group;
    } tabs[] = {
        {"渲染窗口", preferences.renderView},
        {"渲染区域", preferences.renderRegion},
        {"历史", preferences.history},
        {"层级", preferences.layerManager},
    };
    // The table lives only during construction, but its references lead to the groups inside
    // `preferences`, and the panels go on using those.
    for (const auto& [label, group] : tabs) {
        auto* const page = new QWidget(this);
        auto* const panel = new QtProperties(page, &group.getManager(), context);
        page->setLayout(createHBoxLayout());
        page->layout()->addWidget(panel);
        panel->setPropertyOwner(&group);
        addTab(page, translate(label));
    }
}

void QtUserPreferences::attachToWindow(QWidget& window)
{
    if (!window.layout())
        window.setLayout(createVBoxLayout());
    window.layout()->addWidget(this);
    window.setWindowTitle(translate("KELM 设置"));

    // Measured after the tabs exist. The wider of the hint and the labels is scaled: a hint of 400
    // and labels of 300 give a width of 600. The height is not scaled, and a window without a
    // parent gets the hint's.
    const QSize hint = sizeHint();
    const auto width = static_cast<float>(std::max(hint.width(), measureTabLabels()));
    const int parentHeight = window.parentWidget() ? window.parentWidget()->height() : 0;
    window.resize(static_cast<int>(width * kWidthFactor), std::max(hint.height(), parentHeight));
}

QString QtUserPreferences::translate(const char* text) const
{
    return toQString(preferences.getLocalization().translate(text));
}

int QtUserPreferences::measureTabLabels() const
{
    // The labels are measured as one string, with a space after each to stand for the gap between
    // tabs.
    QString labels;
    for (int tab = 0; tab < count(); ++tab)
        labels += tabText(tab) + ' ';
    return fontMetrics().horizontalAdvance(labels);
}

} // namespace kelm
