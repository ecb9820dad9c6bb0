// The Sorvel layer's commands: presets, the transfer to the scene, and the conversion.
#include "kelm2/layers/sources/sorvel_layer.h"

#include "foundation/json/json.h"
#include "kelm2/core/api/scene_transfer.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/view/shown_image.h"
#include "kelm2/layers/corrections/constant_layer.h"
#include "kelm2/layers/layer_manager.h"
#include "kelm2/layers/references/render_element_layer.h"
#include "kelm2/layers/sources/source_folder.h"
#include "kelm2/properties/reentry_guard.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace kelm {
namespace {

// Null without a host plugin, which transferToScene treats as nothing to do.
SceneTransferInterface* findSceneTransfer(const CoreMembers& members)
{
    PluginBase* const plugin = members.hostPlugin;
    return static_cast<SceneTransferInterface*>(
        plugin ? plugin->getInterface(kSceneTransferInterfaceID) : nullptr);
}

/// A new last child of `parent`; null when it cannot be made.
Layer* addFolder(Layer& parent, const char* name)
{
    ErrorChain error;
    Layer* const folder =
        parent.getLayerManager().createLayer(layer_class::kFolder, {&parent}, error);
    // The error goes no further than this function. Callers see only null and must manage without
    // the folder.
    if (folder)
        folder->setName(parent.translate(name));
    return folder;
}

/// Keeps what the composite folder holds, switched off.
void setChildrenAside(Layer& composite)
{
    // Counted before the folder is added, so that the loop moves only the layers that were there
    // before.
    const int count = composite.getChildCount();
    // A single layer needs no folder and is just switched off where it is.
    if (count == 1)
        composite.getChild(0)->setEnabled(false);

    Layer* const folder = count > 1 ? addFolder(composite, "Previous layers") : nullptr;
    if (!folder)
        return;

    folder->setEnabled(false);
    // Each move takes the first child out, so the next one becomes child 0. With 3 layers the loop
    // runs three times and stops before the new folder, which was added last.
    for (int i = 0; i < count; ++i)
        composite.getLayerManager().reparentLayer(*composite.getChild(0), *folder, false);
}

struct PresetLights {
    int shown = 0;
    std::vector<std::string> missing; ///< In the preset's order.
};

/// The lights of a preset, by whether `lights` has them.
PresetLights sortPresetLights(const JsonValue& preset, const std::vector<SorvelLightProps>& lights)
{
    // These views point into the strings of the preset, so they are used only here; the missing
    // names are copied, because they outlive the document.
    std::vector<std::string_view> names;
    if (preset.IsObject()) {
        for (const auto& member : preset.GetObject()) {
            const auto name = findLightOfKey(member.name.GetString());
            // A light has up to three keys: \"svElem_on_Key\" and \"svElem_mult_Key\" both give
            // the name Key, which is listed once.
            if (name && std::ranges::find(names, *name) == names.end())
                names.push_back(*name);
        }
    }

    PresetLights found;
    for (const std::string_view name : names) {
        const bool shown = std::ranges::any_of(
            lights, [name](const SorvelLightProps& light) { return light.name == name; });
        if (shown)
            ++found.shown;
        else
            found.missing.emplace_back(name);
    }
    return found;
}

/// `refused` when the preset has none of the image's lights.
ErrorChain describeMissingLights(TextRef path, const std::vector<std::string>& missing,
                                 bool refused)
{
    constexpr const char* kFunction = "kelm::LayerRef_Sorvel::loadPreset";
    std::string names;
    for (const std::string& name : missing)
        names += (names.empty() ? "\"" : ", \"") + name + "\"";

    // Happens only on refusal, since a partial import is reported only when at least one name is
    // missing.
    if (names.empty())
        return makeError(kFunction, -1, "The preset \"%s\" holds no lights.", path.ptr());
    if (refused)
        return makeError(kFunction, -1,
                         "None of the lights of the preset \"%s\" is in the image: %s.", path.ptr(),
                         names.c_str());
    return makeError(kFunction, -1, "These lights of the preset \"%s\" are not in the image: %s.",
                     path.ptr(), names.c_str());
}

// Serves both the render-element layers and the constant layer, which have these setters in
// common.
template <class TintedLayer>
void setWeight(TintedLayer& layer, const SorvelElement& light, BlendMode mode)
{
    layer.setMultiplier(light.multiplier);
    layer.setColor(light.color);
    layer.setBlendMode(mode);
}

} // namespace

