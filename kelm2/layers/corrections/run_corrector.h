// Makes a corrector of a function that needs nothing but the pixels.
#pragma once

#include "kelm2/layers/layer_color_corrector.h"

#include <cstddef>
#include <memory>
#include <utility>

namespace kelm {

/// `correct(pixels, count)` captures the layer's settings by value, and runs on many threads.
template <class Function>
std::unique_ptr<LayerColorCorrector> makeRunCorrector(Function correct)
{
    class RunCorrector final : public LayerColorCorrector {
    public:
        explicit RunCorrector(Function correct) : correct(std::move(correct)) {}

        void apply(TUtils::Color* pixels, const TUtils::Color*, int count, int, int, int) override
        {
            if (count > 0)
                correct(pixels, static_cast<std::size_t>(count));
        }

    private:
        const Function correct;
    };
    return std::make_unique<RunCorrector>(std::move(correct));
}

} // namespace kelm
