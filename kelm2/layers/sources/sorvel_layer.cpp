/*
 * Builds the source image as a weighted sum of the render's light channels. The settings live in a
 * map by light name, and the panel's properties write into it, so they survive while a light is
 * missing. A new shown image goes through followShownImage, which either updates the channel
 * indices or rebuilds the properties. mixLights joins the settings with the lights of an image,
 * for the corrector and the scene transfer alike. Where several locks are needed, the shown image
 * comes first, then the tree, then the values.
 */
#include "kelm2/layers/sources/sorvel_layer.h"

#include "foundation/json/json.h"
#include "image/region_data.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/core/view/shown_image.h"
#include "kelm2/layers/layer_manager.h"
#include "kelm2/layers/sources/source_folder.h"
#include "kelm2/properties/reentry_guard.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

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
        // The mixer adds to what is there, so the pixels start at zero and nothing of the image
        // below remains.
        std::fill_n(pixels, count, Color{});
        mixer.addChannels(pixels, count, x, y);
    }

private:
    // Has to be declared before the mixer, which is built from it.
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

    // The index counts all channels, not just the lights: in the order RGB, light, depth, light
    // the lights get 1 and 3.
    for (int index = 0; const TUtils::Channel& channel : image->getChannels()) {
        if (channel.alias == TUtils::kAliasLight)
            found.push_back({.name = channel.name, .channelIndex = index});
        ++index;
    }
    return found;
}

// Looks only at multiplier and colour. Whether the light is on is up to the caller.
bool isNeutral(const SorvelElement& light)
{
    constexpr float kTolerance = 1e-6f;
    const Color tint = light.color - Color(1.0f);
    return std::abs(light.multiplier - 1.0f) < kTolerance &&
           std::abs(tint.r) + std::abs(tint.g) + std::abs(tint.b) < kTolerance;
}

// The channel index is left out on purpose of the comparison: a light that has only moved to
// another channel keeps its properties.
bool isSameLight(const SorvelLightProps& a, const SorvelLightProps& b)
{
    return a.name == b.name;
}

// A light's keys are "svElem_" with the part and its name; those of all lights have a prefix of
// their own, so that no light's name can take them.
constexpr std::string_view kLightPrefix = "svElem_";
constexpr std::string_view kAllLightsPrefix = "svAll_";
constexpr std::string_view kSavedParts[] = {"on", "mult", "color"};
constexpr float kMultiplierLimit = 999.0f;

// Gives \"svAll_mult\" without a name, \"svElem_mult_Key\" for a light named Key, and
// \"svElem_name_Key_end\" with a suffix. The part is printed with its length, as a view need not
// end in a null character.
CharString makeKey(const CharString* lightName, std::string_view part, const char* suffix = "")
{
    if (!lightName)
        return formatString("%s%.*s%s", kAllLightsPrefix.data(), static_cast<int>(part.size()),
                            part.data(), suffix);
    return formatString("%s%.*s_%s%s", kLightPrefix.data(), static_cast<int>(part.size()),
                        part.data(), lightName->ptr(), suffix);
}

/// The saved part of a light's key and the light's name; no part for any other key.
std::pair<std::string_view, std::string_view> splitLightKey(std::string_view key)
{
    if (!key.starts_with(kLightPrefix))
        return {};
    key.remove_prefix(kLightPrefix.size());
    // \"svElem_mult_Key_1\" gives the part mult and the name Key_1, so names may contain
    // underscores. The views returned point into the caller's string.
    for (const std::string_view part : kSavedParts) {
        // The size is compared first, so that the character after the part exists when it is read.
        if (key.size() > part.size() && key.starts_with(part) && key[part.size()] == '_')
            return {part, key.substr(part.size() + 1)};
    }
    return {};
}

