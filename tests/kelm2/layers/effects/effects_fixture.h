// A host with a list of two effects that are simple enough to work out by hand.
#pragma once

#include "kelm2/core/api/denoiser_params.h"
#include "kelm2/core/api/lens_effects_settings.h"
#include "kelm2/core/api/post_effects_list.h"
#include "kelm2/layers/effects/denoiser_layer.h"
#include "kelm2/layers/effects/lens_effects_layer.h"
#include "kelm2/layers/effects/post_effects_manager.h"
#include "kelm2/layers/sources/sorvel_layer.h"
#include "tests/kelm2/layers/layer_fixture.h"
#include "tests/support/test_image.h"

#include <mutex>
#include <vector>

namespace kelm::test {

/// Keeps its record, and fills its channel with half the first pixel of the source.
template <class Record>
class FakeEffect : public TUtils::PostEffect {
public:
    Record get() const
    {
        const std::scoped_lock guard(lock);
        return record;
    }

    void set(const Record& newRecord)
    {
        const std::scoped_lock guard(lock);
        record = newRecord;
    }

    /// The records that the frame buffer has sent since the last call.
    std::vector<Record> takePushes()
    {
        const std::scoped_lock guard(lock);
        return std::exchange(pushes, {});
    }

    ErrorChain apply(TUtils::TNRegionData& image, TUtils::ThreadManager*, TUtils::ProgressCallback*,
                     int source, int destination, TUtils::PostEffectsApplyData*) override
    {
        TUtils::Color first;
        image.getChannelBuffer(source)->readColorRun(&first, 0, 1);
        image.putRectPixels(0, 0, image.getWidth(), image.getHeight(), first * 0.5f, {},
                            destination, -1);
        return {};
    }

    int flags() const override { return 0; }
    int id() const override { return Record().getEffectId(); }
    const char* name() const override { return "Fake"; }
    int channelId() const override { return TUtils::kAliasUser; }

    void getParams(TUtils::PostEffectParams& params) const override
    {
        static_cast<Record&>(params) = get();
    }

    bool setParams(const TUtils::PostEffectParams& params) override
    {
        const std::scoped_lock guard(lock);
        record = static_cast<const Record&>(params);
        pushes.push_back(record);
        return true;
    }

private:
    mutable std::mutex lock;
    Record record;
    std::vector<Record> pushes;
};

class FakeLens : public FakeEffect<SettingsLensEffects> {
public:
    void getResults(TUtils::PostEffectResults& results) const override
    {
        static_cast<LensEffectResults&>(results).aperture = aperture.data();
    }

    std::vector<float> aperture = std::vector<float>(312 * 312);
};

/// The image has the lights "Key" and "Fill", and every channel that the effects need. The
/// denoiser starts active, and the display correction is off.
class EffectsTest : public CoreTest {
public:
    using Color = TUtils::Color;

    static constexpr Color kKeyColor{0.5f, 0.5f, 0.5f};
    static constexpr Color kFillColor{0.1f, 0.2f, 0.3f};
    static constexpr Color kRenderColor{0.6f, 0.7f, 0.8f};

    // Large enough for the rows to be shared among threads.
    static constexpr int kWidth = 256;
    static constexpr int kHeight = 70;

    EffectsTest();
    ~EffectsTest() override { deleteCore(); }

    /// A change to it shows in the renders to come.
    TestChannel& channel(int index) { return *static_cast<TestChannel*>(channels[index]); }

    /// A whole render, with the host's run at its end. Returns when the system is quiet.
    void renderWithEffects();

    /// One run, as a host makes it.
    void runEffects(TUtils::PostEffectsRun& run, bool resultsChanged);
    void runOwnEffects(int mode = 0);

    /// Waits for the update thread, and answers how many runs it has asked for since the last call.
    int settle();

    /// The last pixel of the shown image, through the whole tree.
    Color shown();

    template <class Class>
    static Class& property(Layer& layer, const char* key)
    {
        Class* const found = layer.findProperty<Class>(key);
        if (!found)
            throw std::runtime_error(std::string("No property ") + key);
        return *found;
    }

    static void set(Layer& layer, const char* key, bool value)
    {
        property<PropertyBool>(layer, key).setValue(value);
    }
    static void set(Layer& layer, const char* key, int value)
    {
        property<PropertyInt>(layer, key).setValue(value);
    }
    static void set(Layer& layer, const char* key, float value)
    {
        property<PropertyFloat>(layer, key).setValue(value);
    }
    static void set(Layer& layer, const char* key, Color value)
    {
        property<PropertyColor>(layer, key).setValue(value);
    }

    LayerPE_Denoiser& denoiser() { return *layers.findLayer<LayerPE_Denoiser>(); }
    LayerPE_LensFX& lens() { return *layers.findLayer<LayerPE_LensFX>(); }
    LayerRef_Sorvel& sorvel() { return *layers.findLayer<LayerRef_Sorvel>(); }
    SourceFolder& sourceFolder() { return *layers.findLayer<SourceFolder>(); }
    Layer& composite() { return *layers.findLayerByClass(layer_class::kComposite); }
    TUtils::PostEffect& sourceEffect() { return *list.findEffect(2); }

    LayerManager& layers = members.layerManager;
    KELMPostEffectsManager& effects = members.postEffects;

    FakeEffect<TUtils::DenoiserPostEffectParams> hostDenoiser;
    FakeLens hostLens;
    TUtils::PostEffectsList list;

    /// Called in each run right after `beforePostEffects`. Set it while the system is quiet.
    std::function<void(TUtils::PostEffectsRun&)> duringRun;

    const int workChannel = addChannel("Work", TUtils::DataType::Color, 1000, 0x100);
    const int elementChannel = addChannel("Denoiser data", TUtils::DataType::Color, 101);
    const int denoisedChannel = addChannel("Denoised", TUtils::DataType::Color, 144);
    const int glareChannel = addChannel("gLARE", TUtils::DataType::Color, 1001);
    const int markerChannel = addChannel("Result", TUtils::DataType::Color, 153);
    const int sorvelChannel = addChannel("Sorvel", TUtils::DataType::Color, 178);
    const int keyChannel = addChannel("Key", TUtils::DataType::Color, 163);
    const int fillChannel = addChannel("Fill", TUtils::DataType::Color, 163);

private:
    std::atomic<int> requestedRuns = 0;
};

} // namespace kelm::test
