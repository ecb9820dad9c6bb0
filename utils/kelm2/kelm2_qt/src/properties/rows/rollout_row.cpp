/*
 * Builds a collapsible group: a title line with a check box, a label and a tool button, over a
 * body that holds the group's layout. Label and button share one checkable action, whose toggling
 * shows or hides the body and stores the state in the collapsed property if there is one. The
 * check box works on the enable property instead, and propModelValueChanged brings that value back
 * to it. The constructor sets the initial fold state before it connects the signals, so that
 * building the row writes nothing back.
 */
#include "utils/kelm2/kelm2_qt/src/properties/rows/rollout_row.h"

#include "kelm2/properties/property.h"
#include "utils/kelm2/kelm2_qt/src/common/box_layouts.h"
#include "utils/kelm2/kelm2_qt/src/common/ui_context.h"
#include "utils/kelm2/kelm2_qt/src/properties/qt_properties.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolBar>

#include <algorithm>

namespace kelm {

namespace {

class LabelWithAction final : public QLabel {
public:
    LabelWithAction(const QString& text, QAction& action) : QLabel(text), action(action)
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Qt sends the release to the widget that was pressed, even if the pointer has left it
        // since. The test of the position lets the user drag off the title to cancel, as with a
        // button.
        if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
            action.trigger();
    }

private:
    QAction& action;
};

/// Asks for the size of its content, and scrolls that only once it is higher than wide.
class ObedientScrollArea final : public QScrollArea {
public:
    explicit ObedientScrollArea(QWidget* content)
    {
        setProperty("rollout_scrollArea", true);
        setFrameShape(NoFrame);
        setWidgetResizable(true);
        setWidget(content);
    }

    // QScrollArea's own hint is capped at a size derived from the font, which would make a long
    // group scroll too early.
    QSize sizeHint() const override { return widget()->sizeHint(); }

    QSize minimumSizeHint() const override
    {
        // Leaves room for the vertical bar, so that its appearance does not cut into the width the
        // content needs.
        const int width =
            widget()->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width();
        // Content of 300 by 800 may shrink to a height of 300 and then scrolls; content of 300 by
        // 120 keeps its full 120.
        return {width, std::min(sizeHint().width(), sizeHint().height())};
    }

protected:
    /// A scroll area filters the events of its content.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The size hint is the content's, so when rows come, go or change size, the layout around
        // this area must be told to ask for it again.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

} // namespace

// makeBody runs in the initialiser list and reads `property`, so `property` must stay declared
// ahead of `body`.
QtPropertyHandler_Rollout::QtPropertyHandler_Rollout(QtProperties& panel, QBoxLayout& layout,
                                                     QBoxLayout* bodyLayout,
                                                     PropertyRollout& property)
    : QtPropertyHandler(panel, layout, property),
      property(property),
      checkBox(new QCheckBox(this)),
      body(makeBody(bodyLayout))
{
    setProperty("collapsible_rollout", true);
    // A QWidget subclass does not paint a style sheet's background without this attribute.
    setAttribute(Qt::WA_StyledBackground);

    const PropertyBool* const collapsed = property.getCollapsedProperty();
    auto* const showHide =
        new QAction(panel.getUIContext().icons.getIcon(kIconShowHide), "Show/Hide", this);
    showHide->setCheckable(true);
    // A group without a collapsed property starts expanded.
    showHide->setChecked(!collapsed || !collapsed->getValue());

    QBoxLayout* const column = createVBoxLayout(0, {0, gap, 0, gap});
    column->addWidget(makeTitle(*showHide));
    column->addWidget(body);
    setLayout(column);
    // Must follow setLayout, which gives the body its parent: a widget shown without a parent
    // opens as a window of its own.
    body->setVisible(showHide->isChecked());

    connect(checkBox, &QCheckBox::toggled, this, &QtPropertyHandler_Rollout::checkboxChanged);
    connect(showHide, &QAction::toggled, this, &QtPropertyHandler_Rollout::expandCollapse);
}

QWidget* QtPropertyHandler_Rollout::makeTitle(QAction& showHide)
{
    // Titles with and without a check box line up.
    QSizePolicy policy = checkBox->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    checkBox->setSizePolicy(policy);
    // The check box was created with the row as its parent, so showing it before it is in a layout
    // opens no window.
    checkBox->setVisible(property.getEnableProperty() != nullptr);

    auto* const title = new LabelWithAction(label, showHide);
    title->setProperty("rollout_title", true);
    title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* const toolBar = new QToolBar;
    const int iconSide = panel.getUIContext().iconSize().width() / 2;
    toolBar->setIconSize({iconSide, iconSide});
    toolBar->addAction(&showHide);

    // Qt takes a negative margin for one not given, which in a widget's own layout is the style's
    // margin: the title starts after that.
    auto* const line = new QWidget;
    QBoxLayout* const layout = createHBoxLayout(0, {-gap, 0, 0, 0});
    layout->addWidget(checkBox);
    layout->addWidget(title);
    layout->addWidget(toolBar, 0, Qt::AlignRight);
    line->setLayout(layout);
    return line;
}

QWidget* QtPropertyHandler_Rollout::makeBody(QBoxLayout* bodyLayout)
{
    // Indents the group's rows under the title, on top of the margins that the layout already has.
    bodyLayout->setContentsMargins(bodyLayout->contentsMargins() + QMargins(gap, 0, 0, 0));

    auto* const frame = new QFrame;
    frame->setLayout(bodyLayout);
    frame->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    // The result is what gets shown and hidden, so with the scroll flag the whole scroll area
    // folds away, not just the frame inside it.
    return property.hasFlag(PROPERTY_ROLLOUT_SCROLL) ? new ObedientScrollArea(frame) : frame;
}

void QtPropertyHandler_Rollout::updateUI()
{
    setHidden(property.hasFlag(PROPERTY_HIDDEN));
    // Only the check box is disabled here; the title's action is left alone, so a disabled group
    // can still be folded.
    checkBox->setEnabled(!property.hasFlag(PROPERTY_DISABLED));
}

void QtPropertyHandler_Rollout::propModelValueChanged()
{
    const PropertyBool* const enable = property.getEnableProperty();
    // Without an enable property the box is hidden and counts as checked.
    checkBox->setChecked(!enable || enable->getValue());
}

void QtPropertyHandler_Rollout::expandCollapse(bool expanded)
{
    body->setVisible(expanded);
    // The body has already been folded by now, so folding works even when there is no property to
    // remember it. The property stores the opposite of `expanded`.
    withProperty([&] {
        if (PropertyBool* collapsed = property.getCollapsedProperty())
            collapsed->setValue(!expanded);
    });
}

void QtPropertyHandler_Rollout::checkboxChanged(bool checked)
{
    edit([&] {
        if (PropertyBool* enable = property.getEnableProperty())
            enable->setValue(checked);
        // Comes after the write, so that the refresh finds the new value. A group with no enable
        // property gets the refresh alone.
        refreshValue();
    });
}

} // namespace kelm
