/*
 * Ties an integer or a float property to a spin box and, unless the row is compact, a slider. An
 * edit in either widget goes through setValue to the property, and propModelValueChanged carries
 * the property's value back to both. updateUI sets ranges and steps first and calls
 * propModelValueChanged after that, because Qt holds a value within the range in force when it is
 * set. QSlider knows only integers, so the float row counts its positions in thousandths.
 */
#include "utils/kelm2/kelm2_qt/src/properties/rows/number_rows.h"

#include "kelm2/properties/property.h"
#include "utils/kelm2/kelm2_qt/src/common/box_layouts.h"
#include "utils/kelm2/kelm2_qt/src/common/qt_color.h"
#include "utils/kelm2/kelm2_qt/src/properties/qt_properties.h"
#include "utils/kelm2/kelm2_qt/src/properties/rows/row_labels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kelm {

namespace {

using IntLimits = std::numeric_limits<int>;

// These three constants belong together: three decimals, a thousand slider positions to the unit,
// and a smallest step of 0.001. Changing one alone would let the slider and the spin box disagree
// on what they can show.
constexpr int kDecimals = 3;
constexpr float kSliderScale = 1000.0f;
constexpr double kSmallestStep = 0.001;

constexpr const char* kHandleStyleSheet =
    "QSlider::handle:horizontal { background-color: #cccccc; }";

/// A hundredth of the range, or 1 for a range that is as good as unlimited.
int getIntStep(PropertyRange<int> range)
{
    // Taken in 64 bits, since the full int range spans 4294967295 and would overflow an int.
    const std::int64_t span = std::int64_t{range.max} - range.min;
    // 0 to 1000 steps by 10. 0 to 50 would give 50 / 100 = 0, a step that moves nothing, so it is
    // raised to 1.
    return span > IntLimits::max() ? 1 : static_cast<int>(std::max<std::int64_t>(span / 100, 1));
}

/// A hundredth of the power of ten nearest to the size of `value`, whatever its sign.
double getFloatStep(float value)
{
    const float size = std::abs(value);
    // The negated comparison catches NaN along with zero. An infinite size would otherwise give an
    // infinite step.
    if (!(size > 0.0f) || std::isinf(size))
        return kSmallestStep;
    // Adding 0.5 before the floor rounds the exponent: 250 has a logarithm of about 2.4, which
    // gives 2 and a step of 1, while 400 has about 2.6, which gives 3 and a step of 10. For 0.02
    // the result is 0.0001, which the spin box could not show, so it becomes 0.001.
    return std::max(std::pow(10.0, std::floor(std::log10(size) + 0.5) - 2), kSmallestStep);
}

// Turns a value into thousandths: 0.25 becomes 250.
int toSliderPosition(float value)
{
    if (std::isnan(value))
        return 0;

    // Clamped while still a double, which holds both int limits exactly; casting a double outside
    // them to int is undefined. A value of 3000000 would need position 3000000000 and stops at
    // 2147483647.
    const double position = std::round(double{value} * kSliderScale);
    return static_cast<int>(std::clamp<double>(position, IntLimits::min(), IntLimits::max()));
}

/// A gradient of one stop is a plain colour.
QString makeGrooveStyleSheet(const std::vector<TUtils::Color>& stops)
{
    if (stops.empty())
        return {};

    QString sheet =
        "QSlider::groove:horizontal {background: qlineargradient(x1 : 0, y1 : 0, x2 : 1, y2 : 0";
    // Stops are spread evenly, three of them at 0, 0.5 and 1. The lower bound of 1 keeps a single
    // stop from dividing zero by zero.
    const float last = std::max(static_cast<float>(stops.size() - 1), 1.0f);
    for (std::size_t i = 0; i < stops.size(); ++i)
        sheet += QString(", stop:%1 %2")
                     .arg(static_cast<float>(i) / last)
                     .arg(toStyleSheetColor(stops[i]));
    return sheet + "); }";
}

} // namespace

NumberRow::NumberRow(QtProperties& panel, QBoxLayout& layout, Property& property, bool compact)
    : QtPropertyHandler(panel, layout, property),
      slider(compact ? nullptr : panel.getSliderStyle().createSlider(Qt::Horizontal))
{}

