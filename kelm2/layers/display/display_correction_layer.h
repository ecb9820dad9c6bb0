// The layer that turns the linear image into display values, and holds every other layer.
#pragma once

#include "kelm2/layers/display/display_profile.h"
#include "kelm2/layers/layer.h"
#include "kelm2/layers/shared_swap_buffer.h"

#include <atomic>
#include <mutex>

namespace kelm {

class DCIccSlot;
class DCOcioState;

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
    /// Where a newly loaded OCIO configuration gets its three selections from.
    enum class Selection {
        Reset,    ///< The first entries, or those that the environment names.
        Restored, ///< The stored ones, or those that the environment names.
        Kept,     ///< The stored ones.
    };

    void addIccProperties();
    void addOcioProperties();

    void onPropertyChanged(Property* property) override;
    void updatePropertyVisibility();
    void rebuildIcc();
    void setupOcio(Selection origin);
    void showOcioLists(const DCOcioState& state);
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

    /// Why the chosen profile's file is not used: the texts of the last rebuilds, under the lock.
    PropertyString* problem = nullptr;
    CharString iccProblem;
    CharString ocioProblem;

    /// Whether the variable OCIO goes before "ocio_file": until the user names a file.
    std::atomic<bool> preferEnvironment = false;

    /// Held from reading the settings to publishing their transform, and never while notifying.
    std::mutex rebuildLock;
    SharedSwapBuffer<DCIccSlot> iccBuffer;
    SharedSwapBuffer<DCOcioState> ocioBuffer;
};

} // namespace kelm