/// As the properties read their JSON: leniently, and within the panel's limits.
void readSetting(SorvelElement& setting, std::string_view part, const JsonValue& value)
{
    // A null value leaves the setting as it was.
    if (value.IsNull())
        return;
    if (part == "on") {
        setting.on = readJsonFloat(value, 1.0f) != 0.0f;
    } else if (part == "mult") {
        // Brought into the range of the property: 1500 becomes 999, and -1 becomes 0.
        setting.multiplier = std::clamp(readJsonFloat(value, 1.0f), 0.0f, kMultiplierLimit);
    } else if (part == "color") {
        // Components that are absent stay at 1, so an array with only 0.5 gives (0.5, 1, 1). Those
        // after the third are ignored.
        Color color(1.0f);
        const auto components = json::toElements(value);
        for (int i = 0; i < 3 && i < std::ssize(components); ++i)
            color[i] = readJsonFloat(components[i], color[i]);
        setting.color = color;
    }
}

// Writes the same keys that the properties of a shown light have, so a saved setting can be read
// back whether or not its light is shown then.
void writeSetting(JsonValue& out, const CharString* lightName, const SorvelElement& setting,
                  JsonAllocator& allocator)
{
    JsonValue color(rapidjson::kArrayType);
    for (const float component : {setting.color.r, setting.color.g, setting.color.b})
        color.PushBack(json::makeFloat(component), allocator);

    json::addMember(out, makeKey(lightName, "on").ptr(), setting.on, allocator);
    json::addMember(out, makeKey(lightName, "mult").ptr(), setting.multiplier, allocator);
    json::addMember(out, makeKey(lightName, "color").ptr(), std::move(color), allocator);
}

} // namespace

std::optional<std::string_view> findLightOfKey(std::string_view key)
{
    const auto [part, name] = splitLightKey(key);
    // The part is tested and not the name, because a light's name may be empty: \"svElem_on_\" is
    // still a light's key.
    return part.empty() ? std::nullopt : std::optional(name);
}

// The light's own values only; the factor of all lights is not in them.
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
    // Off from the start, it is nobody's chosen source yet.
    createProperties();
    // Without lights, createProperties may have noted that it switched the layer off. That note
    // must not switch on a new layer later.
    offWithoutLights = false;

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

// Null, which stands for no single property, counts as changing the image. The commands and the
// two file paths do not.
bool LayerRef_Sorvel::isImageProperty(const Property* property) const
{
    return !property ||
           (property != resetProperty && property != saveProperty && property != loadProperty &&
            property != transferProperty && property != convertProperty);
}

void LayerRef_Sorvel::removeAllProperties()
{
    // The pointers go before the properties they point to. The mix stays, so that the next
    // createProperties can give the lights their settings back.
    lights.clear();
    allLights = {};
    resetProperty = transferProperty = convertProperty = nullptr;
    saveProperty = loadProperty = nullptr;
    Layer::removeAllProperties();
}

void LayerRef_Sorvel::createProperties()
{
    // Taken before the tree lock, in the same order as in followShownImage. It also keeps the
    // image for as long as its channels are read.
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
        addLightGroup(allLights, allLightsSetting, true);
    }
    // A light seen for the first time gets a default entry here. An entry must keep its address
    // while others are added, because the properties write into it.
    for (SorvelLightProps& light : found)
        addLightGroup(light, mix[light.name.toStdString()], false);
    // Until here the list is empty, so an observer called during the build finds no light with
    // only some of its properties.
    lights = std::move(found);

    followLights(!lights.empty());
    message->updateFlag(PROPERTY_HIDDEN, !lights.empty());
    getLayerManager().notifyLayerNeedsUIUpdate(getParent());
}

/// Off without lights; back on with them, unless another source was chosen meanwhile.
void LayerRef_Sorvel::followLights(bool hasLights)
{
    if (!hasLights) {
        // Noted only when the layer really was on, so that one the user had switched off stays off
        // when lights return.
        if (isEnabled()) {
            offWithoutLights = true;
            setEnabled(false);
        }
        return;
    }

    // The note is cleared in any case, even if the layer stays off because another source was
    // chosen. A later image with lights then no longer switches it on.
    if (std::exchange(offWithoutLights, false) && !isEnabled() && isRgbTheSource())
        setEnabled(true);
}

