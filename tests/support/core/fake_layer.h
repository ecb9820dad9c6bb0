// A layer of any kind with a given effect.
#pragma once

#include "kelm2/layers/layer_bases.h"
#include "kelm2/layers/layer_color_corrector.h"

#include <functional>
#include <memory>
#include <utility>

namespace kelm::test {

/// Sends every pixel through `effect`; without one it has no corrector.
class FakeLayer : public LayerWithBlendBase {
public:
    using Effect = std::function<TUtils::Color(TUtils::Color)>;

    // `effect` may be empty. Kind and effect stay fixed for the layer's life.
    FakeLayer(LayerManager& manager, const char* name, LayerKind kind, Effect effect)
        : LayerWithBlendBase(manager, name), kind(kind), effect(std::move(effect))
    {}

    LayerKind getKind() const override { return kind; }
    const char* getClassId() const override { return "test.fake"; }

    // The corrector gets its own copy of the effect and so needs nothing from the layer once it is
    // made. The region is ignored: the effect sees one colour at a time and cannot depend on
    // position.
    std::unique_ptr<LayerColorCorrector> makeCorrector(const TUtils::TNRegionData&) override
    {
        return effect ? std::make_unique<Corrector>(effect) : nullptr;
    }

private:
    struct Corrector : LayerColorCorrector {
        explicit Corrector(Effect effect) : effect(std::move(effect)) {}

        // Works in place on `count` pixels, so a pixel's old value is the effect's input. The
        // second array and the coordinates go unused.
        void apply(TUtils::Color* pixels, const TUtils::Color*, int count, int, int, int) override
        {
            for (int i = 0; i < count; ++i)
                pixels[i] = effect(pixels[i]);
        }

        // Const, so the `std::function` itself cannot be replaced while pixels pass through it.
        const Effect effect;
    };

    const LayerKind kind;
    const Effect effect;
};

} // namespace kelm::test
