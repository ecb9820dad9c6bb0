// Which actions the menu bar and the toolbar hold, as a JSON document describes it.
#pragma once

#include "foundation/json/json_fwd.h"
#include "foundation/vocabulary.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kelm {

/// "resources/menuconfig.json" documents the format.
struct MenuConfig {
    /// Of actions and groups. Where both have the same id, it means the action.
    using Ids = std::vector<std::string>;

    struct Menu {
        std::string name;
        Ids ids;
    };

    std::map<std::string, Menu> groups; ///< By id. They hold only actions.
    std::vector<Menu> menus;
    Ids toolbarIds;
};

/// The code of every error in loading a configuration.
constexpr int kMenuConfigError = 1;

/// Skips malformed elements and unknown ids. A malformed section is an error, which leaves
/// `config` as it was.
ErrorChain readMenuConfig(const JsonValue& document,
                          const std::function<bool(const std::string& id)>& isAction,
                          MenuConfig& config);

} // namespace kelm
