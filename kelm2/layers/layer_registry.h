// The layer classes that exist, and how each is made.
#pragma once

#include "foundation/vocabulary.h"
#include "kelm2/layers/layer.h"

#include <memory>
#include <vector>

class LocalizationManager;

namespace kelm {

struct LayerClassEntry {
    using Factory = std::unique_ptr<Layer> (*)(LayerManager& manager, const CharString& name);

    const char* classId;
    CharString name; ///< Translated. The create-layer menu shows it, and a new layer gets it.
    bool creatable;  ///< By the user.
    LayerKind kind;
    Factory factory;
};

/// Every class but the root's, in the order of the create-layer menu.
std::vector<LayerClassEntry> makeLayerRegistry(LocalizationManager& localization);

} // namespace kelm