// Called from the derived constructors, because the spin box does not exist yet while the base is
// being built.
void NumberRow::arrange(QAbstractSpinBox* spinBox)
{
    spinBox->setToolTip(description);

    if (!slider) {
        QBoxLayout* const line = createHBoxLayout();
        if (!label.isEmpty())
            addLabelInScrollArea(*line, label, gap);
        line->addWidget(spinBox);
        setLine(line, true);
        return;
    }

    slider->setToolTip(description);
    slider->setStyleSheet(kHandleStyleSheet);

    QBoxLayout* const editors = createHBoxLayout(gap);
    editors->addWidget(slider);
    editors->addWidget(spinBox);

    QBoxLayout* const column = createVBoxLayout(gap);
    column->addWidget(makeRowLabel(label));
    column->addLayout(editors);
    setLine(column, false);
}

QtPropertyHandler_Int::QtPropertyHandler_Int(QtProperties& panel, QBoxLayout& layout,
                                             PropertyInt& property, bool compact)
    : NumberRow(panel, layout, property, compact),
      property(property),
      spinBox(new IntSpinBox(property.getDefault()))
{
    arrange(spinBox);

    connect(spinBox, qOverload<int>(&QSpinBox::valueChanged), this,
            &QtPropertyHandler_Int::setValue);
    if (slider)
        connect(slider, &QSlider::valueChanged, this, &QtPropertyHandler_Int::setValue);
}

void QtPropertyHandler_Int::updateUI()
{
    // The slider may cover another range than the spin box does, so each is set from its own.
    if (slider) {
        const auto [min, max] = property.getSliderRange();
        slider->setRange(min, max);
    }

    const PropertyRange<int> range = property.getSpinBoxRange();
    spinBox->setRange(range.min, range.max);
    spinBox->setSingleStep(getIntStep(range));

    // Comes after the ranges: a value of 500 set while the maximum is still 100 would be held at
    // 100.
    propModelValueChanged();
    NumberRow::updateUI();
}

void QtPropertyHandler_Int::propModelValueChanged()
{
    const int value = property.getValue();
    spinBox->setValue(value);
    if (slider)
        slider->setValue(value);
}

void QtPropertyHandler_Int::setValue(int value)
{
    edit([&] { property.setValue(value); });
}

QtPropertyHandler_Float::QtPropertyHandler_Float(QtProperties& panel, QBoxLayout& layout,
                                                 PropertyFloat& property, bool compact)
    : NumberRow(panel, layout, property, compact),
      property(property),
      spinBox(new FloatSpinBox(property.getDefault()))
{
    // Qt rounds a double spin box's range and value to its decimals, so this comes before either
    // is set. With Qt's default of two, 0.125 could not be shown.
    spinBox->setDecimals(kDecimals);
    arrange(spinBox);

    connect(spinBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            [this](double value) { setValue(static_cast<float>(value)); });
    if (slider) {
        // The inverse of toSliderPosition: position 1250 is 1.25.
        connect(slider, &QSlider::valueChanged, this,
                [this](int position) { setValue(static_cast<float>(position) / kSliderScale); });
    }
}

void QtPropertyHandler_Float::updateUI()
{
    if (slider) {
        const QString sheet =
            kHandleStyleSheet + makeGrooveStyleSheet(property.getGradientColors());
        // A new sheet replaces the one set in arrange, which is why the handle's rule is repeated
        // in it. Comparing first spares the slider a restyling on updates that leave the colours
        // alone.
        if (sheet != slider->styleSheet())
            slider->setStyleSheet(sheet);

        const auto [min, max] = property.getSliderRange();
        slider->setRange(toSliderPosition(min), toSliderPosition(max));

        // A key steps as the spin box would at the size of the range, and a page ten times that.
        const int step = std::max(toSliderPosition(static_cast<float>(getFloatStep(max - min))), 1);
        // A range of 0 to 1 has a float step of 0.01, which makes 10 positions for a key and 100
        // for a page. The multiplication below is done in 64 bits because ten times a large step
        // can exceed an int.
        slider->setSingleStep(step);
        slider->setPageStep(
            static_cast<int>(std::min<std::int64_t>(std::int64_t{step} * 10, IntLimits::max())));
    }

    const auto [min, max] = property.getSpinBoxRange();
    spinBox->setRange(min, max);

    propModelValueChanged();
    NumberRow::updateUI();
}

void QtPropertyHandler_Float::propModelValueChanged()
{
    const float value = property.getValue();
    spinBox->setValue(value);
    // The step follows the value's size, so it is set again with each new value: 0.01 at 0.5, but
    // 1 at 250.
    spinBox->setSingleStep(getFloatStep(value));
    if (slider)
        slider->setValue(toSliderPosition(value));
}

void QtPropertyHandler_Float::setValue(float value)
{
    edit([&] { property.setValue(value); });
}

} // namespace kelm
