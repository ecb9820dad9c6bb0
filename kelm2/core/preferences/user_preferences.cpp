/*
 * Gathers the five preference groups and converts them to and from one JSON text. Loading and
 * saving both walk listSections, so the keys cannot drift apart.
 */
#include "kelm2/core/preferences/user_preferences.h"

#include "foundation/json/json.h"
#include "kelm2/core/core_members.h"

#include <array>
#include <type_traits>

namespace kelm {

namespace {

constexpr const char* kVersionKey = "Version";

/// The groups with their keys, in the order of the text; const when `preferences` is.
template <class Preferences>
auto listSections(Preferences& preferences)
{
    // The reference member lets loading change a group even through a const Section, while a const
    // UserPreferences yields const groups.
    struct Section {
        const char* key;
        std::conditional_t<std::is_const_v<Preferences>, const PropertyOwner, PropertyOwner>& group;
    };
    return std::array<Section, 5>{{
        {"RenderRegionProps", preferences.renderRegion},
        {"RenderViewProps", preferences.renderView},
        {"HistoryProps", preferences.history},
        {"LayerManagerProps", preferences.layerManager},
        {"UIPosAndSizes", preferences.uiPosAndSizes},
    }};
}

} // namespace

// The manager base is built before the groups, so they can take *this here.
UserPreferences::UserPreferences(const CoreMembers& members)
    : PropertyOwnerManager(members.localization),
      renderRegion(*this),
      renderView(*this),
      history(*this, members),
      layerManager(*this),
      uiPosAndSizes(*this)
{}

// All checks come before the first group is touched, so a rejected text changes no preference. The
// version must be present, but its value is not compared. A group whose key is missing keeps its
// current values.
ErrorChain UserPreferences::loadPersistentSettings(const CharString& text)
{
    constexpr const char* kWhere = "kelm::UserPreferences::loadPersistentSettings";
    if (text.empty())
        return makeError(kWhere, kJsonError, "Empty JSON data");

    JsonDocument document;
    if (auto error = loadRapidJSONDocFromCharString(document, text))
        return error;
    if (!document.IsObject())
        return makeError(kWhere, kJsonError, "JSON data does not contain an object");
    if (!json::findMember(document, kVersionKey))
        return makeError(kWhere, kJsonError, "JSON data does not contain version");

    for (const auto& [key, group] : listSections(*this)) {
        if (const JsonValue* section = json::findMember(document, key))
            group.fromJSON(*section);
    }
    return {};
}

CharString UserPreferences::savePersistentSettings() const
{
    CharString text;
    save(text).ignore();
    return text;
}

// Asks only uiPosAndSizes; without a change there, `text` stays as it was and the result is no
// error.
ErrorChain UserPreferences::savePersistentSettingsIfChanged(CharString& text) const
{
    return uiPosAndSizes.hasChanged() ? save(text) : ErrorChain();
}

ErrorChain UserPreferences::save(CharString& text) const
{
    JsonDocument document(rapidjson::kObjectType);
    JsonAllocator& allocator = document.GetAllocator();
    json::addMember(document, kVersionKey, "1", allocator);

    // The filter goes to every group but compares property pointers, so it only drops properties
    // of the history.
    const HistoryProperties::HistorySaveFilter filter(history);
    for (const auto& [key, group] : listSections(*this)) {
        // The section draws its memory from the document's allocator and is moved in, as JSON
        // values cannot be copied implicitly.
        JsonValue section;
        group.toJSON(section, allocator, &filter);
        json::addMember(document, key, std::move(section), allocator);
    }
    return saveRapidJSONDocToCharString(text, document);
}

} // namespace kelm
