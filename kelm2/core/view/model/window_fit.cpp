#include "kelm2/core/view/model/window_fit.h"

#include "kelm2/core/preferences/user_preferences.h"
#include "kelm2/core/view/view_state.h"

#include <algorithm>

namespace kelm {

namespace {

/// Pixels of the view that are left free around the image, on each axis.
constexpr int kImageMargin = 20;

/// The lengths come from a text that the host stores; within this their sums cannot overflow.
constexpr int kMaxLength = 1 << 24;

int lengthOf(const PropertyInt* property)
{
    const int value = property->getValue();
    return value == UIPosAndSizes::kUnset ? 0 : std::clamp(value, -kMaxLength, kMaxLength);
}

bool isSet(const PropertyInt* property)
{
    return property->getValue() != UIPosAndSizes::kUnset;
}

/// What the window holds besides the view, with or without the collapsed panes.
Size getPanesSize(const UserPreferences& preferences, bool withCollapsed)
{
    const UIPosAndSizes& ui = preferences.uiPosAndSizes;
    const int splitter = lengthOf(ui.splitterHandleWidth);

    Size panes{lengthOf(ui.constUiWidth), lengthOf(ui.constUiHeight)};
    if (withCollapsed || !ui.rightPanelCollapsed->getValue())
        panes.width += lengthOf(ui.rightPanelWidth) + splitter;
    if (!withCollapsed && ui.historyCollapsed->getValue())
        return panes;

    if (HistoryPosition{preferences.history.historyUiPosition->getValue()} == HistoryPosition::Left)
        panes.width += lengthOf(ui.historyWidth) + splitter;
    else
        panes.height += lengthOf(ui.historyHeight) + splitter;
    return panes;
}

} // namespace

std::optional<Size> getScreenSize(const UIPosAndSizes& ui)
{
    if (!isSet(ui.screenWidth) || !isSet(ui.screenHeight))
        return std::nullopt;
    return Size{lengthOf(ui.screenWidth), lengthOf(ui.screenHeight)};
}

Size getOuterWindowSize(const UIPosAndSizes& ui)
{
    return {lengthOf(ui.windowWidth) + lengthOf(ui.windowFrameWidth),
            lengthOf(ui.windowHeight) + lengthOf(ui.windowFrameHeight)};
}

std::optional<WindowFit> fitWindow(const UserPreferences& preferences, Size image, Size limit)
{
    const UIPosAndSizes& ui = preferences.uiPosAndSizes;
    const Size panes = getPanesSize(preferences, false);
    const Size room{limit.width - lengthOf(ui.windowFrameWidth) - kImageMargin - panes.width,
                    limit.height - lengthOf(ui.windowFrameHeight) - kImageMargin - panes.height};
    if (room.isEmpty())
        return std::nullopt;

    const double multiplier = ui.screenDpiMultiplier->getValue();
    const double dpi = multiplier > 0.0 ? multiplier : 1.0;
    Size shown{roundToPixel(image.width / dpi, Rounding::Nearest),
               roundToPixel(image.height / dpi, Rounding::Nearest)};

    WindowFit fit;
    while (shown.width > room.width || shown.height > room.height) {
        shown = {shown.width / 2, shown.height / 2};
        fit.reduction *= 2;
    }

    // Collapsing or opening a pane leaves the window as it is, and the view takes the pane's room:
    // where the limit allows, the window keeps that room, so that it has one size for a render
    // whichever panes are shown, in this session and the next.
    const int viewWidth = std::max(shown.width + kImageMargin, lengthOf(ui.renderMenuMinWidth));
    const Size view{viewWidth, shown.height + kImageMargin};
    const Size allPanes = getPanesSize(preferences, true);
    const Size most{limit.width - lengthOf(ui.windowFrameWidth),
                    limit.height - lengthOf(ui.windowFrameHeight)};
    fit.window = {
        std::max(std::min(view.width + allPanes.width, most.width), view.width + panes.width),
        std::max(std::min(view.height + allPanes.height, most.height), view.height + panes.height)};
    return fit;
}

void keepWindowOnScreen(UIPosAndSizes& ui, Size screen)
{
    if (!isSet(ui.windowX) || !isSet(ui.windowY))
        return;

    const Size outer = getOuterWindowSize(ui);
    const Size spare{screen.width - outer.width, screen.height - outer.height};
    const Point corner{ui.windowX->getValue(), ui.windowY->getValue()};
    if (corner.x < 0 || corner.y < 0 || corner.x > spare.width || corner.y > spare.height) {
        ui.windowX->setValue(spare.width / 2);
        ui.windowY->setValue(spare.height / 2);
    }
}

} // namespace kelm
