/*
 * Offers colour balance as twelve sliders, three axes for each of four tonal groups, and shows one
 * group at a time. The sliders are tied to the floats of `balance`, and a corrector works from a
 * snapshot of it taken when the corrector is made.
 */
#include "kelm2/layers/corrections/color_balance_layer.h"

#include "kelm2/layers/corrections/run_corrector.h"

namespace kelm {
namespace {

using TUtils::Color;

/// In the order of the items of "show_group".
constexpr struct {
    const char* prefix;
    Color ColorBalance::*values;
} kGroups[] = {
    {"all_", &ColorBalance::all},
    {"shadows_", &ColorBalance::shadows},
    {"mid_", &ColorBalance::mid},
    {"high_", &ColorBalance::highlights},
};

constexpr struct {
    const char* suffix;
    const char* label;
    float Color::*component;
    Color primary;
} kAxes[] = {
    {"red", "青 - 红", &Color::r, {1, 0, 0}},
    {"green", "洋红 - 绿", &Color::g, {0, 1, 0}},
    {"blue", "黄 - 蓝", &Color::b, {0, 0, 1}},
};

} // namespace

LayerCC_ColorBalance::LayerCC_ColorBalance(LayerManager& manager, const CharString& name)
    : LayerColorCorrectionBase(manager, name)
{
    shownGroup = addEnum({"show_group", verbatim("Show group"), PROPERTY_INT_RADIO}, 0, nullptr,
                         {{0, "全"}, {1, "阴影"}, {2, "中"}, {3, "强调"}});

    for (const auto& group : kGroups) {
        for (const auto& axis : kAxes) {
            const CharString key = CharString(group.prefix) + axis.suffix;
            // The slider is handed this address inside the layer's own `balance`.
            float* const value = &(balance.*group.values.*axis.component);
            sliders.push_back(addFloat({key.ptr(), verbatim(axis.label)}, 0, value, {-1, 1}));
            // The gradient runs from the complement to the primary: cyan (0, 1, 1) to red (1, 0,
            // 0) on the first axis.
            sliders.back()->setGradientColors({Color(1) - axis.primary, axis.primary});
        }
    }
    // Must follow the loop, since it hides sliders that have to exist already.
    showChosenGroup();
}

std::unique_ptr<LayerColorCorrector>
LayerCC_ColorBalance::makeCorrector(const TUtils::TNRegionData&)
{
    return makeRunCorrector([chosen = snapshot(balance)](Color* pixels, std::size_t count) {
        balanceColors(pixels, count, chosen);
    });
}

void LayerCC_ColorBalance::onPropertyChanged(Property* property)
{
    // A null property names no particular change, so the visibility is refreshed then too.
    if (!property || property == shownGroup)
        showChosenGroup();
}

void LayerCC_ColorBalance::showChosenGroup()
{
    const int chosen = shownGroup->getValue();
    for (int i = 0; i < std::ssize(sliders); ++i)
        sliders[i]->updateFlag(PROPERTY_HIDDEN, i / std::ssize(kAxes) != chosen);
}

} // namespace kelm
