// Maps the image through a lookup table from a file.
#pragma once

#include "kelm2/layers/color/lut/lut_table.h"
#include "kelm2/layers/layer_bases.h"
#include "kelm2/layers/shared_swap_buffer.h"

namespace kelm {

class LayerCC_LUT final : public LayerColorCorrectionBase {
public:
    LayerCC_LUT(LayerManager& manager, const CharString& name);

    const char* getClassId() const override { return layer_class::kLut; }
    int getIconId() const override { return kIconLut; }
    std::unique_ptr<LayerColorCorrector> makeCorrector(const TUtils::TNRegionData& image) override;
    void onPropertyChanged(Property* property) override;

private:
    class LutCC;

    struct Switches {
        bool toLog = false;
        bool toSrgb = true;
        bool saveInFile = false;
    };

    Switches switches;
    PropertyString* file = nullptr;
    PropertyString* problem = nullptr; ///< Why the file is not used.

    std::mutex loadLock; ///< Keeps a slow load from replacing the table of a later one.
    SharedSwapBuffer<LutTable> tables;
};

} // namespace kelm
