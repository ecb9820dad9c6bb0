// The formats that the image cache can load, as a path property offers them.
#pragma once

#include "kelm2/properties/property.h"

#include <span>

namespace kelm {

/// A static table. The patterns of one row are separated by single blanks.
std::span<const PropertyFileFilter> getLoadableImageFormats();

} // namespace kelm
