// The system's own thread manager.
#pragma once

#include "foundation/threads/thread_manager.h"

#include <memory>

namespace TUtils {

/// Makes a pool that starts workers on demand and keeps them for reuse. Calls may overlap and nest.
/// Destroying it ends its threads as `terminateAllThreads` does. Null when memory has run out.
std::unique_ptr<ThreadManager> newWinThreadManager();

} // namespace TUtils
