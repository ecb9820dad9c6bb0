/*
 * Turns flat property lists into nested layouts. `layouts` is a stack whose last entry receives
 * the next row or box: a rollout property with a label pushes a layout, and one without a label
 * pops the innermost. Each row is created, announced through `onRowMade` and then filled from its
 * property, in that order. Owners are added one after another, and `finish` comes last, because
 * its stretch has to lie below all rows to push them to the top.
 */
#include "utils/kelm2/kelm2_qt/src/properties/row_builder.h"

#include "kelm2/properties/property_owner.h"
#include "utils/kelm2/kelm2_qt/src/common/box_layouts.h"
#include "utils/kelm2/kelm2_qt/src/common/qt_text.h"
#include "utils/kelm2/kelm2_qt/src/common/ui_context.h"
#include "utils/kelm2/kelm2_qt/src/curves/curve_row.h"
#include "utils/kelm2/kelm2_qt/src/properties/qt_properties.h"
#include "utils/kelm2/kelm2_qt/src/properties/rows/button_rows.h"
#include "utils/kelm2/kelm2_qt/src/properties/rows/color_rows.h"
#include "utils/kelm2/kelm2_qt/src/properties/rows/enum_rows.h"
#include "utils/kelm2/kelm2_qt/src/properties/rows/number_rows.h"
#include "utils/kelm2/kelm2_qt/src/properties/rows/rollout_row.h"
#include "utils/kelm2/kelm2_qt/src/properties/rows/string_row.h"

#include <QGroupBox>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include <utility>

namespace kelm {

namespace {

/// Where the box is too narrow for its title, the title is cut short with an ellipsis: the rows
/// decide how wide the box must be.
class ElidedTitleBox final : public QGroupBox {
public:
    explicit ElidedTitleBox(const QString& title)
        : QGroupBox(escapeMnemonics(title)), fullTitle(title)
    {}

