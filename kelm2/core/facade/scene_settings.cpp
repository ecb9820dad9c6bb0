/*
 * Turns the state of the layers, the region generator, the render view and the actions into one
 * JSON object, and back. Writing builds the whole document in memory and frames it into the stream
 * last. Reading parses and checks the document before it touches a manager, which is why an error
 * leaves them as they were. Both directions take their keys from the same constants and the same
 * section table.
 */
#include "kelm2/core/facade/scene_settings.h"

#include "foundation/json/json.h"
#include "foundation/streams/stream.h"
#include "kelm2/core/actions/action_properties.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/view/regions_gen_manager.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/layers/layer_manager.h"

#include <array>

namespace kelm {

namespace {

constexpr int kVersion = 1;
constexpr char kVersionKey[] = "Version";
constexpr char kLayersKey[] = "层级";

struct Section {
    const char* key;
    PropertyOwner& owner;
};

/// They follow the layers, in this order.
std::array<Section, 3> propertySections(const CoreMembers& members)
{
    // The keys are part of the stored format: a changed one makes the section of an older scene go
    // unfound and be skipped.
    return {{{"RegionGen", members.regionsGen},
             {"RenderView", members.renderView},
             {"Actions", members.actions}}};
}

ErrorChain readDocument(PStream& stream, JsonDocument& document)
{
    constexpr const char* where = "kelm::TovanKELM2CoreImpl::loadSceneSettings";

    int version = 0;
    CharString text;
    if (auto error = getJSONFromStream(version, kVersion, false, text, stream))
        return error;
    if (auto error = loadRapidJSONDocFromCharString(document, text))
        return error;

    if (!document.IsObject())
        return makeError(where, kJsonError,
                         "KELM2 Scene settings JSON data does not contain an object");
    if (!json::findMember(document, kVersionKey))
        return makeError(where, kJsonError,
                         "KELM2 Scene settings JSON data does not contain version");
    return {};
}

} // namespace

ErrorChain writeSceneSettings(const CoreMembers& members, PStream& stream)
{
    // The values below take their memory from this document's allocator, so they must not outlive
    // it.
    JsonDocument document(rapidjson::kObjectType);
    JsonAllocator& allocator = document.GetAllocator();
    json::addMember(document, kVersionKey, kVersion, allocator);

    JsonValue layers;
    members.layerManager.writeSceneSettings(layers, allocator);
    json::addMember(document, kLayersKey, std::move(layers), allocator);

    for (const auto& [key, owner] : propertySections(members)) {
        JsonValue properties;
        owner.toJSON(properties, allocator);
        json::addMember(document, key, std::move(properties), allocator);
    }

    CharString text;
    if (auto error = saveRapidJSONDocToCharString(text, document))
        return error;
    return writeJSONToStream(kVersion, text, stream);
}

ErrorChain readSceneSettings(CoreMembers& members, PStream& stream)
{
    // A stream at its end counts as success and leaves the managers with the state they have.
    if (stream.IsEOF())
        return {};

    JsonDocument document;
    if (auto error = readDocument(stream, document))
        return error;

    // A section that is missing keeps the current state of its manager.
    if (const JsonValue* layers = json::findMember(document, kLayersKey))
        members.layerManager.loadFromSceneSettings(*layers);
    for (const auto& [key, owner] : propertySections(members)) {
        if (const JsonValue* properties = json::findMember(document, key))
            owner.fromJSON(*properties);
    }
    return {};
}

} // namespace kelm
