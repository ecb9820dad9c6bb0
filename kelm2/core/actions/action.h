// The user actions by number and name, and the record from which the window builds each of them.
#pragma once

namespace kelm {

class Property;
class PropertyBool;
class PropertyString;

/// A command's number is also the value of its "exec" property.
enum class Action : int {
    ViewRed,
    ViewGreen,
    ViewBlue,
    ViewAlpha,
    ViewMono,
    SaveCurrent,
    SaveSeparate,
    SaveToSingle, ///< The window's own; it has no entry.
    LoadImg,      ///< The window's own; it has no entry.
    ClearImg,
    DuplicateToHost,
    FollowMouse,
    FollowMouseLock,
    RenderRegion,
    LinkToGravik,
    RenderLast,
    AbortRender,
    StartIPR,
    RefreshIPR,
    PauseIPR,
    SwitchRGBEffects,
    TestRes,
    ColorClamping,
    UsePixelAspect,
    StereoMode,
    DisplayColorSpace,
    DebugShading,
    ShowLog,
    OpenUpdate,

    /// Not an action: the number of them. A new action goes just before it.
    Count
};

/// The name under which the menu configuration knows an action; null for an unknown number.
const char* getActionName(Action action);

/// The properties belong to their owners, which all live as long as the core.
struct ActionEntry {
    /// Its name is the action's, its label the caption and its description the tooltip.
    PropertyString* caption = nullptr;

    PropertyBool* enabled = nullptr;
    PropertyBool* visible = nullptr;

    /// What the action drives: a switch, an integer with `PROPERTY_INT_COMMAND` to be triggered,
    /// or an integer with `PROPERTY_INT_RADIO`, whose items' values are also their icon ids.
    Property* value = nullptr;

    /// The switch that turns a choice on and off; null when it has none.
    PropertyBool* checked = nullptr;

    /// An `IconId`.
    int icon = -1;
};

} // namespace kelm
