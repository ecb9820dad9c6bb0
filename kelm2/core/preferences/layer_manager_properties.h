// The preferences of the layers panel.
#pragma once

#include "kelm2/core/preferences/preference_group.h"

namespace kelm {

class LayerManagerProperties final : public PreferenceGroup {
public:
    explicit LayerManagerProperties(PropertyOwnerManager& manager)
        : PreferenceGroup(manager, "Layer Manager Properties")
    {
        addRollout(untranslated("rollout_presets", "预设"));
        path = addString(untranslated("path", "预设路径", "具有图层预设的目录."), SK_DIRECTORY, "");
        addRollout({"rollout_presets_end"});
    }

    PropertyString* path; ///< The folder of the layer presets; empty for none.
};

} // namespace kelm
