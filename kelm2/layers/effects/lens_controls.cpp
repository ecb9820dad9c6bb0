/*
 * Turns a table of rows into properties and moves values between those properties and one settings
 * structure. The constructor makes a property for each row that is not an end, handing bound ones
 * a pointer to their field in `settings`, and then looks up a few by key for direct use. Reading
 * and writing settings treat the choice of a filter image apart, because its field has the
 * opposite sense. Whether a control can be used follows from its row's gate, evaluated against the
 * current settings.
 */
#include "kelm2/layers/effects/lens_controls.h"

#include "kelm2/layers/effects/lens_rows.h"

#include <algorithm>

namespace kelm {
namespace {

using Kind = LensRow::Kind;

// Rows hold their ranges as doubles; for an integer the cast drops the fraction, so 2.9 becomes 2.
template <class T>
PropertyRange<T> rangeOf(PropertyRange<double> range)
{
    return {static_cast<T>(range.min), static_cast<T>(range.max)};
}

// Gates are cumulative: the parts of the aperture need glare and the built-in aperture as well as
// their own switch. With scratches on and pattern 0 but glare off, `RandomScratches` is closed.
bool isOpen(LensGate gate, const SettingsLensEffects& settings)
{
    const bool aperture = settings.glareOn && settings.builtInAperture;
    switch (gate) {
    case LensGate::Always:
        break;
    case LensGate::Glare:
        return settings.glareOn;
    case LensGate::FilterImage:
        return settings.glareOn && !settings.builtInAperture;
    case LensGate::Aperture:
        return aperture;
    case LensGate::Blades:
        return aperture && settings.bladesOn;
    case LensGate::Grating:
        return aperture && settings.gratingOn;
    case LensGate::Occlusion:
        return aperture && settings.occlusionOn;
    case LensGate::Scratches:
        return aperture && settings.scratchesOn;
    case LensGate::RandomScratches:
        return aperture && settings.scratchesOn && settings.scratchPattern == 0;
    case LensGate::Dust:
        return aperture && settings.dustOn;
    case LensGate::Obstacle:
        return aperture && settings.useObstacleImage;
    }
    return true;
}

} // namespace

LensControls::LensControls(PropertyOwner& owner) : owner(owner)
{
    settings.hostField36 = 1;
    missedInput = owner.addString(
        {"missed_input", verbatim(""), PROPERTY_HIDDEN | PROPERTY_NOT_SAVED}, SK_INFO);

    // A stack of the groups not yet closed; an end row closes the innermost. Section `a`, line
    // `b`, end, end yields `b_end` and then `a_end`. Each end row needs an opener before it, since
    // `back` on an empty vector is undefined.
    std::vector<const LensRow*> open;
    for (const LensRow& row : getLensRows()) {
        if (row.kind == Kind::End) {
            addEnd(*open.back());
            open.pop_back();
            continue;
        }

        // End rows never get here, so they have no entry in `controls`.
        controls.push_back({&row, add(row)});
        if (row.kind == Kind::Line || row.kind == Kind::Section)
            open.push_back(&row);
    }

    // Possible only once all rows have been added. `getSettings` and `setSettings` use the filter
    // image and weight pointers without a test, so the table must keep those keys.
    glareOn = owner.findProperty<PropertyBool>("glare_on");
    glareWeight = owner.findProperty<PropertyFloat>("glare_weight");
    interactive = owner.findProperty<PropertyBool>("interactive");
    update = owner.findProperty<PropertyInt>("update");
    useFilterImage = owner.findProperty<PropertyBool>("use_filter_image");
    apertureImage = owner.findProperty<PropertyImage>("aperture_image");
}

Property* LensControls::add(const LensRow& row)
{
    const PropertyDesc desc(row.key, row.label, row.flags);
    // These point into this object's own `settings`, so the object must stay where it is as long
    // as the properties use them.
    std::int32_t* const integer = row.intField ? &(settings.*row.intField) : nullptr;
    float* const number = row.floatField ? &(settings.*row.floatField) : nullptr;
    // A bound field supplies its own starting value; `unboundDefault` counts only for a row
    // without one.
    const int firstInteger = integer ? *integer : static_cast<int>(row.unboundDefault);

    switch (row.kind) {
    case Kind::Switch:
    case Kind::Folded:
        return owner.addBool(desc, firstInteger != 0, integer);
    case Kind::Float:
        return owner.addFloat(desc, number ? *number : row.unboundDefault, number,
                              rangeOf<float>(row.slider), rangeOf<float>(row.spinBox));
    case Kind::Int:
        return owner.addInt(desc, firstInteger, integer, rangeOf<int>(row.slider),
                            rangeOf<int>(row.spinBox));
    case Kind::Choice: {
        std::vector<PropertyEnumDesc> items;
        for (const auto& [value, label] : row.items)
            items.push_back({value, label});

        PropertyInt* const choice = owner.addInt(desc, firstInteger, integer);
        choice->setEnumItems(items);
        return choice;
    }
    case Kind::Path:
        // A path row must name a `textField`, because the member pointer is applied without a
        // test.
        return owner.addString(desc, SK_OPEN_FILE, {}, &(settings.*row.textField));
    case Kind::Command:
        return owner.addCommand(desc);
    case Kind::Image:
        return owner.addImage(
            {row.key, "", "The image used to generate the effects filter", row.flags});
    case Kind::Heading:
        return owner.addString({row.key, row.flags}, SK_INFO, owner.translate(row.label));
    case Kind::Line:
        // A rollout without a label would close a group.
        return owner.addRollout(*row.label ? desc
                                           : PropertyDesc(row.key, verbatim("group"), row.flags));
    case Kind::Section:
        return addSection(row);
    case Kind::End:
        // The constructor handles end rows itself; the case only completes the switch.
        break;
    }
    return nullptr;
}

PropertyRollout* LensControls::addSection(const LensRow& row)
{
    PropertyRollout* const section = owner.addRollout({row.key, row.label, row.flags});
    // Looked up at once, so the property `<key>_state` must exist before the section is added, and
    // so must that of `checkBox`. In the table their rows therefore come first.
    section->setCollapsedProperty(
        owner.findProperty<PropertyBool>(formatString("%s_state", row.key).ptr()));
    if (row.checkBox)
        section->setEnableProperty(owner.findProperty<PropertyBool>(row.checkBox));
    return section;
}

void LensControls::addEnd(const LensRow& opener)
{
    // The end of an unlabelled group repeats its opener's flags; that of a labelled one has none.
    const std::uint32_t flags = *opener.label ? 0 : opener.flags;
    owner.addRollout({formatString("%s_end", opener.key).ptr(), flags});
}

SettingsLensEffects LensControls::getSettings() const
{
    SettingsLensEffects current = owner.snapshot(settings);
    // The control asks for a filter image, the field for the built-in aperture: ticked gives
    // false. Callers that need this field should take it from here and not from `settings`.
    current.builtInAperture = !useFilterImage->getValue();
    return current;
}

void LensControls::setSettings(const SettingsLensEffects& source)
{
    // The bound field decides the property type. Apart from a `Switch`, a row with an integer
    // field is taken to be a `PropertyInt`, so a `Folded` row, which is made as a bool, must not
    // be bound. Rows without a field are passed over.
    for (const auto& [row, property] : controls) {
        if (row->floatField)
            property->as<PropertyFloat>()->assign(source.*row->floatField, false);
        else if (row->textField)
            property->as<PropertyString>()->assign(source.*row->textField, false);
        else if (row->intField && row->kind == Kind::Switch)
            property->as<PropertyBool>()->assign(source.*row->intField != 0, false);
        else if (row->intField)
            property->as<PropertyInt>()->assign(source.*row->intField, false);
    }
    // The inverse of the step in `getSettings`, so that a value survives the way there and back.
    useFilterImage->assign(source.builtInAperture == 0, false);
    glareWeight->assign(source.glareWeight, false);
}

// A property that no row made, such as `missedInput` or a group's end, answers false and so counts
// as needing a run.
bool LensControls::needsNoRun(const Property* property) const
{
    const auto found = std::ranges::find(controls, property, &Control::property);
    return found != controls.end() && !found->row->needsRun;
}

void LensControls::updateEnabledStates()
{
    // Taken once, so that all gates are judged against the same state, with the aperture field
    // already derived from its control.
    const SettingsLensEffects current = getSettings();
    for (const auto& [row, property] : controls) {
        const bool disabled = !isOpen(row->gate, current);
        // Touches only flags that differ, so repeated calls without a change update nothing.
        if (property->hasFlag(PROPERTY_DISABLED) != disabled)
            property->updateFlag(PROPERTY_DISABLED, disabled);
    }
}

} // namespace kelm
