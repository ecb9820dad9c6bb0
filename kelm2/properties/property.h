// Typed, named settings: the property base and its classes, one to a type.
#pragma once

#include "foundation/vocabulary.h"
#include "image/color.h"
#include "kelm2/properties/property_desc.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace kelm {

class MultiCurveBezier;
class PropertyOwner;

enum PropertyType : int {
    PT_BOOL = 0,
    PT_INT = 1,
    PT_FLOAT = 2,
    PT_COLOR = 3,
    PT_STRING = 4,
    PT_ROLLOUT = 5,
    PT_DOUBLE = 6,
    PT_CURVE = 8,
    PT_IMAGE = 9,
};

/// Made by the add operations of its owner, and alive for as long as the owner keeps it. Every
/// operation may be called from any thread; notifications run on the caller's.
class Property {
public:
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;
    virtual ~Property() = default;

    virtual PropertyType getTypeId() const = 0;
    virtual void resetToDefault() = 0;

    PropertyOwner* getOwner() const { return owner; }
    bool isOwnedBy(const PropertyOwner* candidate) const { return owner == candidate; }

    const CharString& getName() const { return name; }
    const CharString& getLabel() const { return label; }
    const CharString& getDescription() const { return description; }

    std::uint32_t getFlags() const { return flags; }

    /// Whether any bit of `mask` is set.
    bool hasFlag(std::uint32_t mask) const { return (flags & mask) != 0; }

    /// Sets or clears the bits of `mask` without telling the editors.
    void setFlag(std::uint32_t mask, bool on = true);

    /// `setFlag`, then `notifyUpdateUI`.
    void updateFlag(std::uint32_t mask, bool on);

    /// Has the editors rebuild themselves from the flags, ranges, items and gradient.
    void notifyUpdateUI();

    /// This property as a `Class`, or null when it is of another type.
    template <class Class>
    Class* as()
    {
        return getTypeId() == Class::kTypeId ? static_cast<Class*>(this) : nullptr;
    }

    template <class Class>
    const Class* as() const
    {
        return getTypeId() == Class::kTypeId ? static_cast<const Class*>(this) : nullptr;
    }

protected:
    /// Without an owner nothing is translated, validated or announced.
    Property(PropertyOwner* owner, const PropertyDesc& desc);

    [[nodiscard]] std::unique_lock<std::recursive_mutex> lockValues() const;
    CharString resolve(const PropertyText& text) const;
    void notifyChanged();

private:
    PropertyOwner* const owner;
    const CharString name;
    const CharString label;
    const CharString description;
    std::atomic<std::uint32_t> flags;
};

/// A property with a default, a current value and an optional bound variable.
template <class T, PropertyType kType>
class ValueProperty : public Property {
public:
    static constexpr PropertyType kTypeId = kType;

    /// Writes the default into `bound`.
    ValueProperty(PropertyOwner* owner, const PropertyDesc& desc, T defaultValue,
                  PropertyBinding<T> bound);

    PropertyType getTypeId() const final { return kType; }
    void resetToDefault() final { assign(defaultValue, true); }

    const T& getDefault() const { return defaultValue; }
    T getValue() const;

    /// Validates, stores, writes the bound variable and announces the change. An equal value is
    /// announced again, which is how a command is triggered; only an equal text is not.
    void setValue(const T& newValue);

    /// As `setValue`, without exception for texts. With `validateAndNotify` clear it only stores
    /// the value and writes the bound variable.
    void assign(T newValue, bool validateAndNotify);

private:
    const T defaultValue;
    T value;
    const PropertyBinding<T> bound;
};

template <class T, PropertyType kType>
class NumberProperty : public ValueProperty<T, kType> {
public:
    NumberProperty(PropertyOwner* owner, const PropertyDesc& desc, T defaultValue,
                   PropertyBinding<T> bound, PropertyRange<T> slider, PropertyRange<T> spinBox);

    PropertyRange<T> getSliderRange() const;
    PropertyRange<T> getSpinBoxRange() const;

    /// Does not tell the editors.
    void setRanges(PropertyRange<T> slider, PropertyRange<T> spinBox);

private:
    PropertyRange<T> sliderRange;
    PropertyRange<T> spinBoxRange;
};

class PropertyBool final : public ValueProperty<bool, PT_BOOL> {
public:
    static constexpr std::int8_t kNoSoloGroup = -128;

    PropertyBool(PropertyOwner* owner, const PropertyDesc& desc, bool defaultValue,
                 PropertyBinding<bool> bound, std::int8_t soloGroup);

    /// The panel offers a solo toggle among one owner's bools of the same group.
    std::int8_t getSoloGroup() const { return soloGroup; }

private:
    const std::int8_t soloGroup;
};

struct PropertyEnumItem {
    /// An item of this value with a label is a group heading in a combo box, not a choice.
    static constexpr int kHeading = std::numeric_limits<int>::min();

    int value = 0;
    CharString label;
};

/// Declares a `PropertyEnumItem`.
struct PropertyEnumDesc {
    int value = 0;
    PropertyText label;
};

class PropertyInt final : public NumberProperty<int, PT_INT> {
public:
    using NumberProperty::NumberProperty;

