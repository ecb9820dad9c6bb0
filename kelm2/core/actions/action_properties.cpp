/*
 * Carries out what the user picks and keeps the entries in step with the program's state. Property
 * changes arrive in `onPropertyChanged`, which runs commands on the view, the core or the host and
 * passes changed choices on. In the other direction, options, channel changes, render state and
 * display profiles set the properties. A `ReentryGuard` on this object separates the two: while it
 * is set, a changed choice causes no reaction, so values set from within do not echo back.
 */
#include "kelm2/core/actions/action_properties.h"

#include "kelm2/core/api/core.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/icon_id.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/layers/layer_manager.h"
#include "kelm2/properties/reentry_guard.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelm {

namespace {

// These two lists drive the enabled flags, whereas `kShownByOption` drives visibility.
// `RenderLast` and `StartIPR` are subject to both.
constexpr Action kOnlyWhileRendering[] = {Action::AbortRender, Action::RefreshIPR,
                                          Action::PauseIPR};
constexpr Action kOnlyWhileIdle[] = {Action::ClearImg, Action::StartIPR, Action::RenderLast};

// Refresh and pause are not listed, because their visibility also depends on a running render;
// `onRenderingChanged` decides it.
constexpr struct {
    Action action;
    std::uint32_t flag;
} kShownByOption[] = {
    {Action::DuplicateToHost, CoreOptions::kShowDuplicateToHost},
    {Action::RenderLast, CoreOptions::kShowRenderLast},
    {Action::StartIPR, CoreOptions::kShowStartIPR},
    {Action::DebugShading, CoreOptions::kShowDebugShading},
    {Action::TestRes, CoreOptions::kShowTestResolution},
    {Action::ShowLog, CoreOptions::kShowLog},
};

// `getTestResolution` subtracts the icon's id from the item's value, so both numberings have to
// start at the same number.
static_assert(TovanKELM2Core::kFirstTestResolution == kIconResolution10);

/// By the test resolution's choice, counted from 0.
constexpr float kTestResolutionFactors[] = {0.1f, 0.25f, 0.5f, 0.75f, 1.1f, 1.25f, 1.5f};

struct ColorSpace {
    int choice;
    DisplayProfile profile;
};

/// The first stands in for any unknown value.
constexpr ColorSpace kColorSpaces[] = {
    {kIconNoColorSpace, DisplayProfile::None}, {kIconSrgb, DisplayProfile::Srgb},
    {kIconGamma22, DisplayProfile::Gamma22},   {kIconIcc, DisplayProfile::Icc},
    {kIconOcio, DisplayProfile::Ocio},
};

// Searches the table in either direction: by `choice` to find a profile, or by `profile` to find
// the item to select.
template <class Key>
const ColorSpace& findColorSpace(Key ColorSpace::*field, Key key)
{
    const ColorSpace* const found = std::ranges::find(kColorSpaces, key, field);
    return found == std::end(kColorSpaces) ? kColorSpaces[0] : *found;
}

/// A choice can hold any number, from the host or from a scene file.
int saturate(std::int64_t value)
{
    using Limits = std::numeric_limits<int>;
    return static_cast<int>(std::clamp<std::int64_t>(value, Limits::min(), Limits::max()));
}

// Rounds down for factors above 1 too: 1921 at 0.5 gives 960, and 1001 at 1.5 gives 1501. A
// product too large for an int ends at the int's maximum.
int scaleDown(int length, float factor)
{
    return saturate(static_cast<std::int64_t>(std::floor(static_cast<float>(length) * factor)));
}

} // namespace

// Detaches while the object is still whole; a notification after this body would find the
// overrides and the entries gone.
ActionProperties::~ActionProperties()
{
    RenderViewObserver::detach();
    LayerObserver::detach();
}

const ActionEntry* ActionProperties::getAction(int index) const
{
    // `index` is a position in the table, not an action's number; the overload below goes by
    // number.
    return index >= 0 && index < getActionCount() ? &entries[index] : nullptr;
}

const ActionEntry* ActionProperties::getAction(Action action) const
{
    const char* const name = getActionName(action);
    // The test has to come first, since a `std::string_view` must not be made from a null pointer.
    return name ? getActionByName(name) : nullptr;
}

const ActionEntry* ActionProperties::getActionByName(std::string_view name) const
{
    const auto found = std::ranges::find_if(
        entries, [name](const ActionEntry& entry) { return entry.caption->getName() == name; });
    return found == entries.end() ? nullptr : &*found;
}