bool LayerRef_Sorvel::isRgbTheSource() const
{
    // A parent of another type, or none, gives false.
    const auto* const folder = dynamic_cast<const SourceFolder*>(getParent());
    return folder && folder->getSourceType() == SourceType::Rgb;
}

bool LayerRef_Sorvel::isEnabledAsSaved() const
{
    // A layer that is off only for want of lights is saved as on, so that saving during such a
    // render does not lose the user's choice.
    return isEnabled() || (offWithoutLights && isRgbTheSource());
}

void LayerRef_Sorvel::addCommands()
{
    const auto addPath = [this](const char* key, const char* label, const char* description,
                                StringKind kind) {
        PropertyString* const path = addString({key, label, description, PROPERTY_NOT_SAVED}, kind);
        // Both paths take the same filter, so a file saved here is offered again for loading.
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

    // Brings the new transfer command to the present state at once, since the next call from the
    // observer comes only with a change.
    onRenderingChanged(getMembers().renderView.isRendering(), false);
}

/// The properties start at their defaults and then take `setting`, which they write from then on.
void LayerRef_Sorvel::addLightGroup(SorvelLightProps& light, SorvelElement& setting,
                                    bool forAllLights)
{
    const CharString* const lightName = forAllLights ? nullptr : &light.name;
    const auto key = [lightName](std::string_view part, const char* suffix = "") {
        return makeKey(lightName, part, suffix);
    };
    // A copy, because the properties made below are bound to the setting but begin with their
    // defaults; a multiplier of 2 must not be lost to the default of 1.
    const SorvelElement kept = snapshot(setting);

    // A rollout without a label would close a group.
    const CharString title = light.name.empty() ? CharString(" ") : light.name;
    addRollout({key("name").ptr(), title, PROPERTY_ROLLOUT_HORIZONTAL});

    const char* const hint =
        forAllLights ? "启用/禁用所有灯光" : "启 / 禁用此灯 按Alt+左键单独显示";
    // The lights share one solo group, and the switch for all lights stays out of it.
    light.on = addBool({key("on").ptr(), light.name, hint}, true, &setting.on,
                       forAllLights ? PropertyBool::kNoSoloGroup : kLightSoloGroup);
    // The same limits as in readSetting, so a value loaded without a property also fits once the
    // light has one.
    light.multiplier =
        addFloat({key("mult").ptr(), "", inContext("倍增器", "Sorvel element multiplier")}, 1.0f,
                 &setting.multiplier, {0.0f, kMultiplierLimit});
    light.color = addColor({key("color").ptr(), "", inContext("Color", "Sorvel element color")},
                           Color(1.0f), &setting.color);

    addRollout({key("name", "_end").ptr()});

    // The kept values go back only when all three properties exist.
    light.on->assign(kept.on, false);
    light.multiplier->assign(kept.multiplier, false);
    light.color->assign(kept.color, false);
}

bool LayerRef_Sorvel::matchesImage(const TNRegionData* image) const
{
    // The order counts as well as the names, which transferToScene needs to match its results to
    // the lights by position.
    return std::ranges::equal(findLights(image), lights, isSameLight);
}

/// The same lights keep their properties, wherever their channels now lie.
void LayerRef_Sorvel::followShownImage()
{
    const ShownImage image(getMembers().renderView);
    const auto tree = getLayerManager().lockTree();
    const std::vector<SorvelLightProps> found = findLights(image.get());
    // Other names, another number or another order mean new properties. The settings themselves
    // are kept in the mix.
    if (!std::ranges::equal(found, lights, isSameLight))
        return createProperties();

    for (std::size_t i = 0; i < found.size(); ++i)
        lights[i].channelIndex = found[i].channelIndex;
}

void LayerRef_Sorvel::onSetupDone(bool, bool channelsChanged)
{
    if (channelsChanged)
        followShownImage();
}

void LayerRef_Sorvel::onShownImageChanged()
{
    followShownImage();

    // The display may have been quicker than this hook, and have found no mix for the new image.
    if (isEnabled())
        getMembers().renderView.redraw();
}

void LayerRef_Sorvel::onRenderingChanged(bool rendering, bool)
{
    const ReentryGuard guard(this);
    // Null while there are no lights, as the commands are made only along with them.
    if (PropertyInt* transfer = transferProperty)
        transfer->setValue(rendering ? 0 : 1);
}

Table<SorvelElement> LayerRef_Sorvel::mixLights(const std::vector<SorvelLightProps>& found) const
{
    // The tree lock keeps the list of lights stable, and the value lock keeps the settings stable.
    const auto tree = getLayerManager().lockTree();
    const auto values = lockValues();

    Table<SorvelElement> elements;
    for (const SorvelLightProps& light : found) {
        const auto setting = mix.find(light.name.view());
        // A light without an entry gets the default setting; the mix itself is not changed by
        // asking.
        SorvelElement element = setting != mix.end() ? setting->second : SorvelElement{};
        // The index comes from the list that was passed in, since the same light can lie elsewhere
        // in another image.
        element.channelIndex = light.channelIndex;
        // A multiplier of 2 with 3 for all lights becomes 6, and colours are multiplied by
        // component. A neutral factor is skipped, so the light's values stay exact.
        if (!isNeutral(allLightsSetting)) {
            element.multiplier *= allLightsSetting.multiplier;
            element.color *= allLightsSetting.color;
        }
        elements.append(element);
    }
    return elements;
}

Table<SorvelElement> LayerRef_Sorvel::getEffectiveElements() const
{
    const auto tree = getLayerManager().lockTree();
    return mixLights(lights);
}

std::unique_ptr<LayerColorCorrector> LayerRef_Sorvel::makeCorrector(const TNRegionData& image)
{
    // The lights are searched in the given image, which need not be the shown one. Settings are
    // found by name, so no properties are needed for it.
    Table<SorvelElement> elements = mixLights(findLights(&image));
    // Null when the image has no Sorvel channel or no lights.
    if (elements.count() == 0)
        return nullptr;
    return std::make_unique<SorvelColorCor>(image, std::move(elements));
}

void LayerRef_Sorvel::toJSON(JsonValue& out, JsonAllocator& allocator,
                             const PropertySaveFilter* filter) const
{
    const auto tree = getLayerManager().lockTree();
    Layer::toJSON(out, allocator, filter);

    // The settings that no property holds now, as they were loaded or left. A light at its
    // defaults is the same as none.
    const auto values = lockValues();
    // Without lights there are no properties for all lights either, so their setting would be lost
    // if it were not written here.
    if (lights.empty())
        writeSetting(out, nullptr, allLightsSetting, allocator);
    for (const auto& [name, setting] : mix) {
        const CharString lightName(name);
        const bool isShown =
            std::ranges::any_of(lights, [&lightName](const SorvelLightProps& light) {
                return light.name == lightName;
            });
        // A light that is off is written even with a neutral weight, as off is not the default.
        // One that is on, at multiplier 1 and white, is left out.
        if (!isShown && !(setting.on && isNeutral(setting)))
            writeSetting(out, &lightName, setting, allocator);
    }
}

void LayerRef_Sorvel::fromJSON(const JsonValue& value)
{
    const auto tree = getLayerManager().lockTree();
    Layer::fromJSON(value);
    if (!value.IsObject())
        return;

    // The shown lights took theirs through their properties.
    const auto values = lockValues();
    for (const auto& member : value.GetObject()) {
        const std::string_view key = member.name.GetString();
        // The base class has already read the keys that have a property. Here the view still
        // covers the whole string, so its data ends in a null character.
        if (findProperty(key.data()))
            continue;

        if (key.starts_with(kAllLightsPrefix)) {
            // \"svAll_mult\" leaves mult, and readSetting ignores a part that it does not know.
            readSetting(allLightsSetting, key.substr(kAllLightsPrefix.size()), member.value);
        } else if (const auto [part, name] = splitLightKey(key); !part.empty()) {
            // The first key of a light makes its entry and the others fill in the same one. Parts
            // that are absent from the file keep their values.
            const auto [setting, added] = mix.try_emplace(std::string(name));
            readSetting(setting->second, part, member.value);
        }
    }
}

} // namespace kelm