void LayerRef_Sorvel::onPropertyChanged(Property* property)
{
    // The guard matters for the transfer property above all: onRenderingChanged writes to it, and
    // without the guard that write would start a transfer.
    if (!property || ReentryGuard::isSet(this))
        return;

    // This one takes the shown image, whose lock comes first.
    if (property == transferProperty)
        return transferToScene();

    // savePreset, loadPreset and convertToComposite take this lock again on the same thread, so it
    // has to allow nesting.
    const auto tree = getLayerManager().lockTree();
    if (property == allLights.on) {
        switchAllLights();
    } else if (property == saveProperty) {
        const CharString path = saveProperty.load()->getValue();
        // An empty path is no error and does nothing.
        if (const ErrorChain error = path.empty() ? ErrorChain() : savePreset(path))
            getLayerManager().notifyLayerCommandFailed(
                this, translate("Sorvel preset export failed"), error);
    } else if (property == loadProperty) {
        const CharString path = loadProperty.load()->getValue();
        std::vector<std::string> missing;
        // A preset of which only some lights are in the image counts as loaded, and the user is
        // told which ones were not found.
        if (const ErrorChain error = path.empty() ? ErrorChain() : loadPreset(path, &missing))
            getLayerManager().notifyLayerCommandFailed(
                this, translate("Sorvel preset import failed"), error);
        else if (!missing.empty())
            getLayerManager().notifyLayerCommandFailed(this,
                                                       translate("Sorvel preset imported in part"),
                                                       describeMissingLights(path, missing, false));
    } else if (property == resetProperty) {
        resetMix();
    } else if (property == convertProperty) {
        if (const ErrorChain error = convertToComposite())
            getLayerManager().notifyLayerCommandFailed(this, translate("Sorvel conversion failed"),
                                                       error);
    }
}

void LayerRef_Sorvel::resetMix()
{
    {
        // The lights that have no properties now keep no settings either.
        const auto values = lockValues();
        // The entries of the shown lights have to stay, because their properties write into them
        // through pointers.
        std::erase_if(mix, [this](const auto& entry) {
            return std::ranges::none_of(lights, [&entry](const SorvelLightProps& light) {
                return light.name == entry.first;
            });
        });
    }
    resetAllProperties(PROPERTY_DISABLED | PROPERTY_INT_COMMAND | PROPERTY_NOT_IN_PANEL);
}

// mixLights does not look at the switch of all lights, so that switch works only by being copied
// to each light here. Multipliers and colours stay as they are.
void LayerRef_Sorvel::switchAllLights()
{
    const PropertyNotifyHold hold(*this);
    for (const SorvelLightProps& light : lights)
        light.on->setValue(allLights.on->getValue());
}

ErrorChain LayerRef_Sorvel::savePreset(TextRef path) const
{
    JsonDocument document;
    {
        // The scope ends before the file is written. A caller that already holds the lock, as
        // onPropertyChanged does, keeps it during the write.
        const auto tree = getLayerManager().lockTree();
        toJSON(document, document.GetAllocator());
    }
    return saveRapidJSONDocToFile(path, document);
}

ErrorChain LayerRef_Sorvel::loadPreset(TextRef path, std::vector<std::string>* missing)
{
    JsonDocument document;
    if (auto error = loadRapidJSONDocFromFile(document, path))
        return error;

    // Every preset has the "version" of the layer's properties; other JSON would change nothing.
    if (!document.IsObject() || !json::getInt(document, "version"))
        return makeError("kelm::LayerRef_Sorvel::loadPreset", -1,
                         "The file (%s) holds no Sorvel preset", path.ptr());

    // Held from the check to the end of the load, so that the lights compared with the preset are
    // still the ones that receive it.
    const auto tree = getLayerManager().lockTree();
    const PresetLights found = sortPresetLights(document, lights);
    // Refused before anything is changed, so the present mix stays.
    if (found.shown == 0)
        return describeMissingLights(path, found.missing, true);

    // Settings of lights that the image lacks are loaded too: fromJSON keeps them by name until an
    // image brings those lights.
    fromJSON(document);
    if (missing)
        *missing = found.missing;
    return {};
}

