/*
 * Shows the position and components of one pixel, next to two buttons bound to properties of the
 * view. `setPixel` stores the sample under a lock from whatever thread it is called on and asks
 * for an update, which `updatePixelInfo` carries out on the GUI thread with a copy from
 * `takePixel`. The buttons work in both directions: a click writes the property, and
 * `onPropertyChanged` brings the check marks back in line with it.
 */
#include "utils/kelm2/kelm2_qt/src/shell/status/pixel_info_widget.h"

#include "kelm2/core/view/render_view.h"
#include "kelm2/properties/property_owner_manager.h"
#include "utils/kelm2/kelm2_qt/src/common/box_layouts.h"
#include "utils/kelm2/kelm2_qt/src/common/qt_text.h"
#include "utils/kelm2/kelm2_qt/src/shell/status/status_button.h"

#include <QAction>
#include <QLabel>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace kelm {

namespace {

using TUtils::DataType;

constexpr int kSpacing = 3;

// The labels are as wide as these texts, so that they stay put while the cursor moves.
constexpr const char* kPositionSample = "[0000, 0000]";
constexpr const char* kFloatSample = "-00.000";
constexpr const char* kScientificSample = "-0.00e+00";
constexpr const char* kIntegerSample = "Int: 0000";

// How a data type is shown: the number of labels in use, whether they take the component colours,
// and the text that sets their least width.
struct Presentation {
    DataType type;
    int labelCount;
    bool coloured;
    const char* sample;
};

/// The first stands in for any unknown type.
constexpr Presentation kPresentations[] = {
    {DataType::None, 0, false, kFloatSample},  {DataType::Float, 1, false, kFloatSample},
    {DataType::Color, 3, true, kFloatSample},  {DataType::Vector2, 2, false, kScientificSample},
    {DataType::Int, 1, false, kIntegerSample}, {DataType::Vector, 3, false, kScientificSample},
    {DataType::Rgba, 4, true, kFloatSample},
};

const Presentation& findPresentation(DataType type)
{
    const Presentation* const found = std::ranges::find(kPresentations, type, &Presentation::type);
    // An unlisted type gets the first entry, whose count of 0 hides all the value labels.
    return found == std::end(kPresentations) ? kPresentations[0] : *found;
}

QString formatComponent(DataType type, std::uint32_t bits)
{
    if (type == DataType::Int)
        return QStringLiteral("Int: %1").arg(std::bit_cast<std::int32_t>(bits));

    const auto value = std::bit_cast<float>(bits);
    // Below 100 in magnitude there are three decimals, from there on three significant digits:
    // 12.3456 gives "12.346" and 12345 gives "1.23e+04". NaN fails the comparison and takes the
    // second form.
    return QString::number(value, std::abs(value) < 100.0f ? 'f' : 'g', 3);
}

/// Setting a sheet restyles the label, which costs far more than comparing it.
void setTextColor(QLabel& label, const QColor& color)
{
    // The rule covers enabled labels only, so a label without a pixel keeps its disabled look. An
    // invalid colour gives an empty sheet, which removes an earlier colour.
    const QString sheet = color.isValid()
                              ? QStringLiteral("QLabel:enabled { color: %1; }").arg(color.name())
                              : QString();
    if (label.styleSheet() != sheet)
        label.setStyleSheet(sheet);
}

void fitToSample(QLabel& label, const char* sample)
{
    // Only a minimum, so a longer text can still widen the label. It depends on the label's
    // current font.
    label.setMinimumWidth(label.fontMetrics().horizontalAdvance(sample));
}

} // namespace

PixelInfoWidget::PixelInfoWidget(RenderView& view, const UIContext& context, QWidget* parent)
    : QWidget(parent), view(view)
{
    setLayout(createHBoxLayout(kSpacing));
    lockAction = addToggle(*view.pixelInfoLocked, kIconPixelInfoLock, context);
    correctedColorsAction =
        addToggle(*view.pixelInfoCorrectedColors, kIconPixelInfoCorrected, context);
    addLabels();

    updatePixelInfo();
    connect(this, &PixelInfoWidget::colorsChanged, this, &PixelInfoWidget::updatePixelInfo,
            Qt::QueuedConnection); // Not while the style sheet is being applied.

    // Attached once the actions exist, since a callback uses them. The toggles are read after
    // attaching, so a change made in between is not missed.
    attach(view.getManager());
    updateToggles();
}

