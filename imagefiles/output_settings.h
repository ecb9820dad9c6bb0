// What the host wants stored with a render's output files.
#pragma once

#include "foundation/containers/string_map.h"
#include "foundation/text/char_string.h"
#include "imagefiles/image_records.h"
#include "imagefiles/renderer_info.h"

namespace kelm {

/// A plain value: copies are independent of each other.
struct OutputSettings {
    RIRenderRegion region;
    RICameraInfo camera;
    RISceneInfo sceneInfo;
    TUtils::StringMap rendererInfo = initRendererInfoTable();

    /// The information text: `name=value` items separated by ";". OpenEXR files get a typed header
    /// attribute for each item, raw image files the text as it is.
    TUtils::CharString extraAttributes;

    /// The renderer's own description of its settings; opaque here.
    TUtils::CharString rendererSettings;
};

} // namespace kelm
