/*
 * Compiles layers into a flat list of steps and runs that list over runs of pixels. The
 * constructors let StepCompiler walk the layers once; it makes the correctors, opens and closes
 * levels around blended content and notes the greatest depth. apply then treats the levels as a
 * stack: level 0 is the caller's own pixels, and deeper ones lie in Scratch memory sized from that
 * depth. begin and end go through the same correctors that apply uses.
 */
#include "kelm2/layers/tree_corrector.h"

#include "kelm2/layers/layer_bases.h"

#include <algorithm>
#include <new>
#include <utility>

namespace kelm {
namespace {

using Step = LayerTreeColCorr::Step;
using Op = Step::Op;
using TUtils::Color;

struct Blend {
    BlendMode mode = BlendMode::Normal;
    float opacity = 1.0f;

    bool isVisible() const { return opacity >= 1e-12f; }
    // Only Normal mode at an opacity of exactly 1 lets content write straight into the current
    // level; 0.5, or another mode, needs a separate level to blend from.
    bool needsOwnLevel() const { return mode != BlendMode::Normal || opacity != 1.0f; }
    bool hidesWhatIsBelow() const { return mode == BlendMode::Normal && opacity >= kFullOpacity; }
};

Blend getBlend(const Layer& layer)
{
    if (!layer.hasBlending())
        return {};

    // The cast relies on hasBlending being true for nothing but layers derived from
    // LayerWithBlendBase.
    const auto& blending = static_cast<const LayerWithBlendBase&>(layer);
    return {blending.getBlendMode(), blending.getOpacity()};
}

/// Turns layers into steps.
class StepCompiler {
public:
    StepCompiler(const TUtils::TNRegionData& image, std::vector<Step>& steps)
        : image(image), steps(steps)
    {}

    void addLayer(Layer* layer)
    {
        if (!layer || !layer->isEnabled())
            return;

        const Blend blend = getBlend(*layer);
        // Leaving here drops the layer's children as well, since they are reached only through the
        // switch below.
        if (!blend.isVisible())
            return;

        switch (layer->getKind()) {
        case LayerKind::Folder:
            if (layer->isImageSource(image))
                addSource(*layer, blend);
            else
                addGroup(Op::PushCopy, blend, [&] { addChildren(*layer); });
            break;
        case LayerKind::ColorCorrection:
        case LayerKind::External:
            addGroup(Op::PushCopy, blend, [&] { addApply(*layer, layer->makeCorrector(image)); });
            break;
        case LayerKind::PostEffect:
        case LayerKind::Reference:
            addSource(*layer, blend);
            break;
        case LayerKind::Root:
        case LayerKind::DisplayCorrection:
            break;
        }
    }

    void addChildren(const Layer& parent)
    {
        for (int i = 0; i < parent.getChildCount(); ++i) {
            Layer* const child = parent.getChild(i);
            addLayer(child);

            // The image that the post effects worked on already holds the layers up to them.
            if (child->getKind() == LayerKind::Folder && child->isEnabled() &&
                child->isImageSource(image)) {
                // With the children folder, colour correction, colour correction, post effect, i
                // moves from 0 to 2 and the loop goes on at 3, the post effect.
                while (i + 1 < parent.getChildCount() &&
                       parent.getChild(i + 1)->getKind() != LayerKind::PostEffect)
                    ++i;
            }
        }
    }

    void addApply(const Layer& layer, std::unique_ptr<LayerColorCorrector> corrector)
    {
        steps.push_back({.corrector = std::move(corrector), .layer = &layer});
    }

    int getMaxDepth() const { return maxDepth; }

private:
    /// A source replaces the image of its level, and its children correct what it wrote.
    void addSource(Layer& layer, Blend blend)
    {
        // Made before any step is touched, so that a source without a corrector leaves the steps
        // below it in place.
        auto corrector = layer.makeCorrector(image);
        if (!corrector)
            return;

        // Everything earlier on this level would be overwritten, so its steps go, and the callback
        // will not see those layers. The steps before levelStart belong to outer levels and must
        // stay, among them the push that opened this one: at levelStart 1, the step at index 0
        // survives.
        if (blend.hidesWhatIsBelow())
            steps.resize(levelStart);

        addGroup(Op::PushEmpty, blend, [&] {
            addApply(layer, std::move(corrector));

            // The image of a folder already holds what its children do.
            if (layer.getKind() != LayerKind::Folder)
                addChildren(layer);
        });
    }

    template <class AddContent>
    void addGroup(Op push, Blend blend, AddContent addContent)
    {
        if (!blend.needsOwnLevel()) {
            addContent();
            return;
        }

        steps.push_back({.op = push});
        maxDepth = std::max(maxDepth, ++depth);
        // The new level starts after its push. A group that opens at index 0 sets levelStart to 1
        // and puts back 0 when it closes, so a later source that hides it removes the group whole,
        // push and pop together.
        const std::size_t outerLevelStart = std::exchange(levelStart, steps.size());

        addContent();

        levelStart = outerLevelStart;
        --depth;
        steps.push_back({.op = Op::PopAndBlend, .blendMode = blend.mode, .opacity = blend.opacity});
    }

