// The layer tree as JSON: in layer files, scene settings and history images.
#include "kelm2/layers/layer_manager.h"

#include "foundation/json/json.h"
#include "kelm2/layers/display/display_correction_layer.h"
#include "kelm2/layers/layer_class_ids.h"
#include "kelm2/properties/property.h"

#include <string>
#include <string_view>

namespace kelm {
namespace {

constexpr int kTreeVersion = 1;
constexpr int kNoTreeError = 1;

constexpr char kVersionKey[] = "Version";
constexpr char kClassKey[] = "class";
constexpr char kPropertiesKey[] = "properties";
constexpr char kChildrenKey[] = "sub-layers";

/// Names, one after another, each layer under `layer` whose class `isKnown` refuses, and which a
/// load therefore leaves out with what it holds.
template <class IsKnown>
void nameLeftOutLayers(const JsonValue& layer, const IsKnown& isKnown, std::string& names)
{
    for (const JsonValue& child : json::getElements(layer, kChildrenKey)) {
        const char* const classId = json::getText(child, kClassKey);
        if (classId && isKnown(classId)) {
            nameLeftOutLayers(child, isKnown, names);
            continue;
        }

        const JsonValue* const properties = json::findMember(child, kPropertiesKey);
        const char* const name = properties ? json::getText(*properties, "name") : nullptr;
        names += names.empty() ? "" : ", ";
        names += name ? "\"" + std::string(name) + "\"" : "a layer";
        names += classId ? " of the unknown kind \"" + std::string(classId) + "\"" : " of no kind";
    }
}

} // namespace

void LayerManager::layerToJson(const Layer& layer, JsonValue& out, JsonAllocator& allocator) const
{
    JsonValue properties;
    layer.toJSON(properties, allocator);
    if (const PropertyBool* enable = layer.getEnableProperty()) {
        const auto saved = properties.FindMember(enable->getName().ptr());
        if (saved != properties.MemberEnd())
            saved->value.SetBool(layer.isEnabledAsSaved());
    }

    JsonValue children(rapidjson::kArrayType);
    for (int i = 0; i < layer.getChildCount(); ++i) {
        JsonValue child(rapidjson::kObjectType);
        layerToJson(*layer.getChild(i), child, allocator);
        children.PushBack(child, allocator);
    }

    json::addMember(out, kClassKey, layer.getClassId(), allocator);
    json::addMember(out, kPropertiesKey, std::move(properties), allocator);
    json::addMember(out, kChildrenKey, std::move(children), allocator);
}

void LayerManager::treeToJson(JsonValue& out, JsonAllocator& allocator) const
{
    out.SetObject();
    json::addMember(out, kVersionKey, kTreeVersion, allocator);

    const auto guard = lockTree();
    if (root)
        layerToJson(*root, out, allocator);
}

void LayerManager::writeSceneSettings(JsonValue& out, JsonAllocator& allocator) const
{
    treeToJson(out, allocator);
}

ErrorChain LayerManager::saveLayersFile(TextRef path) const
{
    JsonDocument document;
    treeToJson(document, document.GetAllocator());
    return saveRapidJSONDocToFile(path.ptr(), document);
}

ErrorChain LayerManager::saveToStream(PStream& stream) const
{
    JsonDocument document;
    treeToJson(document, document.GetAllocator());

    CharString text;
    if (auto error = saveRapidJSONDocToCharString(text, document))
        return error;
    return writeJSONToStream(kTreeVersion, text, stream);
}

std::unique_ptr<Layer> LayerManager::instantiateFromJson(const JsonValue& value)
{
    const char* const classId = json::getText(value, kClassKey);
    if (!classId)
        return nullptr;

    // A layer that its file leaves unnamed is named as a new one of its kind.
    const LayerClassEntry* const entry = findClass(classId);
    return createLayerInstance(classId, entry ? entry->name : CharString());
}

void LayerManager::layerFromJson(Layer& layer, const JsonValue& value)
{
    const JsonValue* const properties = json::findMember(value, kPropertiesKey);
    if (properties)
        layer.fromJSON(*properties);

    // A display correction read without a profile shows the picture as that of a new tree does.
    if (auto* const correction = dynamic_cast<LayerDC_Builtin*>(&layer)) {
        const char* const key = correction->getProfileProperty()->getName().ptr();
        if (!properties || !json::findMember(*properties, key))
            correction->setProfile(DisplayProfile::Srgb);
    }

    for (const JsonValue& element : json::getElements(value, kChildrenKey)) {
        if (auto instance = instantiateFromJson(element)) {
            // The window shows the tree from a display correction right under the root, so one
            // that a file nests deeper, in a Sorvel layer say, moves up there with its layers.
            Layer* parent = &layer;
            while (instance->isOfClass(layer_class::kDisplayCorrection) && parent->getParent())
                parent = parent->getParent();

            Layer& child = parent->appendChild(std::move(instance));
            child.onLoadedUnderParent();
            layerFromJson(child, element);
        }
    }
}

void LayerManager::loadFromSceneSettings(const JsonValue& tree)
{
    const auto guard = lockTree();

    // Ending the preview must not bring back the tree from before it in place of this one.
    discardPendingTree();
    replaceTree(tree);
}

void LayerManager::replaceTree(const JsonValue& tree)
{
    deleteLayer(root.get(), true);

    // The new tree stays out of reach of the observers until it is whole.
    if (auto loaded = instantiateFromJson(tree)) {
        layerFromJson(*loaded, tree);
        root = std::move(loaded);
    }
    finishReload();
}

void LayerManager::finishReload()
{
    ensureDefaultLayers();
    notify(&LayerObserver::layerTreeReloaded);
}

ErrorChain LayerManager::loadFromStream(PStream& stream)
{
    int version = 0;
    CharString text;
    if (auto error = getJSONFromStream(version, kTreeVersion, false, text, stream))
        return error;

    JsonDocument document;
    if (auto error = loadRapidJSONDocFromCharString(document, text))
        return error;

    loadFromSceneSettings(document);
    return {};
}

ErrorChain LayerManager::loadLayersFile(TextRef path, bool preview)
{
    JsonDocument document;
    ErrorChain error = loadRapidJSONDocFromFile(document, path.ptr());

    // JSON of another kind would leave only the default layers.
    const char* const classId = error ? nullptr : json::getText(document, kClassKey);
    if (!error && !(classId && std::string_view(classId) == layer_class::kRoot))
        error = makeError("kelm::LayerManager::loadLayersFile", kNoTreeError,
                          "The file (%s) holds no layer tree", path.ptr());
    if (error) {
        if (preview)
            applyPendingTree(true);
        return error;
    }

    std::string leftOut;
    nameLeftOutLayers(
        document, [this](std::string_view id) { return id == layer_class::kRoot || findClass(id); },
        leftOut);
    if (!leftOut.empty())
        error = makeError("kelm::LayerManager::loadLayersFile", kTreeLoadedInPart,
                          "The file (%s) was loaded without the layers that cannot be read: %s",
                          path.ptr(), leftOut.c_str());

    const auto guard = lockTree();
    if (!preview) {
        loadFromSceneSettings(document);
        return error;
    }

    if (!previewActive) {
        setAsideRoot = std::move(root);
        previewActive = true;
    }
    replaceTree(document);
    return error;
}

void LayerManager::applyPendingTree(bool sendReload)
{
    const auto guard = lockTree();
    if (!previewActive)
        return;

    deleteLayer(root.get(), true);
    root = std::move(setAsideRoot);
    previewActive = false;

    if (root) {
        root->enumLayers([](Layer& layer) {
            layer.onTreeRestored();
            return true;
        });
    }
    if (sendReload)
        finishReload();

    // The observers last heard the profile of the previewed tree.
    if (const auto* displayCorrection = findLayer<LayerDC_Builtin>())
        notify(&LayerObserver::displayProfileChanged, displayCorrection->getProfile());
}

void LayerManager::discardPendingTree()
{
    const auto guard = lockTree();
    setAsideRoot.reset();
    previewActive = false;
}

} // namespace kelm
