/*
 * Maps action numbers to the names that the configuration uses, through a table indexed by the
 * number.
 */
#include "kelm2/core/actions/action.h"

#include <cstddef>
#include <iterator>

namespace kelm {

namespace {

// The order must follow `Action`: the assertion below compares only the counts, so two swapped
// names would still compile.
constexpr const char* kActionNames[] = {
    "viewRed",           "viewGreen",    "viewBlue",        "viewAlpha",      "viewMono",
    "saveCurrent",       "saveSeparate", "saveToSingle",    "loadImg",        "clearImg",
    "duplicateToHost",   "followMouse",  "followMouseLock", "renderRegion",   "linkToGravik",
    "renderLast",        "abortRender",  "startIPR",        "refreshIPR",     "pauseIPR",
    "switchRGBEffects",  "testRes",      "colorClamping",   "usePixelAspect", "stereoMode",
    "displayColorSpace", "debugShading", "showLog",         "openUpdate",
};
static_assert(std::size(kActionNames) == static_cast<std::size_t>(Action::Count),
              "kActionNames needs one name for each Action");

} // namespace

const char* getActionName(Action action)
{
    // A negative number turns into a huge index, so one comparison rejects it along with `Count`.
    const auto index = static_cast<std::size_t>(action);
    return index < std::size(kActionNames) ? kActionNames[index] : nullptr;
}

} // namespace kelm
