/*
 * Checks which steps a layer tree is turned into, the order in which they run and what they make
 * of a pixel. The tests build a tree under the display layer, let the manager make a corrector of
 * it and print its steps as a short string such as "a(sc)D", so that a wrong order or a needless
 * level shows at once. Where numbers matter, pixels go through the corrector as well. The later
 * tests stop a run by a callback, use one corrector from several threads after its tree is gone,
 * and let a channel choose between the whole tree and the display alone.
 */
#include "kelm2/layers/scoped_tree_corrector.h"
#include "tests/kelm2/layers/layer_fixture.h"

#include <thread>

namespace kelm::test {
namespace {

using TUtils::Color;
using enum LayerKind;

// The lambda holds its own copy of the factor, so the effect can outlive this call.
FakeLayer::Effect times(float factor)
{
    return [=](Color pixel) { return pixel * factor; };
}

FakeLayer::Effect fill(float grey)
{
    return [=](Color) { return Color(grey); };
}

class TreeCorrectorTest : public LayerTest {
public:
    // `describe` prints first letters, so this name is what makes the display's own step appear as
    // "D".
    TreeCorrectorTest() { display().setName("D"); }

    /// A layer's name for its step, "(" and "<" for a copied and an empty level, ")" for a blend.
    static std::string describe(const LayerTreeColCorr& corrector)
    {
        std::string text;
        // `op` is looked at just for steps without a layer, where its value 0, 1 or 2 picks the
        // sign. Layers of one tree need names with different first letters to be told apart.
        for (const auto& step : corrector.getSteps())
            text += step.layer ? step.layer->getName().ptr()[0] : "<()"[static_cast<int>(step.op)];
        return text;
    }

