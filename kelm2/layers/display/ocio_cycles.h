// Finds what an OpenColorIO configuration defines through itself, which the library would follow
// without end.
#pragma once

#include <OpenColorIO/OpenColorTypes.h>

namespace kelm {

/// Throws a `std::runtime_error` that names the first colour space, look, view transform or named
/// transform that reaches itself through the transforms that define it.
void refuseSelfReferences(const OCIO_NAMESPACE::Config& config);

} // namespace kelm
