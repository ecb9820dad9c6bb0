// The state of the frame buffer that travels with the host's scene, as one framed JSON document.
#pragma once

#include "foundation/vocabulary.h"

class PStream;

namespace kelm {

struct CoreMembers;

ErrorChain writeSceneSettings(const CoreMembers& members, PStream& stream);

/// Applies the sections that the document has. A failure changes nothing.
ErrorChain readSceneSettings(CoreMembers& members, PStream& stream);

} // namespace kelm
