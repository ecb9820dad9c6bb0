/*
 * Builds correctors from the layer's curves, and gathers histograms of its input while an image
 * analysis runs. makeCorrector reuses one sampled copy of the curves until they change. An
 * analysis creates a Pass, feeds it pixels from its threads, and at the end merges the counts into
 * the curve property under the lock of the curves.
 */
#include "kelm2/layers/corrections/curves/curves_layer.h"

#include "kelm2/core/core_members.h"
#include "kelm2/layers/corrections/curves/curve_corrector.h"
#include "kelm2/layers/corrections/curves/histogram_accumulator.h"
#include "platform/thread.h"

namespace kelm {

/// Hands each thread of one analysis an accumulator of its own.
class LayerCC_Curve::Pass {
public:
    explicit Pass(int threads) : accumulators(threads) {}

    void add(std::span<const TUtils::Color> pixels)
    {
        // The slot is empty on a thread's first call in this pass, which claims the next
        // accumulator. Threads that come after all are handed out get none, and their pixels are
        // not counted.
        if (!own.get()) {
            if (const std::size_t next = handedOut++; next < accumulators.size())
                own.set(&accumulators[next]);
        }
        if (auto* accumulator = static_cast<HistogramAccumulator*>(own.get()))
            accumulator->add(pixels);
    }

    CurveHistograms merge() const
    {
        CurveHistograms histograms;
        for (const HistogramAccumulator& accumulator : accumulators)
            accumulator.mergeInto(histograms);
        return histograms;
    }

private:
    std::vector<HistogramAccumulator> accumulators;
    std::atomic<std::size_t> handedOut = 0;
    platform::ThreadLocalSlot own;
};

LayerCC_Curve::LayerCC_Curve(LayerManager& manager, const CharString& name) : Layer(manager, name)
{
    graph = addCurve({"curve_graph", "Curve graph", "Curve graph"});
    // Comes after the graph is created, because onAnalysisEnd writes to it.
    attach(getMembers().imageAnalysis);
}

LayerCC_Curve::~LayerCC_Curve()
{
    detach();
}

std::unique_ptr<LayerColorCorrector> LayerCC_Curve::makeCorrector(const TUtils::TNRegionData&)
{
    const MultiCurveBezier& curves = graph->getValue();
    // Covers the comparison, the copying and the exchange of `sampled`. Correctors made earlier
    // share ownership of the old copy, so replacing it does not disturb them.
    const auto guard = curves.lockCurves();
    if (curves.isChannelDefault(MultiCurveBezier::kAllChannels))
        return nullptr;

    if (!sampled || !sampled->matches(curves))
        sampled = std::make_shared<SampledCurves>(curves);
    return std::make_unique<CurveColorCorrector>(sampled);
}

void LayerCC_Curve::onAnalysisBegin(int /*width*/, int /*height*/)
{
    pass = std::make_unique<Pass>(getMembers().imageAnalysis.getWorkerCount());
}

void LayerCC_Curve::onAnalysisLayer(const Layer* layer, const TUtils::Color* pixels,
                                    const TUtils::Color*, int count, int, int, int)
{
    if (layer == this && isEnabled())
        pass->add({pixels, static_cast<std::size_t>(count)});
}

void LayerCC_Curve::onAnalysisEnd(bool complete)
{
    // Taken out first, so that an incomplete analysis drops its counts as well.
    const std::unique_ptr<Pass> ended = std::move(pass);
    if (!complete || !ended)
        return;

    const CurveHistograms histograms = ended->merge();
    {
        MultiCurveBezier& curves = graph->getValue();
        const auto guard = curves.lockCurves();
        for (int channel = 0; channel < MultiCurveBezier::kChannelCount; ++channel)
            curves.getHistogram(channel) = histograms[channel];
    }
    // Sent after the lock of the curves is released.
    graph->notifyUpdateUI();
}

} // namespace kelm
