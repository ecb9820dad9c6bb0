#include "kelm2/history/history.h"

#include "kelm2/core/core_members.h"
#include "kelm2/core/preferences/user_preferences.h"

#include <limits>

namespace kelm {

History::History(CoreMembers& members) : members(members)
{
    members.userPreferences.history.requestProjectPath();
}

int History::addHistoryImg(const CharString& fileName)
{
    auto item = std::make_shared<const HistoryItem>(HistoryItem{fileName});

    const std::scoped_lock guard(lock);
    const int id = nextId;
    nextId = (nextId + 1) % std::numeric_limits<int>::max();
    itemsById[id] = std::move(item);
    return id;
}

std::shared_ptr<const HistoryItem> History::findItem(int id) const
{
    const std::scoped_lock guard(lock);
    const auto found = itemsById.find(id);
    return found == itemsById.end() ? nullptr : found->second;
}

ErrorChain History::saveCurrentToHistory()
{
    return makeError("kelm::History::saveCurrentToHistory", -1, "History disabled");
}

CharString History::getSceneToOpen() const
{
    const std::scoped_lock guard(lock);
    return sceneToOpen;
}

void History::finalizeLoading() {}

} // namespace kelm
