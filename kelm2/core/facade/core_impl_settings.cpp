// The core's operations on settings, on the host's own objects and on the view.
#include "kelm2/core/facade/core_impl.h"

#include "kelm2/core/actions/action_properties.h"
#include "kelm2/core/actions/popup_menus_manager.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/facade/host_boundary.h"
#include "kelm2/core/facade/scene_settings.h"
#include "kelm2/core/preferences/user_preferences.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/history/history.h"

namespace kelm {

// Wrapped but not guarded: the image manager isn't asked, so saving and loading scene settings
// doesn't depend on the state of the render.
ErrorChain TovanKELM2CoreImpl::saveSceneSettings(PStream& stream) noexcept
{
    return withoutThrowing([&] { return writeSceneSettings(members, stream); });
}

ErrorChain TovanKELM2CoreImpl::loadSceneSettings(PStream& stream) noexcept
{
    return withoutThrowing([&] { return readSceneSettings(members, stream); });
}

ErrorChain TovanKELM2CoreImpl::loadUserPreferences(const CharString& text) noexcept
{
    return withoutThrowing([&] { return members.userPreferences.loadPersistentSettings(text); });
}

CharString TovanKELM2CoreImpl::saveUserPreferences() noexcept
{
    return withoutThrowing([&] { return members.userPreferences.savePersistentSettings(); });
}

// The manager decides whether anything changed, and the text comes back through `text`. The
// returned chain carries only errors, so it doesn't tell whether there was something to save.
ErrorChain TovanKELM2CoreImpl::saveUserPreferencesIfChanged(CharString& text) noexcept
{
    return withoutThrowing(
        [&] { return members.userPreferences.savePersistentSettingsIfChanged(text); });
}

ErrorChain TovanKELM2CoreImpl::loadUserPreferences(const CharString& text, int) noexcept
{
    // With one argument the call picks the other overload, so this doesn't call itself.
    return loadUserPreferences(text);
}

void TovanKELM2CoreImpl::setListener(HostListener* listener) noexcept
{
    // Replaces the previous listener without telling it. The host keeps ownership, and null means
    // that there is no listener, which is the state that teardown sets.
    members.hostListener = listener;
}

void TovanKELM2CoreImpl::setHostPlugin(PluginBase* plugin) noexcept
{
    members.hostPlugin = plugin;
}

bool TovanKELM2CoreImpl::getHistorySettings(HistorySettings& settings) noexcept
{
    // These settings belong to `userPreferences.history`. That is a different object from
    // `members.history`, which handles the request to open a scene and the completed render
    // further down.
    settings = members.userPreferences.history.getHistorySettings();
    return true;
}

void TovanKELM2CoreImpl::setHistorySettings(const HistorySettings& settings) noexcept
{
    withoutThrowing([&] { members.userPreferences.history.setHistorySettings(settings); });
}

void TovanKELM2CoreImpl::setProjectPath(const CharString& path) noexcept
{
    withoutThrowing([&] { members.userPreferences.history.setProjectPath(path); });
}

void TovanKELM2CoreImpl::setOpenSceneEnabled(bool enabled) noexcept
{
    members.history.setOpenSceneEnabled(enabled);
}

CharString TovanKELM2CoreImpl::getOpenSceneRequest() noexcept
{
    // The host asks for the request by calling this; nothing is sent to it from here.
    return members.history.getSceneToOpen();
}

void TovanKELM2CoreImpl::setRenderCompleted(bool completed) noexcept
{
    members.history.setRenderCompleted(completed);
}

bool TovanKELM2CoreImpl::getDebugShading(int& mode, bool& on, bool& locked) noexcept
{
    // The three values are taken from one result of the manager instead of three calls, so they
    // belong to the same reading.
    const auto shading = members.actions.getDebugShading();
    mode = shading.mode;
    on = shading.on;
    locked = shading.locked;
    return true;
}

void TovanKELM2CoreImpl::setDebugShading(int mode, bool on, bool locked) noexcept
{
    withoutThrowing([&] { members.actions.setDebugShading({mode, on, locked}); });
}

void TovanKELM2CoreImpl::applyTestResolution(int width, int height, int& scaledWidth,
                                             int& scaledHeight) noexcept
{
    // The size goes in by value and the scaled one comes out separately, so the caller may pass
    // the same variables for both.
    const Size size = members.actions.applyTestResolution({width, height});
    scaledWidth = size.width;
    scaledHeight = size.height;
}

void TovanKELM2CoreImpl::enableTestResolution(bool enable) noexcept
{
    withoutThrowing([&] { members.actions.enableTestResolution(enable); });
}

void TovanKELM2CoreImpl::getTestResolution(int& choice, bool& on) noexcept
{
    // `choice` and `on` come from one reading, as with the debug shading.
    const auto resolution = members.actions.getTestResolution();
    choice = resolution.choice;
    on = resolution.on;
}

void TovanKELM2CoreImpl::setTestResolution(int value, bool on) noexcept
{
    withoutThrowing([&] { members.actions.setTestResolution(value, on); });
}

bool TovanKELM2CoreImpl::viewToImage(int& x, int& y, Rounding rounding) noexcept
{
    // The point is copied into the call before `x` and `y` are overwritten, so both coordinates
    // are converted from the original position. The conversion has no failure to report, hence the
    // constant result.
    const Point result = members.renderView.viewToImage({x, y}, rounding);
    x = result.x;
    y = result.y;
    return true;
}

bool TovanKELM2CoreImpl::imageToView(int& x, int& y, Rounding rounding) noexcept
{
    const Point result = members.renderView.imageToView({x, y}, rounding);
    x = result.x;
    y = result.y;
    return true;
}

// Scales a position by the ratio of view to image and by the zoom. With a view 300 wide, an image
// 400 wide, zoom 1 and `x` = 5, the product is 300 / 400 * 1 * 5 = 3.75, which becomes 4 when
// rounded up and 3 when rounded down. Only scaling happens here: no scroll offset is added, unlike
// what a position within the view might need.
void TovanKELM2CoreImpl::imageToScreenPixels(int& x, int& y, bool roundUp) noexcept
{
    const double zoom = members.renderView.getZoom();
    const Size view = members.renderView.getViewSize(true);
    // Both sides of this size are divisors below, so the image must not be empty.
    const Size image = members.renderView.getImageSize();

    const Rounding rounding = roundUp ? Rounding::Up : Rounding::Down;
    // The cast comes before the division. In whole numbers 300 / 400 would be 0, and every
    // position would land on 0.
    x = roundToPixel(static_cast<double>(view.width) / image.width * zoom * x, rounding);
    y = roundToPixel(static_cast<double>(view.height) / image.height * zoom * y, rounding);
}

void TovanKELM2CoreImpl::addPopupMenuCallback(TUtils::CustomPopupMenuCallback* contributor) noexcept
{
    // Adding is wrapped because it may throw, for instance when memory runs out. The removals are
    // called bare and so must not throw.
    withoutThrowing([&] { members.popupMenus.addPopupMenuCallback(contributor); });
}

void TovanKELM2CoreImpl::removePopupMenuCallback(
    TUtils::CustomPopupMenuCallback* contributor) noexcept
{
    members.popupMenus.removePopupMenuCallback(contributor);
}

void TovanKELM2CoreImpl::addInputEventsListener(TUtils::InputEventsListener* listener) noexcept
{
    withoutThrowing([&] { members.popupMenus.addInputEventsListener(listener); });
}

void TovanKELM2CoreImpl::removeInputEventsListener(TUtils::InputEventsListener* listener) noexcept
{
    members.popupMenus.removeInputEventsListener(listener);
}

void TovanKELM2CoreImpl::setOpenUpdateVisible(bool visible) noexcept
{
    // Changes only whether the action is shown; it doesn't run it.
    withoutThrowing([&] { members.actions.setActionVisible(Action::OpenUpdate, visible); });
}

} // namespace kelm