// The host is called without the tree lock, so the lights have to be compared with the image again
// before their settings are touched.
void LayerRef_Sorvel::transferToScene()
{
    SceneTransferInterface* const host = findSceneTransfer(getMembers());
    const ShownImage image(getMembers().renderView);
    // The elements already contain the factor of all lights: a light at 2 with all lights at 3 is
    // sent as 6.
    const Table<SorvelElement> elements = getEffectiveElements();

    // One slot for each element, 0 until the host marks it as transferred.
    Table<std::int32_t> transferred;
    if (!host || !image || !transferred.resize(elements.count(), 0) ||
        host->transferToScene(*image, elements, transferred))
        return;

    // Another image may have brought other lights meanwhile.
    const auto tree = getLayerManager().lockTree();
    if (lights.empty() || !matchesImage(image.get()))
        return;

    const ReentryGuard guard(this);
    // Slots and lights belong together by position, since mixLights keeps the order of the lights.
    // Only lights with a marked slot are reset here.
    for (std::size_t i = 0; i < std::min(lights.size(), transferred.size()); ++i) {
        if (transferred[i] != 0)
            lights[i].resetMultiplierAndColor();
    }
    allLights.resetMultiplierAndColor();
}

ErrorChain LayerRef_Sorvel::convertToComposite()
{
    // The reason is passed through \"%s\", so that a translated text is never read as a format
    // itself.
    const auto fail = [this](const char* reason) {
        return makeError("kelm::LayerRef_Sorvel::convertToComposite", -1, "%s", translate(reason));
    };

    LayerManager& layers = getLayerManager();
    const auto tree = layers.lockTree();
    if (lights.empty())
        return fail("No light select elements");

    // Looked up before any layer is touched, so that a missing folder leaves the tree unchanged.
    auto* const sourceFolder = layers.findLayer<SourceFolder>();
    Layer* const composite =
        sourceFolder ? sourceFolder->findLayerByClass(layer_class::kComposite) : nullptr;
    if (!composite)
        return fail("Source or Composite layer not found");

    // Must come before the new layers are added, or they would be put aside as well.
    setChildrenAside(*composite);
    Layer* const folder = addFolder(*composite, "Sorvel");
    // If the folder cannot be made, the lights go directly into the composite.
    const Table<Layer*> selection{folder ? folder : composite};

    // The first light that is on must replace the render, or it would be added to it.
    ErrorChain error;
    bool replaced = false;
    for (const SorvelLightProps& props : lights) {
        auto* const layer = static_cast<LayerRef_RenderElement*>(
            layers.createLayer(layer_class::kRenderElement, selection, error));
        if (!layer)
            return error;

        const SorvelElement light = props.getElement();
        // Lights that are off, on, on get Normal, Normal, Add. The first is Normal even when it is
        // off, and the second replaces whatever lies below it.
        const bool replaces = &props == &lights.front() || (light.on && !replaced);
        replaced = replaced || light.on;

        // Setting the index also makes the layer store the channel's name, alias and type, by
        // which it finds the channel in later images.
        layer->setElementIndex(light.channelIndex);
        layer->setEnabled(light.on);
        // A new render-element layer picks Add by itself when the tree already has one, so the
        // mode is set for each light here.
        setWeight(*layer, light, replaces ? BlendMode::Normal : BlendMode::Add);
    }

    // Made after the lights, it multiplies their sum. mixLights multiplies each light instead,
    // with the same result: for lights of 1 and 3 and a factor of 2, both ways give 8.
    auto* const constant = static_cast<LayerCC_Constant*>(
        layers.createLayer(layer_class::kConstant, selection, error));
    if (!constant)
        return error;
    constant->setName(translate("Sorvel All Multiplier"));
    setWeight(*constant, allLights.getElement(), BlendMode::Multiply);

    // The source is switched last, so that a failure above leaves the chosen source as it was.
    sourceFolder->setSourceType(SourceType::Composite);
    return {};
}

} // namespace kelm
