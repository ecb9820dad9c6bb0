/*
 * Drives a core with random work for a set time and checks that it ends with no more memory or
 * open files than it should. Each step changes layers, history, view or files, or starts or ends a
 * render whose buckets come from threads of its own. At intervals `returnToStart` undoes all of it
 * and waits for the workers, because counts can be compared only in the same idle state. The
 * window's share comes in as two callbacks, one after each step and one before each count.
 */
#include "tests/support/core/soak.h"

#include "foundation/environment.h"
#include "kelm2/core/analysis/image_analysis_manager.h"
#include "kelm2/core/cache/img_cache_manager.h"
#include "kelm2/core/display/image_cache_update_proc.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/core/view/shown_image.h"
#include "kelm2/history/history_load_proc.h"
#include "kelm2/layers/effects/post_effects_manager.h"
#include "kelm2/layers/layer_manager.h"
#include "tests/support/error_assertions.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <iostream>

#ifdef KELM_SANITIZED
// NOLINTBEGIN: the sanitizers' own names, for which GCC has no header.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
extern "C" void __sanitizer_print_memory_profile(std::size_t topPercent, std::size_t mostStacks);
// NOLINTEND
#endif

namespace kelm::test {
namespace {

constexpr int kDefaultSeconds = 3;
// Run before the first count, so that what is set up once and kept is already part of the
// baseline.
constexpr int kWarmUpSteps = 200;
// Also the stride between the bucket rows of one thread, so that the threads share out the image
// without overlap.
constexpr int kRenderThreadCount = 2;
constexpr int kBucketSide = 32;
// Above this `changeTree` does nothing but delete, which keeps the tree, and the time for a step,
// bounded.
constexpr int kMostLayers = 20;
constexpr int kMostHistoryItems = 6;

/// The soak returns to its start and counts this many times.
constexpr int kCounts = 10;

/// Room for the caches of fonts, styles and colour transforms, which fill as they are used.
constexpr std::size_t kCacheBytes = std::size_t{32} << 20;

/// What they may still add in the second half of a run of at least `kSettlingTime`.
constexpr std::size_t kSettledGrowth = std::size_t{2} << 20;
constexpr std::chrono::seconds kSettlingTime{60};

struct Count {
    int steps;
    std::size_t heapBytes;
    std::ptrdiff_t openFiles;
};

// Bytes in use, not the size of the process, which also holds memory that was freed but not
// returned to the system.
std::size_t countHeapBytes()
{
#ifdef KELM_SANITIZED
    return __sanitizer_get_current_allocated_bytes();
#else
    // Large blocks are mapped on their own and are missing from `uordblks`, so they are added from
    // `hblkhd`.
    return mallinfo2().uordblks + mallinfo2().hblkhd;
#endif
}

std::ptrdiff_t countOpenFiles()
{
    // Listing the folder opens a descriptor that is counted too. Each count includes it, so
    // comparisons are not affected.
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
}

/// The background threads of a core, which wake one another: a finished load redraws the view, and
/// a change of the shown image starts an analysis.
struct Workers {
    explicit Workers(CoreMembers& members)
        : members(members),
          threads{{
              {"display", members.renderView.getUpdateProc()},
              {"post effects", members.postEffects.getUpdateProc()},
              {"history", members.history.getLoadProc()},
          }}
    {}

    // Looks at the workers one after another, so the answer holds only if nobody gives them new
    // work meanwhile.
    bool areIdle() const
    {
        return members.imgCache.isIdle() && !members.imgCache.hasPendingLoads() &&
               !members.history.getLoadProc().hasOutstandingReads() &&
               members.imageAnalysis.isIdle() &&
               std::ranges::all_of(threads,
                                   [](const auto& named) { return named.second.isIdle(); });
    }

    // A worker that was waited for early may be woken again by one that finishes later. One pass
    // is therefore not enough, and the caller repeats it until `areIdle` agrees.
    void waitUntilIdle() const
    {
        members.imgCache.waitUntilIdle();
        members.imageAnalysis.waitUntilIdle();
        for (const auto& [name, thread] : threads)
            thread.waitUntilIdle();
    }