    QSize minimumSizeHint() const override
    {
        // The width is that of the layout alone, since QGroupBox would widen it to fit the title.
        // The height still comes from QGroupBox, which reserves space for the title line.
        return {QWidget::minimumSizeHint().width(), QGroupBox::minimumSizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QGroupBox::resizeEvent(event);
        fitTitle();
    }

private:
    /// Leaves the room around the title that the box's own size hint leaves.
    void fitTitle()
    {
        if (fullTitle.isEmpty())
            return;

        QStyleOptionGroupBox option;
        initStyleOption(&option);
        const QFontMetrics metrics = fontMetrics();
        // Asked with a content width of 0, the style returns only what it adds around the title. A
        // box 200 pixels wide with 10 around and a space of 4 leaves a room of 186.
        const QSize around =
            style()->sizeFromContents(QStyle::CT_GroupBox, &option, {0, metrics.height()}, this);
        const int room = width() - around.width() - metrics.horizontalAdvance(' ');

        // Cut anew from the full title on each resize, so that the text returns when the box
        // grows. Escaping comes after the cut, because the escapes are not drawn and must not
        // count towards the width.
        const QString shown = escapeMnemonics(metrics.elidedText(fullTitle, Qt::ElideRight, room));
        if (shown != title())
            setTitle(shown);
    }

    const QString fullTitle;
};

// The first flag that matches decides, so radio wins over combo, and combo over command. The two
// enum rows take no `compact` and keep their bottom gap even inside a horizontal group.
QtPropertyHandler* makeIntRow(QtProperties& panel, QBoxLayout& layout, PropertyInt& property,
                              bool compact)
{
    if (property.hasFlag(PROPERTY_INT_RADIO))
        return new QtPropertyHandler_IntEnumRadio(panel, layout, property);
    if (property.hasFlag(PROPERTY_INT_COMBO))
        return new QtPropertyHandler_IntEnumCombo(panel, layout, property);
    if (property.hasFlag(PROPERTY_INT_COMMAND))
        return new QtPropertyHandler_Command(panel, layout, property, compact);
    return new QtPropertyHandler_Int(panel, layout, property, compact);
}

} // namespace

RowBuilder::RowBuilder(QtProperties& panel, QWidget& content, RowCallback onRowMade)
    : panel(panel), ui(panel.getUIContext()), onRowMade(std::move(onRowMade))
{
    // This bottom entry of the stack stays for the builder's whole life: `closeGroup` never
    // reaches it, and `addOwner` cuts back to it.
    layouts.push_back(createVBoxLayout(0, QMargins() + ui.scaled(2)));
    content.setLayout(layouts.back());
}

void RowBuilder::addOwner(PropertyOwner& owner, bool boxed)
{
    if (boxed) {
        QGroupBox* const box = addGroupBox(toQString(owner.getDisplayName()),
                                           "multiowner_rollout_groupbox", makeGroupLayout());
        box->setFlat(true);
        box->setAlignment(Qt::AlignRight);
    }

    // Taken after the box is opened, so that the box counts as the owner's floor: the depth is 2
    // with a box and 1 without.
    ownerDepth = layouts.size();
    compact = false;
    for (Property* property : owner.getProperties()) {
        if (!property->hasFlag(PROPERTY_NOT_IN_PANEL))
            addProperty(*property);
    }

    // Drops the owner's box and any group that its properties left open, so that the next owner
    // starts at the top level. Only the pointers go; the layouts stay with their widgets.
    layouts.resize(1);
    layouts.front()->addSpacing(ui.scaled(8));
}

void RowBuilder::finish()
{
    layouts.front()->addStretch(1);
}

void RowBuilder::addProperty(Property& property)
{
    QtPropertyHandler* const row = makeRow(property);
    // A rollout that is not collapsible, a closing rollout and an unhandled type yield no row,
    // hence nothing to announce or refresh.
    if (!row)
        return;

    onRowMade(property, *row);

    // A preview starts out shown, whatever its flags.
    if (property.getTypeId() != PT_IMAGE)
        row->refreshUI();
    row->refreshValue();
}

QtPropertyHandler* RowBuilder::makeRow(Property& property)
{
    QBoxLayout& layout = *layouts.back();

    switch (property.getTypeId()) {
    case PT_BOOL:
        return new QtPropertyHandler_Bool(panel, layout, *property.as<PropertyBool>(), compact);
    case PT_INT:
        return makeIntRow(panel, layout, *property.as<PropertyInt>(), compact);
    case PT_FLOAT:
        return new QtPropertyHandler_Float(panel, layout, *property.as<PropertyFloat>(), compact);
    case PT_COLOR:
        return new QtPropertyHandler_Color(panel, layout, *property.as<PropertyColor>(), compact);
    case PT_STRING:
        return new QtPropertyHandler_String(panel, layout, *property.as<PropertyString>(), compact);
    case PT_CURVE:
        return new QtPropertyHandler_Curve(panel, layout, *property.as<PropertyCurve>());
    case PT_IMAGE:
        return new QtPropertyHandler_Image(panel, layout, *property.as<PropertyImage>());
    case PT_ROLLOUT:
        // Cleared for an opening and a closing rollout alike. Only the horizontal branch of
        // `openGroup` sets it again.
        compact = false;
        if (!property.getLabel().empty())
            return openGroup(*property.as<PropertyRollout>());
        closeGroup();
        return nullptr;
    default:
        return nullptr;
    }
}

/// Only a collapsible group has a row.
QtPropertyHandler* RowBuilder::openGroup(PropertyRollout& rollout)
{
    // Refers to the layout itself and not to the slot in the vector, so it stays valid when a push
    // reallocates `layouts` or changes its last entry.
    QBoxLayout& enclosing = *layouts.back();

    // Tested before the stateful flag, so a rollout with both flags becomes a horizontal group
    // without a row. Its label opens the group but is not shown.
    if (rollout.hasFlag(PROPERTY_ROLLOUT_HORIZONTAL)) {
        const bool plain = rollout.hasFlag(PROPERTY_ROLLOUT_PLAIN);
        enclosing.addSpacing(ui.scaled(1));
        addGroupBox({}, plain ? nullptr : "horizontal_rollout_groupbox",
                    createHBoxLayout(ui.scaled(8) / 2, {1, 1, 1, 1}));
        compact = true;
        return nullptr;
    }

    if (rollout.hasFlag(PROPERTY_ROLLOUT_STATEFUL)) {
        // Pushed before the row is made, so that `layouts.back()` is already the body. The row
        // itself goes into `enclosing`, and the properties that follow go into the body.
        layouts.push_back(makeGroupLayout());
        return new QtPropertyHandler_Rollout(panel, enclosing, layouts.back(), rollout);
    }

    enclosing.addSpacing(ui.scaled(8));
    addGroupBox(toQString(rollout.getLabel()), "vertical_rollout_groupbox", makeGroupLayout());
    return nullptr;
}

void RowBuilder::closeGroup()
{
    // A surplus closing rollout is ignored. With a depth of 2 and one group open the size is 3:
    // the first close makes it 2, and a second one changes nothing.
    if (layouts.size() > ownerDepth)
        layouts.pop_back();
}

QBoxLayout* RowBuilder::makeGroupLayout() const
{
    return createVBoxLayout(0, {1, ui.scaled(16), 1, 0});
}

/// Opens the box as the innermost group. The style sheet knows it by `styleMark`, if any.
QGroupBox* RowBuilder::addGroupBox(const QString& title, const char* styleMark, QBoxLayout* body)
{
    auto* const box = new ElidedTitleBox(title);
    // Set before the box is shown, because Qt matches style sheet selectors on dynamic properties
    // when it polishes the widget and does not notice a later change by itself.
    if (styleMark)
        box->setProperty(styleMark, true);
    box->setLayout(body);

    layouts.back()->addWidget(box);
    layouts.push_back(body);
    return box;
}

} // namespace kelm
