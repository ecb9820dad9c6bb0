// The commands that the frame buffer sends to its host, and the object that receives them.
#pragma once

#include <cstdint>

namespace kelm {

/// A command travels as a kind and an id within that kind.
enum class HostCommandKind : int {
    Action = 1,       ///< The user asks the host to do something.
    Notification = 2, ///< Something happened that the host may want to follow.
    Window = 3,       ///< News of the window itself.
};

/// One number for a kind and an id, so that a host can `switch` over `HostCommand`.
constexpr int packHostCommand(int kind, int id)
{
    return kind << 16 | id;
}

/// Every command that the frame buffer sends. `a` and `b` are 0, and the answer is ignored, unless
/// the command says otherwise. A pointer argument is valid only during the call.
enum class HostCommand : int {
    /// Save the shown image. `a` is a `SaveMode`; for `SaveMode::SingleFile`, `b` points to the
    /// UTF-8 file name.
    SaveImage = packHostCommand(1, 206),

    /// The user wants to clear the image. An answer of 0 keeps it.
    ConfirmClear = packHostCommand(1, 209),

    /// Copy the image into the host's own frame buffer. Answer 0 for a failure.
    DuplicateToHost = packHostCommand(1, 210),

    /// `a`: whether the test resolution is on; `b`: the choice, counted from 0 for 10 %.
    /// `RenderSettingsChanged` and `ViewResized` follow.
    TestResolutionChanged = packHostCommand(1, 214),

    /// `a`: the mode, as `TovanKELM2Core::getDebugShading` reports it; `b`: whether it is on.
    /// `RenderSettingsChanged` and `SelectionLockChanged` follow.
    DebugShadingChanged = packHostCommand(1, 215),

    ShowLog = packHostCommand(1, 399),
    RefreshInteractiveRender = packHostCommand(1, 597),
    PauseInteractiveRender = packHostCommand(1, 598),
    StartInteractiveRender = packHostCommand(1, 599),

    /// Render the last scene again.
    RenderLast = packHostCommand(1, 601),

    /// The user clicked the notice that `TovanKELM2Core::setOpenUpdateVisible` shows.
    OpenUpdatePage = packHostCommand(1, 900),

    AbortRender = packHostCommand(2, 2),

    /// `a`: whether the render region is now on. Not sent while the region has no area.
    RenderRegionSwitched = packHostCommand(2, 4),

    /// The render region has a new place or size; a drag sends this once, when it ends.
    RenderRegionChanged = packHostCommand(2, 6),

    /// `a` is a `RenderSetting`: the one that changed.
    RenderSettingsChanged = packHostCommand(2, 8),

    /// The history keeps its images with the project; call `TovanKELM2Core::setProjectPath`.
    ProjectPathWanted = packHostCommand(2, 12),

    /// `a`, `b`: the view's width and height in pixels; both 0 after a test-resolution change.
    ViewResized = packHostCommand(2, 13),

    /// An image could not be written to the history folder. The reason, which names the folder or
    /// the file, has gone to the render's log or the standard error just before.
    HistorySaveFailed = packHostCommand(2, 14),

    /// Open the scene of a history image; `TovanKELM2Core::getOpenSceneRequest` gives its path.
    OpenScene = packHostCommand(2, 15),

    /// `a`: whether debug shading isolates the locked selection in place of the current one.
    SelectionLockChanged = packHostCommand(2, 17),

    /// The user changed a history setting that the host stores. `a` points to a `HistorySettings`.
    HistorySettingsChanged = packHostCommand(2, 18),

    /// Run the post effects, and return when they are done. `a` points to the request record.
    /// Comes on a thread of the frame buffer's own.
    RunPostEffects = packHostCommand(2, 19),

    WindowClosed = packHostCommand(3, 0),
};

constexpr int getKind(HostCommand command)
{
    return static_cast<int>(command) >> 16;
}

constexpr int getId(HostCommand command)
{
    return static_cast<int>(command) & 0xFFFF;
}

/// The command that `HostListener::command` was called with.
constexpr HostCommand toHostCommand(int kind, int id)
{
    return static_cast<HostCommand>(packHostCommand(kind, id));
}

/// The first argument of `HostCommand::SaveImage`.
enum class SaveMode : int {
    CurrentChannel = 0,
    SeparateFiles = 1, ///< Every channel to a file of its own.
    SingleFile = 2,    ///< Every channel into the one named file.
};

/// The first argument of `HostCommand::RenderSettingsChanged`.
enum class RenderSetting : int {
    DebugShading = 0,
    TestResolution = 2,
};

/// Implemented and owned by the host; see `TovanKELM2Core::setListener`.
class HostListener {
public:
    virtual ~HostListener() = default;

    /// Receives a `HostCommand`; a host ignores those that it does not know. The call comes on the
    /// thread that caused it, mostly the window's, and the host may call the core from within.
    virtual int command(int kind, int id, std::intptr_t a, std::intptr_t b) = 0;
};

} // namespace kelm
