// Spreads the shares of a job over the machine's NUMA nodes.
#pragma once

#include "platform/thread.h"

#include <span>

namespace TUtils {

/// The node to which share `shareIndex` is bound: each node in turn takes as many shares as it has
/// processors. Null with fewer than two nodes that have processors, where binding gains nothing.
const platform::ProcessorSet* chooseNode(std::span<const platform::ProcessorSet> nodes,
                                         int shareIndex);

} // namespace TUtils
