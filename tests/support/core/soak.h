// A host and a user who do seeded random things to one core, all at once.
#pragma once

#include "tests/support/core/history_folder.h"
#include "tests/support/test_image.h"

#include <functional>
#include <memory>
#include <random>
#include <thread>

namespace kelm {
class Layer;
class Property;
} // namespace kelm

namespace kelm::test {

/// `KELM_SOAK_SECONDS` gives the length, 3 by default, and `KELM_SOAK_SEED` the choices. The
/// sanitizers judge what happens on the way; a deadlock shows as a run that does not end.
class Soak {
public:
    Soak(TestCore& host, const TempFolder& folder);

    /// Returns to the start and counts the heap and the open files ten times on the way, and fails
    /// the running test when either has grown for good. `windowStep` follows every step, and
    /// `windowRest` comes before each count.
    void run(const std::function<void()>& windowStep, const std::function<void()>& windowRest);

    /// From 0 to `count` - 1.
    int pick(int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); }

private:
    void step();
    void returnToStart();

    void beginRender();
    void endRender(bool abort);
    void deliverBuckets(const std::stop_token& stop, int firstRow);

    void changeTree();
    void editLayer();
    void editProperty(Property& property);
    void saveOrLoadLayers();
    void useHistory();
    void browse();

    /// Under the tree's lock.
    Layer* pickLayer();

    TestCore& host;
    const TempFolder& folder;
    HistoryDriver historyDriver;
    std::mt19937 random;

    std::unique_ptr<TestChannels> channels;
    Size size;
    bool writesFile = false;
    std::vector<std::jthread> renderThreads;
    std::jthread loadingThread;
};

} // namespace kelm::test
