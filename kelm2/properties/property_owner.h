// The base of every layer and settings group: an ordered list of properties with a JSON form.
#pragma once

#include "foundation/json/json_fwd.h"
#include "foundation/vocabulary.h"
#include "kelm2/properties/property.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

namespace kelm {

class PropertyOwnerManager;

/// A subclass declares its properties in its constructor, in the order of the panel's rows:
///
///     addBool({"active", "Active"}, true, &active);
///     addFloat({"radius", "Radius", "In pixels"}, 10, &radius, {1, 25}, {0.01f, 50});
///     addEnum({"mode", "Mode", PROPERTY_INT_COMBO}, 0, &mode, {{0, "Fast"}, {1, "Exact"}});
///     update = addCommand({"update", "Update"});
///
/// Every operation may be called from any thread. Hooks run on the caller's, outside the value
/// lock. Keeping a property alive while another thread uses it is up to the subclass.
class PropertyOwner {
public:
    class PropertySaveFilter {
    public:
        virtual ~PropertySaveFilter() = default;

        /// True keeps `property` out of the JSON form.
        virtual bool excludes(const Property* property) const = 0;
    };

    /// Borrows `manager`, which outlives the owner.
    explicit PropertyOwner(PropertyOwnerManager& manager);
    PropertyOwner(const PropertyOwner&) = delete;
    PropertyOwner& operator=(const PropertyOwner&) = delete;
    virtual ~PropertyOwner();

    /// A layer's class id, or the id of a settings group.
    virtual const char* getTypeName() const = 0;
    virtual CharString getDisplayName() const = 0;

    /// Validators may rewrite the candidate; false refuses the change.
    virtual bool validateBool(PropertyBool&, bool&) { return true; }
    virtual bool validateInt(PropertyInt&, int&) { return true; }
    virtual bool validateFloat(PropertyFloat&, float&) { return true; }
    virtual bool validateString(PropertyString&, CharString&) { return true; }
    virtual bool validateDouble(PropertyDouble&, double&) { return true; }
    virtual bool validateColor(PropertyColor&, TUtils::Color&) { return true; }
    virtual bool validateCurve(PropertyCurve&, MultiCurveBezier&) { return true; }
    virtual bool validateImage(PropertyImage&, PropertyImageData&) { return true; }

    /// Runs before the manager's observers hear of a change. Null means that any property may
    /// have changed.
    virtual void onPropertyChanged(Property*) {}

    /// Each add operation appends a property at its default, writes the bound variable and
    /// announces the new property. The spin box has the slider's range unless given its own.
    PropertyBool* addBool(const PropertyDesc& desc, bool defaultValue,
                          PropertyBinding<bool> bound = {},
                          std::int8_t soloGroup = PropertyBool::kNoSoloGroup);
    PropertyInt* addInt(const PropertyDesc& desc, int defaultValue, PropertyBinding<int> bound = {},
                        PropertyRange<int> slider = {});
    PropertyInt* addInt(const PropertyDesc& desc, int defaultValue, PropertyBinding<int> bound,
                        PropertyRange<int> slider, PropertyRange<int> spinBox);
    PropertyFloat* addFloat(const PropertyDesc& desc, float defaultValue,
                            PropertyBinding<float> bound = {}, PropertyRange<float> slider = {});
    PropertyFloat* addFloat(const PropertyDesc& desc, float defaultValue,
                            PropertyBinding<float> bound, PropertyRange<float> slider,
                            PropertyRange<float> spinBox);
    PropertyDouble* addDouble(const PropertyDesc& desc, double defaultValue,
                              PropertyBinding<double> bound = {},
                              PropertyRange<double> slider = {});
    PropertyDouble* addDouble(const PropertyDesc& desc, double defaultValue,
                              PropertyBinding<double> bound, PropertyRange<double> slider,
                              PropertyRange<double> spinBox);
    PropertyColor* addColor(const PropertyDesc& desc, const TUtils::Color& defaultValue,
                            PropertyBinding<TUtils::Color> bound = {});
    PropertyString* addString(const PropertyDesc& desc, StringKind kind,
                              const CharString& defaultValue = {},
                              PropertyBinding<CharString> bound = {});
    PropertyRollout* addRollout(const PropertyDesc& desc);
    PropertyCurve* addCurve(const PropertyDesc& desc);
    PropertyImage* addImage(const PropertyDesc& desc);