    std::vector<PropertyEnumItem> getEnumItems() const;

    /// Replaces the items, lifts both ranges and tells the editors. The value stays.
    void setEnumItems(std::span<const PropertyEnumDesc> newItems);
    void setEnumItems(std::initializer_list<PropertyEnumDesc> newItems);

    /// Runs a command, by setting the current value again.
    void trigger() { setValue(getValue()); }

private:
    std::vector<PropertyEnumItem> items;
};

class PropertyFloat final : public NumberProperty<float, PT_FLOAT> {
public:
    using NumberProperty::NumberProperty;

    /// Evenly spaced stops of the gradient behind the slider; empty for a plain slider.
    std::vector<TUtils::Color> getGradientColors() const;

    /// Replaces the stops and tells the editors.
    void setGradientColors(std::span<const TUtils::Color> colors);
    void setGradientColors(std::initializer_list<TUtils::Color> colors);

private:
    std::vector<TUtils::Color> gradient;
};

/// No editor shows a double.
class PropertyDouble final : public NumberProperty<double, PT_DOUBLE> {
public:
    using NumberProperty::NumberProperty;
};

class PropertyColor final : public ValueProperty<TUtils::Color, PT_COLOR> {
public:
    using ValueProperty::ValueProperty;
};

enum StringKind : int {
    SK_TEXT = 0,
    SK_DIRECTORY = 1,
    SK_OPEN_FILE = 2,
    SK_SAVE_FILE = 3,
    SK_INFO = 4, ///< Shown as a label and never saved.
};

struct PropertyFileFilter {
    const char* description;
    const char* pattern;
};

class PropertyString final : public ValueProperty<CharString, PT_STRING> {
public:
    PropertyString(PropertyOwner* owner, const PropertyDesc& desc, StringKind kind,
                   CharString defaultValue, PropertyBinding<CharString> bound);

    StringKind getKind() const { return kind; }

    /// Sets and announces `text` even when it equals the current one.
    void forceValue(const CharString& text) { assign(text, true); }

    /// What the file dialogs offer; empty at first.
    std::span<const PropertyFileFilter> getFileFilters() const;

    /// Borrows `filters`, a static table without an end marker.
    void setFileFilters(std::span<const PropertyFileFilter> filters);

private:
    const StringKind kind;
    std::span<const PropertyFileFilter> fileFilters;
};

/// With a label it opens a group of the rows that follow; without one it closes the innermost.
class PropertyRollout final : public Property {
public:
    static constexpr PropertyType kTypeId = PT_ROLLOUT;

    PropertyRollout(PropertyOwner* owner, const PropertyDesc& desc) : Property(owner, desc) {}

    PropertyType getTypeId() const override { return kTypeId; }
    void resetToDefault() override {}

    /// With `PROPERTY_ROLLOUT_STATEFUL`: the header's check box, and whether the group is
    /// folded. Either may be null.
    PropertyBool* getEnableProperty() const { return enableProperty; }
    PropertyBool* getCollapsedProperty() const { return collapsedProperty; }
    void setEnableProperty(PropertyBool* property) { enableProperty = property; }
    void setCollapsedProperty(PropertyBool* property) { collapsedProperty = property; }

private:
    std::atomic<PropertyBool*> enableProperty = nullptr;
    std::atomic<PropertyBool*> collapsedProperty = nullptr;
};

class PropertyCurve final : public Property {
public:
    static constexpr PropertyType kTypeId = PT_CURVE;

    PropertyCurve(PropertyOwner* owner, const PropertyDesc& desc);
    ~PropertyCurve() override;

    PropertyType getTypeId() const override { return kTypeId; }

    /// Resets all four channels, without validating or announcing it.
    void resetToDefault() override;

    /// The live set, guarded by its own lock: copy it to read its curves. Histograms and the
    /// editor's state are written into it directly.
    MultiCurveBezier& getValue() { return *curves; }
    const MultiCurveBezier& getValue() const { return *curves; }

    void setValue(const MultiCurveBezier& newCurves, bool validateAndNotify = true);

private:
    const std::unique_ptr<MultiCurveBezier> curves;
};

struct PropertyImageData {
    /// Whether there is a picture, with a pixel for every place of its size.
    bool hasPixels() const;

    int width = 0;
    int height = 0;
    int displayWidth = 0;
    int displayHeight = 0;
    std::vector<TUtils::Color> pixels; ///< Row after row.
};

class PropertyImage final : public ValueProperty<PropertyImageData, PT_IMAGE> {
public:
    PropertyImage(PropertyOwner* owner, const PropertyDesc& desc);
};

extern template class ValueProperty<bool, PT_BOOL>;
extern template class ValueProperty<int, PT_INT>;
extern template class ValueProperty<float, PT_FLOAT>;
extern template class ValueProperty<double, PT_DOUBLE>;
extern template class ValueProperty<TUtils::Color, PT_COLOR>;
extern template class ValueProperty<CharString, PT_STRING>;
extern template class ValueProperty<PropertyImageData, PT_IMAGE>;
extern template class NumberProperty<int, PT_INT>;
extern template class NumberProperty<float, PT_FLOAT>;
extern template class NumberProperty<double, PT_DOUBLE>;

} // namespace kelm
