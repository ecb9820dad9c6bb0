/*
 * Turns a parsed JSON document into a `MenuConfig`. The sections are checked first; then the
 * groups are read, and after them the menus and the toolbar, whose ids may name those groups. The
 * result grows in a local value and is moved to the caller as the last step, so that no early
 * return can leave it half filled.
 */
#include "utils/kelm2/kelm2_qt/src/shell/controls/menu_config.h"

#include "foundation/json/json.h"

#include <optional>

namespace kelm {

namespace {

using IdFilter = std::function<bool(const std::string& id)>;

constexpr const char* kWhere = "kelm::QtRenderViewMainControl::loadUIDoc";

constexpr const char* kGroupsKey = "action_groups";
constexpr const char* kMenusKey = "main_menu";
constexpr const char* kToolbarKey = "toolbar_contents";
constexpr const char* kMenusComplaint = "Invalid main menu section";

constexpr struct {
    const char* key;
    const char* complaint;
} kSections[] = {
    {kGroupsKey, "Invalid action groups section"},
    {kMenusKey, kMenusComplaint},
    {kToolbarKey, "Invalid toolbars section"},
};

/// A section is either absent, or an array with something in it.
ErrorChain checkSections(const JsonValue& document)
{
    if (!document.IsObject())
        return makeError(kWhere, kMenuConfigError, "Invalid JSON file");

    for (const auto& [key, complaint] : kSections) {
        // An absent key passes, so the document {} is valid and gives no groups, menus or toolbar,
        // while an empty "main_menu" array ends here.
        if (json::findMember(document, key) && json::getElements(document, key).empty())
            return makeError(kWhere, kMenuConfigError, "%s", complaint);
    }
    return {};
}

MenuConfig::Ids readIds(std::span<const JsonValue> elements, const IdFilter& isKnown)
{
    MenuConfig::Ids ids;
    for (const JsonValue& element : elements) {
        // The null test has to come first, as `isKnown` takes a std::string. Order and repeated
        // ids are kept.
        if (const char* const id = json::toText(element); id && isKnown(id))
            ids.emplace_back(id);
    }
    return ids;
}

std::optional<MenuConfig::Menu> readMenu(const JsonValue& element, const IdFilter& isKnown)
{
    const char* const name = json::getText(element, "name");
    const std::span<const JsonValue> actions = json::getElements(element, "actions");
    // This looks at the array before filtering: a menu whose ids are all unknown is still
    // returned, with an empty list.
    if (!name || actions.empty())
        return std::nullopt;
    return MenuConfig::Menu{name, readIds(actions, isKnown)};
}

} // namespace

ErrorChain readMenuConfig(const JsonValue& document, const IdFilter& isAction, MenuConfig& config)
{
    if (auto error = checkSections(document))
        return error;

    MenuConfig read;
    for (const JsonValue& element : json::getElements(document, kGroupsKey)) {
        const char* const id = json::getText(element, "action_id");
        // Of two groups with the same id, the first wins. Members are filtered by `isAction`
        // alone, so groups cannot nest and a walk through them ends after one level.
        if (auto group = readMenu(element, isAction); id && group)
            read.groups.try_emplace(id, std::move(*group));
    }

    // Refers to `read.groups`, which is complete by now; a menu can therefore name any group,
    // wherever it stands in its section.
    const IdFilter isActionOrGroup = [&](const std::string& id) {
        return isAction(id) || read.groups.contains(id);
    };
    for (const JsonValue& element : json::getElements(document, kMenusKey)) {
        if (auto menu = readMenu(element, isActionOrGroup))
            read.menus.push_back(std::move(*menu));
    }

    // Menus that are all malformed would leave the bar as bare as an empty section, unsaid.
    if (json::findMember(document, kMenusKey) && read.menus.empty())
        return makeError(kWhere, kMenuConfigError, "%s", kMenusComplaint);
    read.toolbarIds = readIds(json::getElements(document, kToolbarKey), isActionOrGroup);

    config = std::move(read);
    return {};
}

} // namespace kelm