    /// What each still owes or keeps, on one line.
    void printBacklogs(std::ostream& out) const
    {
        const auto print = [&](std::string_view name, const WorkerBacklog& backlog) {
            out << "  " << name << ": " << backlog.queued << " queued, " << backlog.unclaimed
                << " unclaimed, " << backlog.heldBytes << " bytes held;";
        };
        print("image cache", members.imgCache.getBacklog());
        for (const auto& [name, thread] : threads)
            print(name, thread.getBacklog());
        out << "  analysis: " << (members.imageAnalysis.isIdle() ? "idle" : "busy")
            << ";  history items: " << members.history.getItems().count() << '\n';
    }

    CoreMembers& members;
    // References into the core, which has to outlive this object.
    const std::array<std::pair<std::string_view, const KELMCImageUpdateProcBase&>, 3> threads;
};

std::string makeFolder(const TempFolder& parent, std::string_view name)
{
    const std::string path = parent.path(name);
    std::filesystem::create_directory(path);
    return path;
}

std::vector<Layer*> listLayers(const LayerManager& manager)
{
    std::vector<Layer*> layers;
    // Returning true keeps the walk going to the last layer. The pointers are borrowed and hold
    // only while the tree stays as it is.
    manager.getRoot()->enumLayers([&](Layer& layer) {
        layers.push_back(&layer);
        return true;
    });
    return layers;
}

} // namespace

// The history's folder has to exist before the driver points the history at it. The seed repeats
// the sequence of random numbers but not the timing of the threads.
Soak::Soak(TestCore& host, const TempFolder& folder)
    : host(host),
      folder(folder),
      historyDriver(host, makeFolder(folder, "history")),
      random(static_cast<unsigned>(TUtils::readEnvInteger("KELM_SOAK_SEED")))
{
    LayerManager& manager = host.members.layerManager;
    manager.ensureDefaultLayers();
    // `start.kelml` is what `returnToStart` goes back to. `saved.kelml` is written here as well,
    // because a step may load it before any step has saved it.
    EXPECT_OK(manager.saveLayersFile(folder.path("start.kelml")));
    EXPECT_OK(manager.saveLayersFile(folder.path("saved.kelml")));
}

// Warms up, counts once as a baseline, then alternates stretches of steps with counts. A test
// failure ends the stepping early, and the comparisons then use the counts made so far.
void Soak::run(const std::function<void()>& windowStep, const std::function<void()>& windowRest)
{
    using Clock = std::chrono::steady_clock;

    int steps = 0;
    // `steps` runs on through all stretches. The return to the start and the window's rest follow
    // even after a failure, so the count after them still sees an idle core.
    const auto stepWhile = [&](const auto& condition) {
        for (; condition() && !testing::Test::HasFailure(); ++steps) {
            step();
            windowStep();
        }
        returnToStart();
        windowRest();
    };

    stepWhile([&] { return steps < kWarmUpSteps; });
    // The clock starts after the warm-up, which is therefore not part of the set time.
    const Clock::time_point start = Clock::now();
    std::vector<Count> counts;
    const auto count = [&] {
        counts.push_back({steps, countHeapBytes(), countOpenFiles()});
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start);
        std::cout << seconds.count() << " s, " << steps << " steps: heap "
                  << counts.back().heapBytes << " bytes, " << counts.back().openFiles
                  << " open files\n";
        // Shows beside each count whether a worker still holds something, which helps to tell a
        // backlog from a leak.
        Workers(host.members).printBacklogs(std::cout);
        std::cout.flush();
#ifdef __SANITIZE_ADDRESS__
        if (TUtils::readEnvInteger("KELM_SOAK_PROFILE")) {
            std::cerr << "PROFILE " << counts.size() - 1 << std::endl;
            __sanitizer_print_memory_profile(100, 100000);
            std::cerr << "ENDPROFILE " << counts.size() - 1 << std::endl;
        }
#endif
    };
    count();

    const int setting = TUtils::readEnvInteger("KELM_SOAK_SECONDS");
    const std::chrono::seconds length(setting > 0 ? setting : kDefaultSeconds);
    for (int part = 1; part <= kCounts && !testing::Test::HasFailure(); ++part) {
        // Deadlines are measured from `start`, so slow counts do not add up to a longer run. The
        // division is in whole seconds: a run of 60 has deadlines at 6, 12 and so on to 60, and
        // one of 3 has them at 0, 0, 0, 1, 1, 1, 2, 2, 2 and 3.
        stepWhile([&] { return Clock::now() < start + length * part / kCounts; });
        count();
    }