PixelInfoWidget::~PixelInfoWidget()
{
    // Ends the callbacks while the dispatcher and the actions that they use are still there.
    detach();
}

void PixelInfoWidget::addLabels()
{
    positionLabel = new QLabel(this);
    QFont bold = positionLabel->font();
    bold.setBold(true);
    positionLabel->setFont(bold);
    // Measured after the bold font is set, as bold digits can be wider.
    fitToSample(*positionLabel, kPositionSample);
    layout()->addWidget(positionLabel);

    // All four labels are made once, and `updatePixelInfo` only shows or hides them as the type
    // requires.
    for (QLabel*& label : valueLabels) {
        label = new QLabel(this);
        layout()->addWidget(label);
    }
}

QAction* PixelInfoWidget::addToggle(PropertyBool& property, int icon, const UIContext& context)
{
    auto* const action =
        new QAction(context.icons.getIcon(icon), toQString(property.getLabel()), this);
    action->setCheckable(true);
    action->setToolTip(toQString(property.getDescription()));
    // Uses `triggered`, which `setChecked` does not emit, so `updateToggles` never writes back to
    // the property. The captured reference belongs to the view, which outlives the widget.
    connect(action, &QAction::triggered, this,
            [&property](bool checked) { property.setValue(checked); });

    layout()->addWidget(createStatusButton(action, context, this));
    return action;
}

void PixelInfoWidget::onPropertyChanged(PropertyOwner* owner, Property* property)
{
    const bool isToggle =
        property == view.pixelInfoLocked || property == view.pixelInfoCorrectedColors;
    // A null property from the view is treated as a change that may concern either toggle.
    if (owner == &view && (!property || isToggle))
        dispatcher.run([this] { updateToggles(); });
}

void PixelInfoWidget::updateToggles()
{
    lockAction->setChecked(view.pixelInfoLocked->getValue());
    correctedColorsAction->setChecked(view.pixelInfoCorrectedColors->getValue());
}

void PixelInfoWidget::setPixel(Point position, DataType type, const void* value)
{
    {
        const std::scoped_lock guard(lock);
        // The whole pixel is replaced, which zeroes the components, so a type with fewer of them
        // leaves no values of the previous pixel behind. The copy below requires that a sample of
        // `type` fits into four 32-bit components, 16 bytes.
        pixel = {.position = position, .type = type, .exists = value != nullptr};
        if (value)
            std::memcpy(pixel.components.data(), value, TUtils::getDataTypeSize(type));

        // One queued update shows the last of any number of pixels.
        if (std::exchange(updatePending, true) && !dispatcher.isGuiThread())
            return;
    }
    // Called after the lock is released: `takePixel` locks the same mutex, which is not recursive,
    // so an update run directly from here would deadlock.
    dispatcher.run([this] { updatePixelInfo(); });
}

PixelInfoWidget::Pixel PixelInfoWidget::takePixel()
{
    const std::scoped_lock guard(lock);
    // Cleared under the same lock as the copy is made, so a pixel stored after it finds the flag
    // down and asks for a new update.
    updatePending = false;
    return pixel;
}

void PixelInfoWidget::updatePixelInfo()
{
    const auto [position, type, components, exists] = takePixel();

    // Negative coordinates mean that there is no position. They are shown as 0 in a disabled
    // label, so (-1, -1) reads "[0, 0]" greyed out.
    positionLabel->setEnabled(position.x >= 0 && position.y >= 0);
    positionLabel->setText(
        QStringLiteral("[%1, %2]").arg(std::max(position.x, 0)).arg(std::max(position.y, 0)));

    const Presentation& presentation = findPresentation(type);
    const QColor colors[] = {redColor, greenColor, blueColor, alphaColor};
    // Labels beyond the type's count are filled as well but hidden. With no pixel, the visible
    // ones show zeros and are disabled.
    for (int i = 0; i < kMaxComponents; ++i) {
        QLabel& label = *valueLabels[i];
        label.setText(formatComponent(type, components[i]));
        label.setVisible(i < presentation.labelCount);
        label.setEnabled(exists);
        setTextColor(label, presentation.coloured ? colors[i] : QColor());
        fitToSample(label, presentation.sample);
    }
}

} // namespace kelm
