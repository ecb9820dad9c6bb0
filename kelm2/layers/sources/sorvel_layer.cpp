#include "kelm2/layers/sources/sorvel_layer.h"

#include "image/region_data.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/core/view/shown_image.h"
#include "kelm2/layers/layer_manager.h"
#include "kelm2/properties/reentry_guard.h"

#include <algorithm>
#include <cmath>

namespace kelm {
namespace {

using TUtils::Color;
using TUtils::TNRegionData;

constexpr std::int8_t kLightSoloGroup = 1;
constexpr PropertyFileFilter kPresetFilters[] = {{"Sorvel presets", "*.sorvel"}};

class SorvelColorCor final : public LayerColorCorrector {
public:
    SorvelColorCor(const TNRegionData& image, Table<SorvelElement> elements)
        : lights(std::move(elements)), mixer{image, lights}
    {}

    void apply(Color* pixels, const Color*, int count, int x, int y, int) override
    {
        std::fill_n(pixels, count, Color{});
        mixer.addChannels(pixels, count, x, y);
    }

private:
    const Table<SorvelElement> lights;
    const TUtils::SorvelMixer mixer;
};

int findSorvelChannel(const TNRegionData* image)
{
    return image ? image->findChannelByAlias(TUtils::kAliasSorvel) : -1;
}

/// The names and channels of the image's lights; none without the Sorvel channel.
std::vector<SorvelLightProps> findLights(const TNRegionData* image)
{
    std::vector<SorvelLightProps> found;
    if (findSorvelChannel(image) < 0)
        return found;

    for (int index = 0; const TUtils::Channel& channel : image->getChannels()) {
        if (channel.alias == TUtils::kAliasLight)
            found.push_back({.name = channel.name, .channelIndex = index});
        ++index;
    }
    return found;
}

bool isNeutral(const SorvelElement& light)
{
    constexpr float kTolerance = 1e-6f;
    const Color tint = light.color - Color(1.0f);
    return std::abs(light.multiplier - 1.0f) < kTolerance &&
           std::abs(tint.r) + std::abs(tint.g) + std::abs(tint.b) < kTolerance;
}

} // namespace

SorvelElement SorvelLightProps::getElement() const
{
    return {channelIndex, on->getValue(), multiplier->getValue(), color->getValue()};
}

void SorvelLightProps::resetMultiplierAndColor() const
{
    multiplier->resetToDefault();
    color->resetToDefault();
}

LayerRef_Sorvel::LayerRef_Sorvel(LayerManager& manager, const CharString& name)
    : Layer(manager, name, false)
{
    createProperties();

    RenderImageManagerObserver::attach(manager.getHookRelay());
    RenderViewObserver::attach(manager.getHookRelay());
}

LayerRef_Sorvel::~LayerRef_Sorvel()
{
    RenderViewObserver::detach();
    RenderImageManagerObserver::detach();
}

bool LayerRef_Sorvel::isBaseProperty(const Property* property) const
{
    return Layer::isBaseProperty(property) || !isImageProperty(property);
}

bool LayerRef_Sorvel::isImageProperty(const Property* property) const
{
    return !property ||
           (property != resetProperty && property != saveProperty && property != loadProperty &&
            property != transferProperty && property != convertProperty);
}

void LayerRef_Sorvel::removeAllProperties()
{
    sorvelChannel = -1;
    lights.clear();
    allLights = {};
    resetProperty = transferProperty = convertProperty = nullptr;
    saveProperty = loadProperty = nullptr;
    Layer::removeAllProperties();
}

void LayerRef_Sorvel::createProperties()
{
    const ShownImage image(getMembers().renderView);
    const auto tree = getLayerManager().lockTree();

    Layer::createProperties();
    setPropertiesHidden(true);
    PropertyString* const message =
        addString({"disable_msg", verbatim("细节"), PROPERTY_DISABLED | PROPERTY_NOT_SAVED},
                  SK_TEXT, translate("添加 SorvelRE 并重渲染"));

    // An observer of the new properties may build a corrector, so only whole lights are listed.
    std::vector<SorvelLightProps> found = findLights(image.get());
    if (!found.empty()) {
        addCommands();
        allLights.name = translateWithContext("全", "Sorvel group edit");
        addLightGroup(allLights, true);
    }
    for (SorvelLightProps& light : found)
        addLightGroup(light, false);

    lights = std::move(found);
    sourceImage = image.get();
    sorvelChannel = findSorvelChannel(sourceImage);

    if (lights.empty() && isEnabled())
        setEnabled(false);
    message->updateFlag(PROPERTY_HIDDEN, !lights.empty());
    getLayerManager().notifyLayerNeedsUIUpdate(getParent());
}

void LayerRef_Sorvel::addCommands()
{
    const auto addPath = [this](const char* key, const char* label, const char* description,
                                StringKind kind) {
        PropertyString* const path = addString({key, label, description, PROPERTY_NOT_SAVED}, kind);
        path->setFileFilters(kPresetFilters);
        return path;
    };

    addRollout({"Sorvel_common_controls_row1", "Controls", PROPERTY_ROLLOUT_HORIZONTAL});
    resetProperty = addCommand({"reset_sorvel", "重置", "将所有 Sorvel 重置为其默认值"});
    saveProperty =
        addPath("save_path", "存...", "Save the current Sorvel settings to file.", SK_SAVE_FILE);
    loadProperty = addPath("load_path", "载...", "Load Sorvel settings from file.", SK_OPEN_FILE);
    addRollout({"Sorvel_common_controls_row1_end"});

    addRollout({"Sorvel_common_controls_row2", "Controls", PROPERTY_ROLLOUT_HORIZONTAL});
    transferProperty =
        addCommand({"transfer_to_scene", "到 场景", "将当前 Sorvel 设置传输到场景"}, 0);
    convertProperty = addCommand({"convert_sorvel_to_comp", "到 合成", "将 Sorvel 转换为 合成"});
    addRollout({"Sorvel_common_controls_row2_end"});

    onRenderingChanged(getMembers().renderView.isRendering(), false);
}

void LayerRef_Sorvel::addLightGroup(SorvelLightProps& light, bool forAllLights)
{
    const std::uint32_t flags = forAllLights ? PROPERTY_NOT_SAVED : PropertyFlags{};
    const auto key = [&light](const char* part, const char* suffix = "") {
        return formatString("svElem_%s_%s%s", part, light.name.ptr(), suffix);
    };

    // A rollout without a label would close a group.
    const CharString title = light.name.empty() ? CharString(" ") : light.name;
    addRollout({key("name").ptr(), title, flags | PROPERTY_ROLLOUT_HORIZONTAL});

    const char* const hint =
        forAllLights ? "启用/禁用所有灯光" : "启 / 禁用此灯 按Alt+左键单独显示";
    light.on = addBool({key("on").ptr(), light.name, hint, flags}, true, nullptr,
                       forAllLights ? PropertyBool::kNoSoloGroup : kLightSoloGroup);
    light.multiplier =
        addFloat({key("mult").ptr(), "", inContext("倍增器", "Sorvel element multiplier"), flags},
                 1.0f, nullptr, {0.0f, 999.0f});
    light.color = addColor(
        {key("color").ptr(), "", inContext("Color", "Sorvel element color"), flags}, Color(1.0f));

    addRollout({key("name", "_end").ptr()});
}

bool LayerRef_Sorvel::matchesImage(const TNRegionData* image) const
{
    const auto isSameLight = [](const SorvelLightProps& a, const SorvelLightProps& b) {
        return a.channelIndex == b.channelIndex && a.name == b.name;
    };
    return sorvelChannel >= 0 && findSorvelChannel(image) == sorvelChannel &&
           std::ranges::equal(findLights(image), lights, isSameLight);
}

void LayerRef_Sorvel::onSetupDone(bool, bool channelsChanged)
{
    if (channelsChanged)
        createProperties();
}

void LayerRef_Sorvel::onShownImageChanged()
{
    RenderView& view = getMembers().renderView;
    const ShownImage image(view);
    if (matchesImage(image.get()))
        sourceImage = image.get();
    else
        createProperties();

    // The display may have been quicker than this hook, and have found no mix for the new image.
    if (isEnabled())
        view.redraw();
}

void LayerRef_Sorvel::onRenderingChanged(bool rendering, bool)
{
    const ReentryGuard guard(this);
    if (PropertyInt* transfer = transferProperty)
        transfer->setValue(rendering ? 0 : 1);
}

Table<SorvelElement> LayerRef_Sorvel::getEffectiveElements() const
{
    const auto tree = getLayerManager().lockTree();
    const SorvelElement all = lights.empty() ? SorvelElement{} : allLights.getElement();

    Table<SorvelElement> elements;
    for (const SorvelLightProps& light : lights) {
        SorvelElement element = light.getElement();
        if (!isNeutral(all)) {
            element.multiplier *= all.multiplier;
            element.color *= all.color;
        }
        elements.append(element);
    }
    return elements;
}

std::unique_ptr<LayerColorCorrector> LayerRef_Sorvel::makeCorrector(const TNRegionData& image)
{
    if (lights.empty() || &image != sourceImage)
        return nullptr;
    return std::make_unique<SorvelColorCor>(image, getEffectiveElements());
}

} // namespace kelm
