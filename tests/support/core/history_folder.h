// A core's history in a temporary folder, with a trash of its own.
#pragma once

#include "kelm2/core/preferences/history_properties.h"
#include "kelm2/history/history.h"
#include "tests/support/core/test_core.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

#include <array>

namespace kelm::test {

/// A base that comes before the core, whose threads read the environment.
struct HistoryFolders {
    TempFolder folder;
    TempFolder dataHome;
    ScopedEnv trashLocation{"XDG_DATA_HOME", dataHome.path()};
};

/// Does by hand what the window's timers do.
class HistoryDriver {
public:
    using Bytes = std::array<int, 3>;

    /// Turns the history on, and waits for the files that `path` already holds.
    HistoryDriver(TestCore& host, const std::string& path);

    /// Returns once every thumbnail and every image that was asked for has been handed over.
    void finishLoading();

    /// Saves the shown image and waits for its thumbnail.
    HistoryItemRef save();

    /// The same for a new render of one colour.
    HistoryItemRef saveRender(const TUtils::Color& color, int width = 32, int height = 18);

    /// Null for an empty history.
    HistoryItemRef getNewest() const;

    /// The first pixel of the newest thumbnail.
    Bytes getThumbnailColor() const;

    History& history;
    HistoryProperties& props;

private:
    TestCore& driven;
};

} // namespace kelm::test