    /// An integer with items. The flags of `desc` choose between radio buttons and a combo box.
    PropertyInt* addEnum(const PropertyDesc& desc, int defaultValue, PropertyBinding<int> bound,
                         std::initializer_list<PropertyEnumDesc> items);

    /// An integer with `PROPERTY_INT_COMMAND` and `PROPERTY_NOT_SAVED` added to its flags; the
    /// value 0 shows it disabled.
    PropertyInt* addCommand(PropertyDesc desc, int defaultValue = 1);

    int getPropertyCount() const;

    /// Null for an index out of range.
    Property* getProperty(int index) const;

    /// The list as it is now.
    std::vector<Property*> getProperties() const;

    /// The first property of that name, or null.
    Property* findProperty(const char* name) const;

    /// Null also when that property is no `Class`.
    template <class Class>
    Class* findProperty(const char* name) const
    {
        Property* property = findProperty(name);
        return property ? property->as<Class>() : nullptr;
    }

    /// Tells the observers, first of the whole and then of each property, and deletes them all.
    void deleteAllProperties();

    /// Resets the properties that have neither `PROPERTY_KEEP_ON_RESET` nor a flag of `keepMask`,
    /// and announces one change with a null property.
    void resetAllProperties(std::uint32_t keepMask = 0);

    /// Calls `onPropertyChanged` and then the manager, unless a `PropertyNotifyHold` is alive.
    void notifyPropertyChanged(Property* property);

    virtual int getJsonVersion() const { return 1; }

    /// The "version" that `fromJSON` read last; 0 before that.
    int getLoadedVersion() const { return loadedVersion; }

    /// Makes `out` an object of "version" and a member for each saved property.
    virtual void toJSON(JsonValue& out, JsonAllocator& allocator,
                        const PropertySaveFilter* filter = nullptr) const;

    /// Lenient: unknown keys and null values are skipped, a value of the wrong type gives the
    /// default, and only curves are validated. A number is held to what the panel would let the
    /// user type: within the spin box's limits and, for an integer with choices, one of them, else
    /// the default; a value held back is written to standard error. Announces one change with a
    /// null property, unless `value` is no object.
    virtual void fromJSON(const JsonValue& value);

    PropertyOwnerManager& getManager() const { return manager; }
    bool isManagedBy(const PropertyOwnerManager* candidate) const { return &manager == candidate; }

    /// The result is `text` or belongs to the localisation table.
    const char* translate(const char* text) const;
    const char* translateWithContext(const char* text, const char* context) const;

    /// Holds back every write to this owner's values and bound variables. A leaf lock: while
    /// holding it, take no other and set no property.
    [[nodiscard]] std::unique_lock<std::recursive_mutex> lockValues() const
    {
        return std::unique_lock(valueLock);
    }

    /// A copy of a bound variable, or of a record of them, that is safe on any thread.
    template <class T>
    T snapshot(const T& bound) const
    {
        const auto guard = lockValues();
        return bound;
    }

protected:
    /// Deletes the properties in list order and tells nobody.
    void deleteProperties();

private:
    friend class PropertyNotifyHold;

    template <class Class, class... Arguments>
    Class* add(const PropertyDesc& desc, Arguments&&... arguments);

    std::vector<std::unique_ptr<Property>> takeProperties();

    PropertyOwnerManager& manager;
    mutable std::recursive_mutex valueLock;
    std::vector<std::unique_ptr<Property>> properties; ///< Guarded by `valueLock`.
    std::atomic<int> holdCount = 0;
    std::atomic<int> loadedVersion = 0;
};

/// Holds back an owner's change notifications. Holds nest; the end of the outermost one announces
/// one change with a null property.
class PropertyNotifyHold {
public:
    explicit PropertyNotifyHold(PropertyOwner& owner);
    PropertyNotifyHold(const PropertyNotifyHold&) = delete;
    PropertyNotifyHold& operator=(const PropertyNotifyHold&) = delete;
    ~PropertyNotifyHold();

private:
    PropertyOwner& owner;
};

/// A JSON boolean, 32-bit integer or floating number as a float. Anything else, a number that no
/// float can hold included, gives `fallback`.
float readJsonFloat(const JsonValue& value, float fallback);

} // namespace kelm
