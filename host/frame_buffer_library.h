// Loads libkelm2.so and finds its four functions.
#pragma once

#include "kelm2/core/api/core.h"
#include "utils/kelm2/kelm2_qt/src/api/ui.h"

namespace host {

/// The library stays loaded until the process ends.
struct FrameBufferLibrary {
    decltype(&::newKELM2Core) newCore = nullptr;
    decltype(&::deleteKELM2Core) deleteCore = nullptr;
    decltype(&::newKELM2QTUI) newUI = nullptr;
    decltype(&::deleteKELM2QTUI) deleteUI = nullptr;

    /// Looks in the folder "lib" beside the program's own.
    TUtils::ErrorChain load();
};

} // namespace host
