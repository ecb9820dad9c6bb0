// The layer that turns the linear image into display values, and holds every other layer.
#pragma once

#include "kelm2/layers/display/display_profile.h"
#include "kelm2/layers/layer.h"
#include "kelm2/layers/shared_swap_buffer.h"

#include <mutex>

namespace kelm {

class DCIccSlot;
class DCOcioState;
struct OcioNames;

class LayerDisplayCorrection : public Layer {
public:
    LayerKind getKind() const final { return LayerKind::DisplayCorrection; }
    bool isSingleInstance() const final { return true; }

protected:
    using Layer::Layer;
};

/// An exposure, followed by one of the display profiles. A profile or configuration that cannot be
/// used leaves the pixels as the exposure made them, and a row says why.
class LayerDC_Builtin final : public LayerDisplayCorrection {
public:
    static constexpr const char* kClassId = layer_class::kDisplayCorrection;

    LayerDC_Builtin(LayerManager& manager, const CharString& name);

    const char* getClassId() const override { return kClassId; }
    int getIconId() const override { return kIconDisplayCorrection; }
    std::unique_ptr<LayerColorCorrector> makeCorrector(const TUtils::TNRegionData& image) override;

    DisplayProfile getProfile() const { return static_cast<DisplayProfile>(profile->getValue()); }
    void setProfile(DisplayProfile value) { profile->setValue(static_cast<int>(value)); }
    const Property* getProfileProperty() const { return profile; }

private:
    /// Where a newly loaded OCIO configuration gets its three selections from. The stored ones
    /// are the entries of the stored names, and the positions where no name is stored.
    enum class Selection {
        Reset,    ///< The first entries, or those that the environment names.
        Restored, ///< The stored ones, or those that the environment names.
        Kept,     ///< The stored ones, whose names stay as they are.
        Chosen,   ///< The positions that were just chosen in the lists.
    };

    void addIccProperties();
    void addOcioProperties();

    void onPropertyChanged(Property* property) override;
    void updatePropertyVisibility();
    void rebuildIcc();
    void setupOcio(Selection origin);
    CharString getOcioConfigPath() const;
    void showOcioLists(const DCOcioState& state);
    void storeOcioNames(const DCOcioState& state, const OcioNames& missing);
    void updateProblemRow();

    PropertyInt* profile = nullptr;
    PropertyFloat* exposure = nullptr;

    PropertyString* iccFile = nullptr;
    PropertyInt* iccIntent = nullptr;
    PropertyBool* iccBlackPoint = nullptr;

    PropertyString* ocioFile = nullptr;
    PropertyInt* ocioColorSpace = nullptr;
    PropertyInt* ocioDisplay = nullptr;
    PropertyInt* ocioView = nullptr;
    PropertyBool* ocioSaveInImage = nullptr;

    /// The entries that the three positions chose, so that a configuration that lists them in
    /// another order still shows them. One that the configuration lacks stays as it was stored.
    PropertyString* ocioColorSpaceName = nullptr;
    PropertyString* ocioDisplayName = nullptr;
    PropertyString* ocioViewName = nullptr;

    /// Why the chosen profile's file is not used: the texts of the last rebuilds, under the lock.
    PropertyString* problem = nullptr;
    CharString iccProblem;
    CharString ocioProblem;

    /// Held from reading the settings to publishing their transform, and never while notifying.
    std::mutex rebuildLock;
    SharedSwapBuffer<DCIccSlot> iccBuffer;
    SharedSwapBuffer<DCOcioState> ocioBuffer;
};

} // namespace kelm
