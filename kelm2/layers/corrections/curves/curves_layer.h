// Tone curves, with the histograms of the layer's input for the editor to draw behind them.
#pragma once

#include "kelm2/core/analysis/image_analysis_manager.h"
#include "kelm2/layers/layer.h"

namespace kelm {

class SampledCurves;

class LayerCC_Curve final : public Layer, private ImageAnalysisObserver {
public:
    LayerCC_Curve(LayerManager& manager, const CharString& name);
    ~LayerCC_Curve() override;

    LayerKind getKind() const override { return LayerKind::ColorCorrection; }
    const char* getClassId() const override { return layer_class::kCurves; }
    int getIconId() const override { return kIconCurves; }
    std::unique_ptr<LayerColorCorrector> makeCorrector(const TUtils::TNRegionData& image) override;

private:
    class Pass;

    void onAnalysisBegin(int width, int height) override;
    void onAnalysisLayer(const Layer* layer, const TUtils::Color* pixels,
                         const TUtils::Color* alpha, int count, int x, int y, int context) override;
    void onAnalysisEnd(bool complete) override;

    PropertyCurve* graph = nullptr;
    std::shared_ptr<const SampledCurves> sampled; ///< Guarded by the lock of the graph's curves.
    std::unique_ptr<Pass> pass;                   ///< From the begin of an analysis to its end.
};

} // namespace kelm