void ActionProperties::setActionVisible(Action action, bool visible)
{
    // Actions without an entry are passed over silently.
    if (const ActionEntry* entry = getAction(action))
        entry->visible->setValue(visible);
}

void ActionProperties::setActionEnabled(Action action, bool enabled)
{
    if (const ActionEntry* entry = getAction(action))
        entry->enabled->setValue(enabled);
}

void ActionProperties::applyOptions(CoreOptions newOptions)
{
    options = newOptions;
    for (const auto& [action, flag] : kShownByOption)
        setActionVisible(action, newOptions.has(flag));

    const std::uint32_t pixelAspect = newOptions.getSwitch(CoreOptions::Switch::PixelAspect);
    // An unset switch leaves the user's own setting alone.
    if (pixelAspect != CoreOptions::kSwitchUnset)
        usePixelAspect->setValue(pixelAspect == CoreOptions::kSwitchOn);
}

// Returns the size unchanged when the switch is off or the choice has no factor. Choice 1 stands
// for 0.25 and turns 1920 by 1080 into 480 by 270.
Size ActionProperties::applyTestResolution(Size size) const
{
    const auto [choice, on] = getTestResolution();
    if (!on || choice < 0 || choice >= std::ssize(kTestResolutionFactors))
        return size;

    const float factor = kTestResolutionFactors[choice];
    return {scaleDown(size.width, factor), scaleDown(size.height, factor)};
}

void ActionProperties::enableTestResolution(bool enable)
{
    setActionEnabled(Action::TestRes, enable);
}

ActionProperties::TestResolution ActionProperties::getTestResolution() const
{
    const std::int64_t value = testResolutionChoice->getValue();
    // The item `kIconResolution10` becomes 0 and the one two above it 2. A value below the first
    // item gives a negative choice, which `applyTestResolution` ignores.
    return {saturate(value - kIconResolution10), testResolutionOn->getValue()};
}

void ActionProperties::setTestResolution(int value, bool on)
{
    // The choice goes first and quietly, so the reaction to the switch already reads the new
    // choice and the host gets no half-made pair.
    setChoiceQuietly(*testResolutionChoice, value);
    testResolutionOn->setValue(on);
}

ActionProperties::DebugShading ActionProperties::getDebugShading() const
{
    // Both ways of isolating are mode 0.
    const int value = debugShadingChoice->getValue();
    // Modes count upwards from the locked item: that item is 0, the next one 1. This relies on the
    // id of the locked item being above that of the selected one.
    const std::int64_t modeZero =
        value > kIconIsolateSelected ? kIconIsolateLocked : kIconIsolateSelected;
    return {saturate(value - modeZero), debugShadingOn->getValue(), value == kIconIsolateLocked};
}

// The reverse of `getDebugShading`, except that `locked` outranks the mode: mode 3 with the lock
// reads back as mode 0. Without the lock, 3 is stored as `kIconIsolateLocked` + 3 and reads back
// as 3.
void ActionProperties::setDebugShading(const DebugShading& shading)
{
    int value = kIconIsolateSelected;
    if (shading.locked)
        value = kIconIsolateLocked;
    else if (shading.mode > 0)
        value = saturate(std::int64_t{shading.mode} + kIconIsolateLocked);

    setChoiceQuietly(*debugShadingChoice, value);
    debugShadingOn->setValue(shading.on);
}

void ActionProperties::setChoiceQuietly(PropertyInt& choice, int value)
{
    const ReentryGuard guard(this);
    choice.setValue(value);
}

void ActionProperties::onPropertyChanged(Property* property)
{
    if (!property)
        return;

    const PropertyInt* const number = property->as<PropertyInt>();
    // Commands come before the guard's test and so run even while it is set. The number may be
    // anything an int can hold; `execute` ignores those it does not know.
    if (number && number->hasFlag(PROPERTY_INT_COMMAND))
        execute(Action{number->getValue()});

    if (ReentryGuard::isSet(this))
        return;

    if (property == displayColorSpace)
        applyDisplayColorSpace();
    else if (property == debugShadingChoice || property == debugShadingOn)
        sendDebugShading();
    else if (property == testResolutionChoice || property == testResolutionOn)
        sendTestResolution();
}