    // The result is dereferenced unchecked, so a tree for which the manager returns null has to be
    // tested through the manager itself.
    std::string steps(CorrectorScope scope = CorrectorScope::WholeTree)
    {
        return describe(*manager.createTreeCorrector(image, scope));
    }
};

TEST_F(TreeCorrectorTest, OpensALevelOnlyWhereALayerBlends)
{
    FakeLayer& a = add(display(), "a", ColorCorrection, times(2));
    LayerWithBlendBase& folder = add(display(), "folder", layer_class::kFolder);
    add(folder, "b", External);
    EXPECT_EQ(steps(), "abD");
    EXPECT_EQ(steps(CorrectorScope::DisplayOnly), "D");
    // A list of layers runs in the order given, skips null entries and gets no display step.
    EXPECT_EQ(describe(*manager.createCorrectorForLayers(image, {&folder, nullptr, &a})), "ba");

    // However small, an opacity above 0 keeps the layer and needs a level to blend; exactly 0
    // drops it, as the next block shows.
    a.setOpacity(1e-12f);
    folder.setBlendMode(BlendMode::Add);
    EXPECT_EQ(steps(), "(a)(b)D");

    a.setOpacity(0);
    folder.setEnabled(false);
    EXPECT_EQ(steps(), "D");

    // A disabled display still yields a corrector, one without steps. Null is kept for a tree
    // whose root is gone.
    display().setEnabled(false);
    EXPECT_EQ(steps(), "");

    manager.deleteLayer(manager.getRoot(), true);
    EXPECT_EQ(manager.createTreeCorrector(image, CorrectorScope::WholeTree), nullptr);
}

TEST_F(TreeCorrectorTest, AnOpaqueSourceDropsTheStepsBelowItOnItsLevel)
{
    add(display(), "a", ColorCorrection, times(2));
    LayerWithBlendBase& folder = add(display(), "folder", layer_class::kFolder);
    add(folder, "b", ColorCorrection, times(2)).setOpacity(0.5f);
    FakeLayer& source = add(folder, "s", Reference, fill(0.25f));
    add(source, "c", ColorCorrection, times(2));
    add(add(folder, "without a corrector", Reference), "x", ColorCorrection);
    // The opaque "s" hides "b" and, as the folder opens no level of its own, "a" too. The last
    // folder is a source by kind but has no effect, so it hides nothing.
    EXPECT_EQ(steps(), "scD");

    folder.setOpacity(0.5f);
    // Now the folder must be mixed with what lies below it, so "a" is needed again. "b" stays
    // hidden, being on the same level as "s".
    EXPECT_EQ(steps(), "a(sc)D");

    source.setOpacity(0.5f);
    // "b" starts from a copy of the pixels because it changes them, "s" from an empty level
    // because it replaces them.
    EXPECT_EQ(steps(), "a((b)<sc))D");

    // 1 is doubled. The folder makes 3 of that, mixes it with 0.5, and is mixed with the 2.
    display().setProfile(DisplayProfile::None);
    // In full: the folder gets 2, "b" makes 4 and its half mix 3; "s" and "c" give 0.5, mixed to
    // 1.75; half of that and half of 2 are 1.875.
    EXPECT_EQ(correct(Color(1)), Color(1.875f));
}

TEST_F(TreeCorrectorTest, BlendsBeforeTheDisplayCorrection)
{
    add(display(), "double", ColorCorrection, times(2));
    FakeLayer& screened = add(display(), "grey", ColorCorrection, fill(0.5f));
    screened.setBlendMode(BlendMode::Screen);
    screened.setOpacity(0.5f);

    // 0.25 doubles to 0.5, screening that with 0.5 gives 0.75, and half opacity 0.625. The sRGB
    // curve then turns 0.625 into 0.812366; blending after it would give another number.
    EXPECT_TRUE(isNear(correct(Color(0.25f)), Color(0.812366f)));
}

TEST_F(TreeCorrectorTest, TheCallbackSeesEachInputAndCanEndTheRun)
{
    struct Callback : BeforeApplyLayerCallback {
        bool beforeApplyLayer(const Layer* layer, const Color* pixels, const Color*, int, int, int,
                              int) override
        {
            inputs.push_back(pixels->r);
            return layer != last;
        }

        const Layer* last = nullptr;
        std::vector<float> inputs;
    } callback;
    add(display(), "a", ColorCorrection, times(2));
    add(display(), "without a corrector", ColorCorrection);
    callback.last = &add(display(), "b", ColorCorrection, times(3));

    Color pixel(1);
    manager.createTreeCorrector(image, CorrectorScope::WholeTree, &callback)
        ->apply(&pixel, nullptr, 1, 0, 0, 0);

    // The layer without a corrector is reported too, hence the second 2. Returning false for "b"
    // skips both its own step and the display's, so the pixel stays at 2.
    EXPECT_EQ(callback.inputs, (std::vector<float>{1, 2, 2}));
    EXPECT_EQ(pixel, Color(2));
}

TEST_F(TreeCorrectorTest, ThreadsShareACorrectorThatOutlivesItsTree)
{
    LayerWithBlendBase& folder = add(display(), "folder", layer_class::kFolder);
    folder.setBlendMode(BlendMode::Multiply);
    add(folder, "a", ColorCorrection, times(3)).setOpacity(0.5f);
    const auto corrector = manager.createTreeCorrector(image, CorrectorScope::WholeTree);
    // The corrector must hold what it needs by itself from here on, as the layers it was made from
    // are deleted.
    manager.deleteLayer(manager.getRoot(), true);

    // Some rows need more scratch than a thread keeps.
    std::vector<std::vector<Color>> rows;
    for (int y = 0; y < 32; ++y)
        rows.emplace_back(y % 5 == 4 ? 30000 : 100 * y, Color(0.01f * y, 0.5f, 0.02f * y));
    auto expected = rows;
    const auto apply = [&](std::vector<Color>& row) {
        corrector->apply(row.data(), nullptr, static_cast<int>(row.size()), 0, 0, 0);
    };

    corrector->begin(0, true, 1);
    std::ranges::for_each(expected, apply);
    {
        std::vector<std::jthread> threads;
        for (int first = 0; first < 4; ++first)
            threads.emplace_back([&, first] {
                // Four threads take rows in strides of four, so no two of them touch the same row
                // and the corrector is the one thing they share.
                for (std::size_t y = first; y < rows.size(); y += 4)
                    apply(rows[y]);
            });
    }
    // The threads have joined at the end of the block above, so no row is still being worked on
    // here.
    corrector->end(0);

    EXPECT_TRUE(rows == expected);
    // 0.5 tripled and half mixed is 1, multiplied by the 0.5 below it 0.5, which the sRGB curve
    // turns into 0.735357. The last pixel of a long row is taken to cover its far end.
    EXPECT_NEAR(rows[4].back().g, 0.735357f, 1e-6f);
}

TEST_F(TreeCorrectorTest, TheChannelDecidesWhatCorrectsIt)
{
    add(display(), "a", ColorCorrection, times(2));
    TUtils::Channel rgb;
    rgb.alias = TUtils::kAliasRgb;
    TUtils::Channel other;
    TUtils::Channel exempt;
    exempt.flags = TUtils::kChannelNotColorCorrected;

    // Fresh objects are used here because an answer can depend on what the same object was asked
    // before.
    EXPECT_EQ(describe(*ScopedTreeCorrector(manager, image).getChannelCorrector(&other)), "D");
    EXPECT_EQ(describe(*ScopedTreeCorrector(manager, image).getChannelCorrector(nullptr)), "D");

    ScopedTreeCorrector scoped(manager, image);
    EXPECT_EQ(scoped.getChannelCorrector(&exempt), nullptr);
    EXPECT_EQ(describe(*scoped.getChannelCorrector(&rgb)), "aD");
    // Asked first, `other` would get "D" alone. Here it gets the corrector already made for `rgb`;
    // the exempt channel before them had not fixed the choice.
    EXPECT_EQ(scoped.getChannelCorrector(&other), scoped.getChannelCorrector(&rgb));
}

} // namespace
} // namespace kelm::test