    // Caches fill at first and then stay, so what still grows in the second half is kept for good.
    // A short run may not yet have met the largest view, for which the display keeps its buffers.
    const Count& first = counts.front();
    // A full run has 11 counts, the baseline and ten more, so this is number 5, taken at half the
    // time.
    const Count& middle = counts[counts.size() / 2];
    const Count& last = counts.back();
    EXPECT_LE(last.heapBytes, first.heapBytes + kCacheBytes);
    if (length >= kSettlingTime) {
        EXPECT_LE(last.heapBytes, middle.heapBytes + kSettledGrowth);
    }
    // Open files get no margin: no cache is expected to hold one, and a single descriptor more
    // than at the baseline fails.
    for (const Count& count : counts)
        EXPECT_LE(count.openFiles, first.openFiles) << "after " << count.steps << " steps";
}

void Soak::step()
{
    // An entry that stands twice is twice as likely: of eight, two each change the tree, edit a
    // layer and browse, and one each uses the history and the layer files.
    static constexpr void (Soak::*kActivities[])() = {
        &Soak::changeTree, &Soak::changeTree, &Soak::editLayer, &Soak::editLayer,
        &Soak::useHistory, &Soak::browse,     &Soak::browse,    &Soak::saveOrLoadLayers,
    };

    // Nine steps in ten are an activity. The tenth starts a render or ends the running one, so a
    // render usually lasts through several other steps.
    if (pick(10) > 0)
        (this->*kActivities[pick(std::ssize(kActivities))])();
    else if (renderThreads.empty())
        beginRender();
    else
        endRender(pick(2) == 0);

    // Without a window's timers nobody else collects finished loads. The listener is emptied as
    // well, since its list of commands would otherwise grow with the steps and be counted as heap.
    host.members.imgCache.finalizeLoading();
    host.members.history.finalizeLoading();
    host.listener.take();
}

void Soak::returnToStart()
{
    // Assigning an empty `std::jthread` joins the old one. A load still running could otherwise
    // replace the layers after the start file has been read below.
    loadingThread = {};
    if (!renderThreads.empty())
        endRender(true);

    // An item that was only taken off the list keeps its file, and a new listing of the folder, as
    // a change of the display profile makes, brings it back with its thumbnail: every file goes.
    History& history = host.members.history;
    // Loads are collected before the folder is scanned, so that the scan does not meet
    // half-finished ones.
    historyDriver.finishLoading();
    history.scanHistoryFolder();
    // The ids are gathered first and removed in one call, so the list is not changed while it is
    // walked.
    Table<int> ids;
    for (const HistoryItemRef& item : history.getItems())
        ids.append(item->id);
    EXPECT_OK(history.removeHistoryImgs(ids, true, false));

    EXPECT_OK(host.members.layerManager.loadLayersFile(folder.path("start.kelml"), false));
    // A small image takes the place of the last render, whose size and channels were random and
    // would make the counts differ.
    host.render(16, 16, TUtils::Color{1, 1, 1});

    // Until a round of waiting finds every worker idle, so that no count includes work in flight.
    const Workers workers(host.members);
    do {
        historyDriver.finishLoading();
        workers.waitUntilIdle();
    } while (!workers.areIdle());
}

// Called only while no render thread exists, so `channels`, `size` and `writesFile` can be changed
// without a lock. Once the threads run, they only read them.
void Soak::beginRender()
{
    // Every other render keeps the size and the channels, and with them the image.
    if (!channels || pick(2) == 0) {
        std::vector<ChannelSpec> specs = channelsOfEveryType();
        // Keeps at least one channel and at most all types. The loop below adds up to two of the
        // same type.
        specs.resize(1 + pick(static_cast<int>(specs.size())));
        for (int extra = pick(3); extra > 0; --extra)
            specs.push_back({"Element " + std::to_string(extra)});

        channels = std::make_unique<TestChannels>(specs);
        size = {1 + pick(320), 1 + pick(200)};
    }

    ImageSetup setup = host.makeSetup(size.width, size.height);
    setup.channelList = &channels->list;
    setup.interactive = pick(4) == 0;
    // A quarter of the renders are interactive and write no file. A third of the rest do, which
    // makes a quarter of all.
    writesFile = !setup.interactive && pick(3) == 0;

    // Stays empty for a render without a file. The calls below are made in both cases.
    ResumeSettings output;
    if (writesFile) {
        const bool exr = pick(2) == 0;
        setup.flags |= ImageSetup::kWriteOutputFile;
        setup.outputFile.width = size.width;
        setup.outputFile.height = size.height;
        setup.outputFile.kind = exr ? OutputFileKind::OpenExr : OutputFileKind::RawImage;
        // One name for each kind, so later renders overwrite the file and the folder does not
        // grow.
        output.outputPattern = folder.path(exr ? "render.exr" : "render.tnimg");
    }

    // The image and its output have to be set up before the first thread delivers a bucket.
    host.core.setupImage(setup);
    EXPECT_OK(host.core.resumeImageFile(output));
    EXPECT_OK(host.core.beginOutputFile());
    for (int row = 0; row < kRenderThreadCount; ++row)
        renderThreads.emplace_back(
            [this, row](const std::stop_token& stop) { deliverBuckets(stop, row); });
}

