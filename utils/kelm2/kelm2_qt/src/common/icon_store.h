// Every icon of the window, by id.
#pragma once

#include "kelm2/core/icon_id.h"

#include <QIcon>
#include <QStringList>

#include <array>

namespace kelm {

struct UIContext;

/// GUI thread only.
class IconStore {
public:
    /// Borrows `context`, which owns the store.
    explicit IconStore(const UIContext& context) : context(context) {}

    /// Loads all icons for the context's scale, unless they are loaded already for that scale and
    /// folder. A file in the folder that `TOVAN_KELM2_ICONSPATH` names replaces the built-in one
    /// of that name.
    void loadIcons();

    /// Empty for an unknown id and before `loadIcons`.
    QIcon getIcon(int id) const;

private:
    const UIContext& context;
    std::array<QIcon, kIconCount> icons;
    int loadedSide = 0;
    QStringList loadedFolders;
};

} // namespace kelm
