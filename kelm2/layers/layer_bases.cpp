#include "kelm2/layers/layer_bases.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace kelm {
namespace {

PropertyEnumDesc item(BlendMode mode, const char* label)
{
    return {static_cast<int>(mode), label};
}

} // namespace

LayerWithBlendBase::LayerWithBlendBase(LayerManager& manager, const CharString& name)
    : Layer(manager, name)
{
    addBlendProperties();
}

void LayerWithBlendBase::removeAllProperties()
{
    opacityProperty = nullptr;
    blendModeProperty = nullptr;
    Layer::removeAllProperties();
}

void LayerWithBlendBase::createProperties()
{
    Layer::createProperties();
    addBlendProperties();
}

void LayerWithBlendBase::addBlendProperties()
{
    opacityProperty = addFloat({"opacity", "透明"}, 1.0f, &opacity, {0.0f, 1.0f});

    // The modes that are meant for values up to 1 come last.
    blendModeProperty = addEnum({"blend_mode", "混合模式", PROPERTY_INT_COMBO}, 0, &blendMode,
                                {
                                    item(BlendMode::Normal, "覆盖"),
                                    item(BlendMode::Average, "平均"),
                                    item(BlendMode::Add, "加"),
                                    item(BlendMode::Subtract, "减去"),
                                    item(BlendMode::Darken, "变暗"),
                                    item(BlendMode::Multiply, "倍增"),
                                    item(BlendMode::ColorBurn, "颜色加深"),
                                    item(BlendMode::LinearBurn, "线型加深"),
                                    item(BlendMode::Lighten, "照明"),
                                    item(BlendMode::Screen, "屏幕"),
                                    item(BlendMode::PinLight, "点光"),
                                    item(BlendMode::Difference, "差异"),
                                    item(BlendMode::Exclusion, "互斥"),
                                    item(BlendMode::Hue, "Hue"),
                                    item(BlendMode::Saturation, "饱和度"),
                                    item(BlendMode::Color, "颜色"),
                                    item(BlendMode::Value, "值"),
                                    item(BlendMode::HardMix, "强混合 8位"),
                                    item(BlendMode::ColorDodge, "颜色减淡(8位)"),
                                    item(BlendMode::LinearDodge, "线型减淡(8位)"),
                                    item(BlendMode::Spotlight, "聚光  (8位)"),
                                    item(BlendMode::SpotlightBlend, "聚光混合 (8位)"),
                                    item(BlendMode::Overlay, "覆盖(8位)"),
                                    item(BlendMode::SoftLight, "柔光 (8位)"),
                                    item(BlendMode::HardLight, "强光(8位)"),
                                });
}

void showProblem(PropertyString& row, const CharString& text)
{
    // The problem that was said last, so that a tree loaded again in place of one that showed it
    // does not say it again. A row that stops showing it lets it be said anew.
    static std::mutex saidLock;
    static std::string lastSaid;

    row.updateFlag(PROPERTY_HIDDEN, text.empty());
    const CharString shown = row.getValue();
    if (text == shown)
        return;

    row.setValue(text);
    const std::scoped_lock guard(saidLock);
    if (text.empty()) {
        if (shown.view() == lastSaid)
            lastSaid.clear();
    } else if (text.view() != lastSaid) {
        lastSaid = text.view();
        std::fprintf(stderr, "kelm: %s\n", text.ptr());
    }
}

} // namespace kelm