// Joins the threads in either case. An aborted one leaves at its next bucket, the others deliver
// all that are left.
void Soak::endRender(bool abort)
{
    for (std::jthread& thread : renderThreads) {
        if (abort)
            thread.request_stop();
        thread.join();
    }
    // An empty list is how `step` knows that no render is running.
    renderThreads.clear();

    // Saved only when all buckets are in, which the joins above ensure. The core is told whether
    // the render was completed before it is told that it has finished.
    if (writesFile && !abort) {
        EXPECT_OK(host.core.saveOutputFile());
    }
    host.core.setRenderCompleted(!abort);
    host.core.renderFinished();
}

void Soak::deliverBuckets(const std::stop_token& stop, int firstRow)
{
    // With two threads and buckets of 32, thread 0 takes the rows at 0, 64, 128 and thread 1 those
    // at 32, 96, 160. An image at most 32 high leaves thread 1 nothing to do.
    for (int y = firstRow * kBucketSide; y < size.height; y += kRenderThreadCount * kBucketSide) {
        for (int x = 0; x < size.width; x += kBucketSide) {
            // Cuts the buckets at the right and lower edges: with a height of 200 the row at 192
            // is 8 high.
            const Rect rect = intersect(Rect{0, 0, size.width, size.height},
                                        {x, y, x + kBucketSide, y + kBucketSide});
            host.core.regionStarted({rect}, "node");
            // Checked after the bucket was announced, so an abort leaves one that was started and
            // never finished, which the core has to cope with.
            if (stop.stop_requested())
                return;

            const auto bucket = makeImage({rect.x0, rect.y0, rect.x1, rect.y1}, channels->list);
            paintPattern(*bucket);
            EXPECT_OK(host.core.putRegion(*bucket));
            host.core.updateRect({rect});
            host.core.regionFinished({rect});
            // Stretches the render, so that other steps fall into the middle of it.
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }
}

// Callers hold the tree's lock, without which the pointer could go stale at once. The tree must
// have a layer, as the start file and the check on the root in `changeTree` provide.
Layer* Soak::pickLayer()
{
    const std::vector<Layer*> layers = listLayers(host.members.layerManager);
    return layers[pick(static_cast<int>(layers.size()))];
}

/// Many of these choices are refused, which is as much a part of the exercise.
void Soak::changeTree()
{
    LayerManager& manager = host.members.layerManager;
    // Held to the end, because `loadingThread` may be replacing the layers at the same time and
    // `layer` is a bare pointer into them.
    const auto tree = manager.lockTree();
    Layer* const layer = pickLayer();

    const int choice = pick(5);
    // One choice in five deletes, and in a tree of more than 20 layers all of them do. The root is
    // left alone, so the step may do nothing.
    if (choice == 0 || std::ssize(listLayers(manager)) > kMostLayers) {
        if (layer != manager.getRoot())
            manager.deleteLayer(layer, false);
    } else if (choice == 1) {
        // May be the same layer or one below it. A move that cannot be made returns an error,
        // which is dropped on purpose.
        Layer* const target = pickLayer();
        manager.moveLayer(layer, target, static_cast<DropPosition>(pick(3))).ignore();
    } else {
        Table<Layer*> selection;
        selection.append(layer);
        // What can be created depends on the selection, so the list is asked for anew each time.
        const Table<CreatableClass> classes = manager.getCreatableClasses(selection);
        const CreatableClass& chosen = classes[pick(classes.count())];

        ErrorChain refusal;
        if (chosen.enabled)
            manager.createLayer(chosen.entry->classId, selection, refusal);
    }
}

void Soak::editLayer()
{
    const auto tree = host.members.layerManager.lockTree();
    const Layer& layer = *pickLayer();
    // A layer without properties is passed over, since there would be nothing to pick from.
    if (layer.getPropertyCount() > 0)
        editProperty(*layer.getProperty(pick(layer.getPropertyCount())));
}

void Soak::editProperty(Property& property)
{
    // From 0 to 1 in steps of a hundredth, with both ends included, so that limits are tried too.
    const float share = static_cast<float>(pick(101)) / 100;

    if (auto* const flag = property.as<PropertyBool>()) {
        flag->setValue(!flag->getValue());
    } else if (auto* const number = property.as<PropertyFloat>()) {
        const auto [low, high] = number->getSliderRange();
        // Goes from one end of the slider to the other: for a range of 0 to 2, a share of 0.25
        // gives 0.5.
        number->setValue(low * (1 - share) + high * share);
    } else if (auto* const color = property.as<PropertyColor>()) {
        color->setValue({share, 1 - share, 0.5f});
    } else if (auto* const choice = property.as<PropertyInt>()) {
        // Only integers with a list of named values are changed, and only to one of those. Others
        // stay as they are.
        if (const auto items = choice->getEnumItems(); !items.empty())
            choice->setValue(items[pick(static_cast<int>(items.size()))].value);
    } else if (auto* const text = property.as<PropertyString>()) {
        // The cast holds because `editLayer` passes in nothing but properties of layers.
        const auto* const layer = static_cast<const Layer*>(property.getOwner());
        const HistoryItemRef item = historyDriver.getNewest();
        // Gives a file name to external layers alone, and then one of a saved image, so that the
        // layer has something real to load. Other text is not touched.
        if (item && text->getKind() == SK_OPEN_FILE && layer->isOfClass(layer_class::kExternal))
            text->setValue(item->fileName);
    }
}

void Soak::saveOrLoadLayers()
{
    const auto load = [this] {
        EXPECT_OK(host.members.layerManager.loadLayersFile(folder.path("saved.kelml"), false));
    };

    const int choice = pick(4);
    if (choice == 0) {
        load();
    } else if (choice == 1) {
        // Loads on another thread while the steps go on. The assignment first joins the load
        // before it, so at most one runs in the background.
        loadingThread = std::jthread(load);
    } else {
        EXPECT_OK(host.members.layerManager.saveLayersFile(folder.path("saved.kelml")));
    }
}

void Soak::useHistory()
{
    History& history = host.members.history;
    const Table<HistoryItemRef> items = history.getItems();
    const int choice = pick(7);
    // An empty history is always saved to, as the other choices need an item. Otherwise two
    // choices in seven save, as long as there are fewer than six items.
    if (items.empty() || (choice < 2 && items.count() < kMostHistoryItems)) {
        // A view that shows nothing, or a file still loading, has nothing to save.
        const bool shows = static_cast<bool>(ShownImage(host.members.renderView));
        // The save is tried in any case, but an error counts as a failure only if an image was
        // shown just before.
        if (ErrorChain error = history.saveCurrentToHistory(); shows) {
            EXPECT_OK(error);
        }
        return;
    }

    const int id = items[pick(items.count())]->id;
    // Choice 2 removes, and so do 0 and 1 once there are six items, which is what keeps the list
    // from growing further. The file stays on disk here, until `returnToStart` removes it.
    if (choice <= 2) {
        EXPECT_OK(history.removeHistoryImg(id, false, false));
    } else if (choice == 3) {
        history.loadIntoFrameBuffer(id);
    } else if (choice == 4) {
        // The result is ignored: a refused load is no failure here.
        history.loadLayers(id).ignore();
    } else {
        // Compare slots are numbered from 1, hence the shift.
        history.setCompareSlot(1 + pick(kCompareSlotCount), id, false, true);
        history.setCompareMode(static_cast<CompareMode>(pick(4)));
    }
}

void Soak::browse()
{
    RenderView& view = host.members.renderView;
    const int choice = pick(4);
    if (choice == 0) {
        // The two factors undo each other, so the zoom wanders about its start and does not drift
        // one way.
        view.zoomAt({pick(300), pick(200)}, pick(2) == 0 ? 0.5 : 2.0);
    } else if (choice == 1) {
        view.fitToView();
    } else if (choice == 2) {
        view.setPixelInfoPosition({static_cast<float>(pick(100)) / 100, 0.5f});
    } else if (Table<ChannelListItem> items; view.getChannelList(items), !items.empty()) {
        // The list is filled by the call in the condition. With no channel to show, the step does
        // nothing.
        view.setShownChannel(items[pick(items.count())].value);
    }
}

} // namespace kelm::test