void ActionProperties::execute(Action action)
{
    RenderView& view = members.renderView;
    switch (action) {
    case Action::SaveCurrent:
        view.saveCurrent();
        break;
    case Action::SaveSeparate:
        view.saveSeparate();
        break;
    case Action::ClearImg:
        view.clearImage();
        break;
    case Action::DuplicateToHost:
        view.duplicateToHost();
        break;
    case Action::SwitchRGBEffects:
        // The view holds the state, so the command flips whatever is shown at the moment.
        view.showRenderImage(!view.showsRenderImage());
        break;
    case Action::RenderLast:
        members.core.renderLast();
        break;
    case Action::AbortRender:
        members.core.abortRender();
        break;
    case Action::StartIPR:
        members.core.startIPR();
        break;
    case Action::RefreshIPR:
        members.core.refreshIPR();
        break;
    case Action::PauseIPR:
        members.core.pauseIPR();
        break;
    case Action::ShowLog:
        members.sendToHost(HostCommand::ShowLog);
        break;
    case Action::OpenUpdate:
        members.sendToHost(HostCommand::OpenUpdatePage);
        break;
    // View channels, switches and choices act through their own properties and need no command.
    default:
        break;
    }
}

void ActionProperties::applyDisplayColorSpace()
{
    // Setting the profile may call `displayProfileChanged`. The guard stops that from writing the
    // choice back, which would replace an unknown value by `kIconNoColorSpace`.
    const ReentryGuard guard(this);
    const int choice = displayColorSpace->getValue();
    members.layerManager.setDisplayProfile(findColorSpace(&ColorSpace::choice, choice).profile);
}

void ActionProperties::displayProfileChanged(DisplayProfile profile)
{
    // A profile set elsewhere only moves the selection; without the quiet setter it would be sent
    // to the layer manager again.
    if (!ReentryGuard::isSet(this))
        setChoiceQuietly(*displayColorSpace, findColorSpace(&ColorSpace::profile, profile).choice);
}

void ActionProperties::sendDebugShading() const
{
    const auto [mode, on, locked] = getDebugShading();
    // The new values go out ahead of the general notice that a render setting has changed.
    members.sendToHost(HostCommand::DebugShadingChanged, mode, on);
    members.sendToHost(HostCommand::RenderSettingsChanged,
                       static_cast<int>(RenderSetting::DebugShading));
    members.sendToHost(HostCommand::SelectionLockChanged, locked);
}

void ActionProperties::sendTestResolution() const
{
    const auto [choice, on] = getTestResolution();
    // The switch precedes the choice here, the reverse of the order for debug shading. The resize
    // notice follows because `applyTestResolution` now yields another size.
    members.sendToHost(HostCommand::TestResolutionChanged, on, choice);
    members.sendToHost(HostCommand::RenderSettingsChanged,
                       static_cast<int>(RenderSetting::TestResolution));
    members.sendToHost(HostCommand::ViewResized);
}

void ActionProperties::onShownChannelChanged(int, int newChannel)
{
    const TUtils::DataType type = members.renderView.getChannelType(newChannel);
    // Single components can be picked only from a channel that has them. The alpha and mono views
    // are left as they are.
    const bool hasComponents = TUtils::isThreeFloats(type) || type == TUtils::DataType::Rgba;
    for (const Action action : {Action::ViewRed, Action::ViewGreen, Action::ViewBlue})
        setActionEnabled(action, hasComponents);
}

void ActionProperties::onRenderingChanged(bool rendering, bool interactive)
{
    for (const Action action : kOnlyWhileRendering)
        setActionEnabled(action, rendering);
    for (const Action action : kOnlyWhileIdle)
        setActionEnabled(action, !rendering);
    setActionEnabled(Action::DebugShading, rendering && interactive);

    // Other renders change only what is enabled; the buttons shown stay the same.
    if (!interactive)
        return;

    // While the render runs, refresh and pause take the place of start; without them it stays.
    const CoreOptions host = getOptions();
    const bool canRefresh = rendering && host.has(CoreOptions::kShowRefreshIPR);
    const bool canPause = rendering && host.has(CoreOptions::kShowPauseIPR);
    // If the host allows only refresh, a running render shows refresh and hides start and pause;
    // when it ends, start returns if its own flag is set. If the host allows neither, start stays
    // visible but was disabled above.
    setActionVisible(Action::StartIPR,
                     host.has(CoreOptions::kShowStartIPR) && !canRefresh && !canPause);
    setActionVisible(Action::RefreshIPR, canRefresh);
    setActionVisible(Action::PauseIPR, canPause);
}

} // namespace kelm
