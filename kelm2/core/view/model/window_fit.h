// Works out the window size and the zoom at which a new image fits.
#pragma once

#include "kelm2/core/api/geometry.h"

#include <optional>

namespace kelm {

class UIPosAndSizes;
class UserPreferences;

struct WindowFit {
    int reduction = 1; ///< The zoom is one over this power of two.
    Size window;
};

/// Nothing until the window has reported it.
std::optional<Size> getScreenSize(const UIPosAndSizes& ui);

/// The window as it is now, with its frame.
Size getOuterWindowSize(const UIPosAndSizes& ui);

/// Halves `image` until a window around it fits into `limit`, frame included. Nothing when the
/// panes leave no room for any image.
std::optional<WindowFit> fitWindow(const UserPreferences& preferences, Size image, Size limit);

/// Centres a window that reaches over an edge of `screen`; one without a position stays.
void keepWindowOnScreen(UIPosAndSizes& ui, Size screen);

} // namespace kelm
