/*
 * Checks how the image cache shares, queues, drops and repeats loads. The loader is a stand-alone
 * function of the fixture that logs each name, and its gate keeps a load running while more are
 * requested. Entries live as long as a test holds a reference, and finishLoading() brings the
 * results to them.
 */
#include "tests/kelm2/core/view/view_fixture.h"

#include <optional>

namespace kelm::test {
namespace {

class ImageCache : public CoreTest {
public:
    ImageCache()
    {
        // "x" fails before its first pixel, "p" after it; both have made the image's channels.
        cache.emplace(pool, [this](ImageFileData& image, const char* name, TUtils::ThreadManager*) {
            // A held load has not logged its name yet; loads is complete only after
            // finishLoading() or the end of the cache.
            gate.pass();
            loads += name;
            if (*name == 'x' || *name == 'p')
                describeImage(image, {0, 0, 2, 1}, {rgbChannel()});
            image.pixelsStored = *name != 'x';
            return *name == 'x' || *name == 'p' ? makeError("load", -1, "damaged") : ErrorChain();
        });
    }

    Gate gate;
    std::string loads; ///< The names, each of one letter.
    // Last, so that it is destroyed before the gate and the log that its loader uses. Being
    // optional, it can also be destroyed within a test.
    std::optional<ImgCacheManager> cache;
};

TEST_F(ImageCache, SharesOneLoadAndForgetsWhatNobodyHolds)
{
    gate.close();
    ImgCacheRef loading = cache->requestLoad("a");
    gate.awaitArrival();
    ImgCacheRef queued = cache->requestLoad("b");
    const ImgCacheRef kept = cache->requestLoad("c");
    EXPECT_EQ(cache->requestLoad("c"), kept);

    // "a" is already running and cannot be taken back, while "b" still waits and is dropped
    // unloaded. "c" was requested twice and loads once.
    loading = queued = nullptr;
    gate.open();
    // Even with the gate open, the entry has no image until finishLoading() delivers it.
    EXPECT_EQ(kept->getImage(), nullptr);
    finishLoading(*cache);
    EXPECT_NE(kept->getImage(), nullptr);
    EXPECT_EQ(loads, "ac");
}

TEST_F(ImageCache, QueuesNoMoreLoadsThanItsEntriesWhileALoadRuns)
{
    gate.close();
    const ImgCacheRef loading = cache->requestLoad("a");
    gate.awaitArrival();
    // Each reference dies in its own round, yet the hundred requests leave at most one "b" in the
    // queue. With "c" that makes 2.
    for (int round = 0; round < 100; ++round)
        const ImgCacheRef dropped = cache->requestLoad("b");
    const ImgCacheRef kept = cache->requestLoad("c");
    EXPECT_EQ(cache->getBacklog().queued, 2u);

    gate.open();
    finishLoading(*cache);
    EXPECT_EQ(loads, "ac");
}

TEST_F(ImageCache, TriesAFailedLoadAgainOnlyAfterItsEntryHasGone)
{
    ImgCacheRef entry = cache->requestLoad("x");
    finishLoading(*cache);
    EXPECT_TRUE(cache->requestLoad("x")->getError());

    // Released first, because an assignment alone would make the request while the old, failed
    // entry is still held, and get that entry back.
    entry = nullptr;
    entry = cache->requestLoad("x");
    finishLoading(*cache);
    EXPECT_EQ(loads, "xx");
}

TEST_F(ImageCache, AFailedLoadKeepsOnlyThePixelsThatItStored)
{
    const struct {
        const char* name;
        bool hasImage;
    } cases[] = {
        {"a", true},
        {"x", false},
        {"p", true},
    };
    for (const auto& [name, hasImage] : cases) {
        const ImgCacheRef entry = cache->requestLoad(name);
        finishLoading(*cache);
        // Loaded means that the load is over, not that it succeeded.
        EXPECT_TRUE(entry->isLoaded()) << name;
        EXPECT_EQ(entry->getImage() != nullptr, hasImage) << name;
        EXPECT_EQ(entry->getRegionData() != nullptr, hasImage) << name;
    }
}

TEST_F(ImageCache, WaitsForARunningLoadWhenDestroyed)
{
    gate.close();
    const ImgCacheRef entry = cache->requestLoad("a");
    gate.awaitArrival();

    // reset() blocks until the running load is done, so the gate has to be opened from another
    // thread.
    const std::jthread opener([&] { gate.open(); });
    cache.reset();
    EXPECT_EQ(loads, "a");
    // The load ran to its end, but nothing delivered its result to the entry.
    EXPECT_FALSE(entry->isLoaded());
}

} // namespace
} // namespace kelm::test