    const TUtils::TNRegionData& image;
    std::vector<Step>& steps;
    std::size_t levelStart = 0; ///< The first step that works on the current level.
    int depth = 0;
    int maxDepth = 0;
};

Layer* findEnabledDisplayCorrection(const Layer& root)
{
    for (int i = root.getChildCount() - 1; i >= 0; --i) {
        Layer* const child = root.getChild(i);
        if (child->isEnabled() && child->getKind() == LayerKind::DisplayCorrection)
            return child;
    }
    return nullptr;
}

/// The memory for the levels of one call. Each thread keeps its last block for the next call; the
/// stack is no place for it, since the threads are the host's.
class Scratch {
public:
    explicit Scratch(std::size_t pixelCount)
    {
        if (pixelCount == 0)
            return;

        // Taking the block away leaves none for a callback that applies another corrector.
        block = std::exchange(kept, {});
        // A kept block that is large enough is reused with its old pixels. Otherwise a failed
        // allocation leaves a null pointer and capacity 0, which apply turns into -1.
        if (block.capacity < pixelCount) {
            block.pixels.reset(new (std::nothrow) Color[pixelCount]());
            block.capacity = block.pixels ? pixelCount : 0;
        }
    }

    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    ~Scratch()
    {
        if (block.pixels && block.capacity * sizeof(Color) <= kMostBytesKept)
            kept = std::move(block);
    }

    /// Null when none was asked for, or when memory has run out.
    Color* data() const { return block.pixels.get(); }

private:
    struct Block {
        std::unique_ptr<Color[]> pixels;
        std::size_t capacity;
    };

    static constexpr std::size_t kMostBytesKept = 512 * 1024;
    static inline thread_local Block kept{};

    Block block{};
};

} // namespace

LayerTreeColCorr::LayerTreeColCorr(const TUtils::TNRegionData& image, const Layer& root,
                                   CorrectorScope scope, BeforeApplyLayerCallback* callback)
    : callback(callback)
{
    Layer* const displayCorrection = findEnabledDisplayCorrection(root);
    if (!displayCorrection)
        return;

    StepCompiler compiler(image, steps);
    if (scope != CorrectorScope::DisplayOnly)
        compiler.addChildren(*displayCorrection);
    compiler.addApply(*displayCorrection, displayCorrection->makeCorrector(image));
    maxDepth = compiler.getMaxDepth();
}

LayerTreeColCorr::LayerTreeColCorr(const TUtils::TNRegionData& image,
                                   std::span<Layer* const> layers)
{
    StepCompiler compiler(image, steps);
    for (Layer* layer : layers)
        compiler.addLayer(layer);
    maxDepth = compiler.getMaxDepth();
}

void LayerTreeColCorr::begin(int mode, bool, int colorSpace)
{
    for (const Step& step : steps) {
        if (step.corrector)
            step.corrector->begin(mode, colorSpace);
    }
}

int LayerTreeColCorr::apply(Color* pixels, const Color* alpha, int count, int x, int y, int mode)
{
    if (count <= 0)
        return 0;

    const auto length = static_cast<std::size_t>(count);
    // Multiplied as size_t, so a deep tree with a long run does not overflow int. At depth 0 no
    // memory is asked for, and null is then no failure.
    const Scratch scratch(maxDepth * length);
    if (maxDepth > 0 && !scratch.data())
        return -1;

    const auto level = [&](int depth) {
        return depth == 0 ? pixels : scratch.data() + (depth - 1) * length;
    };

    int depth = 0;
    for (const Step& step : steps) {
        Color* const current = level(depth);
        switch (step.op) {
        case Op::PushEmpty:
            // The level is not cleared and may hold pixels of an earlier run, so the next step has
            // to write all of them.
            ++depth;
            break;
        case Op::PushCopy:
            std::copy_n(current, length, level(++depth));
            break;
        case Op::PopAndBlend:
            // The upper level was taken as current before the depth drops, so level(--depth) is
            // the one below, which receives the blend.
            blendLayerPixels(components(level(--depth)), components(current), count, step.blendMode,
                             step.opacity);
            break;
        case Op::Apply:
            // The callback runs even for a layer without a corrector. When it answers false,
            // levels still open are dropped unblended, and the caller's pixels keep what had
            // reached level 0.
            if (callback &&
                !callback->beforeApplyLayer(step.layer, current, alpha, count, x, y, mode))
                return 0;
            if (step.corrector)
                step.corrector->apply(current, alpha, count, x, y, mode);
            break;
        }
    }
    return 0;
}

void LayerTreeColCorr::end(int mode)
{
    for (const Step& step : steps) {
        if (step.corrector)
            step.corrector->end(mode);
    }
}

} // namespace kelm
