/*
 * Stores property values under the owner's lock, mirrors them into bound variables and tells the
 * owner or its manager about changes. A new value goes from setValue to assign, which asks the
 * owner's validator, stores and binds the result, and then notifies. Ranges, enum items, gradients
 * and file filters share the same lock. A property without an owner works too, but without lock,
 * translation, validation or notification.
 */
#include "kelm2/properties/property.h"

#include "kelm2/properties/curves/multi_curve_bezier.h"
#include "kelm2/properties/property_owner.h"
#include "kelm2/properties/property_owner_manager.h"

#include <utility>

namespace kelm {

namespace {

/// Asks the validator that belongs to the type.
template <class T, PropertyType kType>
bool validate(PropertyOwner& owner, ValueProperty<T, kType>& property, T& candidate)
{
    // Only the branch for kType is compiled, which is what lets each cast name its own class. The
    // casts hold as long as every ValueProperty of a type is an object of that class; a type
    // without a branch would land in the image case.
    if constexpr (kType == PT_BOOL)
        return owner.validateBool(static_cast<PropertyBool&>(property), candidate);
    else if constexpr (kType == PT_INT)
        return owner.validateInt(static_cast<PropertyInt&>(property), candidate);
    else if constexpr (kType == PT_FLOAT)
        return owner.validateFloat(static_cast<PropertyFloat&>(property), candidate);
    else if constexpr (kType == PT_DOUBLE)
        return owner.validateDouble(static_cast<PropertyDouble&>(property), candidate);
    else if constexpr (kType == PT_COLOR)
        return owner.validateColor(static_cast<PropertyColor&>(property), candidate);
    else if constexpr (kType == PT_STRING)
        return owner.validateString(static_cast<PropertyString&>(property), candidate);
    else
        return owner.validateImage(static_cast<PropertyImage&>(property), candidate);
}

} // namespace

// resolve reads the owner, so the owner member has to be declared before label and description in
// the class.
Property::Property(PropertyOwner* owner, const PropertyDesc& desc)
    : owner(owner),
      name(desc.name),
      label(resolve(desc.label)),
      description(resolve(desc.description)),
      flags(desc.flags)
{}

// Stays silent; updateFlag is the variant that also tells the UI.
void Property::setFlag(std::uint32_t mask, bool on)
{
    if (on)
        flags |= mask;
    else
        flags &= ~mask;
}

void Property::updateFlag(std::uint32_t mask, bool on)
{
    setFlag(mask, on);
    notifyUpdateUI();
}

void Property::notifyUpdateUI()
{
    if (owner)
        owner->getManager().notifyUpdateUI(this);
}

void Property::notifyChanged()
{
    if (owner)
        owner->notifyPropertyChanged(this);
}

std::unique_lock<std::recursive_mutex> Property::lockValues() const
{
    // Without an owner the returned lock holds no mutex, and the values are unguarded.
    return owner ? owner->lockValues() : std::unique_lock<std::recursive_mutex>();
}

CharString Property::resolve(const PropertyText& text) const
{
    if (!text.source)
        return text.shown;
    // An empty source is handed back without asking for a translation.
    if (!owner || !*text.source)
        return text.source;
    return owner->translateWithContext(text.source, text.context);
}

template <class T, PropertyType kType>
ValueProperty<T, kType>::ValueProperty(PropertyOwner* owner, const PropertyDesc& desc,
                                       T defaultValue, PropertyBinding<T> bound)
    : Property(owner, desc),
      defaultValue(defaultValue),
      value(std::move(defaultValue)),
      bound(bound)
{
    // The bound variable holds the default from the start, without a validator or a notification.
    const auto guard = lockValues();
    bound.write(value);
}

template <class T, PropertyType kType>
T ValueProperty<T, kType>::getValue() const
{
    const auto guard = lockValues();
    return value;
}

template <class T, PropertyType kType>
void ValueProperty<T, kType>::setValue(const T& newValue)
{
    if constexpr (kType == PT_STRING) {
        // An equal string ends here, while the other types run the validator and notify even for
        // an unchanged value.
        if (newValue == getValue())
            return;
    }
    assign(newValue, true);
}

template <class T, PropertyType kType>
void ValueProperty<T, kType>::assign(T newValue, bool validateAndNotify)
{
    // The validator runs before the lock is taken and on a copy, so a refusal leaves the value and
    // the bound variable untouched.
    if (validateAndNotify && getOwner() && !validate(*getOwner(), *this, newValue))
        return;

    {
        const auto guard = lockValues();
        value = std::move(newValue);
        bound.write(value);
    }

    // This stands outside the block, so that assign does not hold its lock while the owner reacts.
    if (validateAndNotify)
        notifyChanged();
}

template <class T, PropertyType kType>
NumberProperty<T, kType>::NumberProperty(PropertyOwner* owner, const PropertyDesc& desc,
                                         T defaultValue, PropertyBinding<T> bound,
                                         PropertyRange<T> slider, PropertyRange<T> spinBox)
    : ValueProperty<T, kType>(owner, desc, defaultValue, bound),
      sliderRange(slider),
      spinBoxRange(spinBox)
{}

template <class T, PropertyType kType>
PropertyRange<T> NumberProperty<T, kType>::getSliderRange() const
{
    const auto guard = this->lockValues();
    return sliderRange;
}

template <class T, PropertyType kType>
PropertyRange<T> NumberProperty<T, kType>::getSpinBoxRange() const
{
    const auto guard = this->lockValues();
    return spinBoxRange;
}

template <class T, PropertyType kType>
void NumberProperty<T, kType>::setRanges(PropertyRange<T> slider, PropertyRange<T> spinBox)
{
    // Both ranges change under one lock. The value is not clamped to them.
    const auto guard = this->lockValues();
    sliderRange = slider;
    spinBoxRange = spinBox;
}

// The template bodies live in this file, so a new value type needs a line here and a branch in
// validate.
template class ValueProperty<bool, PT_BOOL>;
template class ValueProperty<int, PT_INT>;
template class ValueProperty<float, PT_FLOAT>;
template class ValueProperty<double, PT_DOUBLE>;
template class ValueProperty<TUtils::Color, PT_COLOR>;
template class ValueProperty<CharString, PT_STRING>;
template class ValueProperty<PropertyImageData, PT_IMAGE>;
template class NumberProperty<int, PT_INT>;
template class NumberProperty<float, PT_FLOAT>;
template class NumberProperty<double, PT_DOUBLE>;

PropertyBool::PropertyBool(PropertyOwner* owner, const PropertyDesc& desc, bool defaultValue,
                           PropertyBinding<bool> bound, std::int8_t soloGroup)
    : ValueProperty(owner, desc, defaultValue, bound), soloGroup(soloGroup)
{}

std::vector<PropertyEnumItem> PropertyInt::getEnumItems() const
{
    const auto guard = lockValues();
    return items;
}

void PropertyInt::setEnumItems(std::span<const PropertyEnumDesc> newItems)
{
    // Labels are translated before the lock is taken. After the swap this list holds the old
    // items, which are freed once the lock is released.
    std::vector<PropertyEnumItem> resolved;
    for (const PropertyEnumDesc& item : newItems)
        resolved.push_back({item.value, resolve(item.label)});

    {
        const auto guard = lockValues();
        items.swap(resolved);
        // Takes the lock a second time, which the recursive mutex allows.
        setRanges({}, {});
    }
    notifyUpdateUI();
}

void PropertyInt::setEnumItems(std::initializer_list<PropertyEnumDesc> newItems)
{
    setEnumItems(std::span(newItems));
}

std::vector<TUtils::Color> PropertyFloat::getGradientColors() const
{
    const auto guard = lockValues();
    return gradient;
}

void PropertyFloat::setGradientColors(std::span<const TUtils::Color> colors)
{
    {
        const auto guard = lockValues();
        gradient.assign(colors.begin(), colors.end());
    }
    notifyUpdateUI();
}

void PropertyFloat::setGradientColors(std::initializer_list<TUtils::Color> colors)
{
    setGradientColors(std::span(colors));
}

PropertyString::PropertyString(PropertyOwner* owner, const PropertyDesc& desc, StringKind kind,
                               CharString defaultValue, PropertyBinding<CharString> bound)
    : ValueProperty(owner, desc, std::move(defaultValue), bound), kind(kind)
{}

std::span<const PropertyFileFilter> PropertyString::getFileFilters() const
{
    const auto guard = lockValues();
    return fileFilters;
}

void PropertyString::setFileFilters(std::span<const PropertyFileFilter> filters)
{
    const auto guard = lockValues();
    // Keeps the view, not the filters, so the array behind it must outlive its use here.
    fileFilters = filters;
}

PropertyCurve::PropertyCurve(PropertyOwner* owner, const PropertyDesc& desc)
    : Property(owner, desc), curves(std::make_unique<MultiCurveBezier>())
{}

// Defined where MultiCurveBezier is complete, as unique_ptr needs for the delete.
PropertyCurve::~PropertyCurve() = default;

void PropertyCurve::resetToDefault()
{
    // Neither validates nor notifies, unlike setValue with its flag set.
    curves->resetChannel(MultiCurveBezier::kAllChannels);
}

void PropertyCurve::setValue(const MultiCurveBezier& newCurves, bool validateAndNotify)
{
    // The validator works on a copy, so a refusal leaves both the argument and the current curves
    // as they were.
    MultiCurveBezier candidate(newCurves);
    if (validateAndNotify && getOwner() && !getOwner()->validateCurve(*this, candidate))
        return;

    curves->copyFrom(candidate);
    if (validateAndNotify)
        notifyChanged();
}

bool PropertyImageData::hasPixels() const
{
    // The product is formed in 64 bits: 50000 * 50000 = 2500000000 does not fit a 32-bit int.
    return width > 0 && height > 0 && std::int64_t{width} * height <= std::ssize(pixels);
}

PropertyImage::PropertyImage(PropertyOwner* owner, const PropertyDesc& desc)
    : ValueProperty(owner, desc, {}, nullptr)
{}

} // namespace kelm
