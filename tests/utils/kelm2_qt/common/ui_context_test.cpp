/*
 * Checks what the windows of this UI share: the icon set, the lists of recent values, style sheet
 * loading and the hand-over of tasks to the GUI thread. Tests build small objects and read the
 * results back, with files and environment variables in place before the call that reads them. The
 * dispatcher's thread order takes two tests: one starts this same program again under sanitizer
 * options, and the one it selects there works only if it finds the variable set by the first.
 */
#include "utils/kelm2/kelm2_qt/src/common/ui_context.h"

#include "foundation/localization/localization_manager.h"
#include "kelm2/properties/property_owner.h"
#include "kelm2/properties/property_owner_manager.h"
#include "tests/support/run_program.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "utils/kelm2/kelm2_qt/src/common/gui_dispatcher.h"
#include "utils/kelm2/kelm2_qt/src/common/qt_text.h"
#include "utils/kelm2/kelm2_qt/src/common/style_sheet.h"

#include <QCoreApplication>
#include <QWidget>
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/stat.h>

namespace kelm {
namespace {

// Drawn at a fixed 24 pixels, so that icons can be compared pixel by pixel whatever the scale they
// were loaded for.
QImage picture(const UIContext& context, int id)
{
    return context.icons.getIcon(id).pixmap(24).toImage();
}

TEST(IconStore, EveryIdButTheAliasesHasItsOwnPicture)
{
    UIContext context;
    context.icons.loadIcons();

    QImage blank(24, 24, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    // Starting with a null and a transparent image makes an icon that draws nothing count as a
    // repeat, so it cannot pass as a picture of its own.
    QList<QImage> seen = {QImage(), blank};
    // The ids run one past each end: -1 and kIconCount must give a null icon.
    for (int id = -1; id <= kIconCount; ++id) {
        const bool empty = id < 0 || id == kIconEmpty || id == kIconCount;
        EXPECT_EQ(context.icons.getIcon(id).isNull(), empty) << id;

        const bool repeated =
            id == kIconLoadLayers || id == kIconLayerPresets || id == kIconDefaultLayer;
        EXPECT_EQ(seen.contains(picture(context, id)), empty || repeated) << id;
        seen << picture(context, id);
    }
}

TEST(IconStore, AUsersFolderReplacesOnlyWhatItHolds)
{
    UIContext builtIn;
    builtIn.icons.loadIcons();
    const QImage exposure = picture(builtIn, kIconExposure);

    const test::TempFolder folder;
    folder.write("folder.svg",
                 R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1 1">
                       <rect width="1" height="1" fill="#00ff00"/></svg>)");
    const test::ScopedEnv variable("TOVAN_KELM2_ICONSPATH", folder.path());

    UIContext context;
    context.uiScale = 1.5;
    context.icons.loadIcons();
    EXPECT_EQ(picture(context, kIconFolder).pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(picture(context, kIconExposure), exposure);
    EXPECT_EQ(context.icons.getIcon(kIconDeleteLayer).availableSizes(QIcon::Disabled),
              QList{QSize(36, 36)});
}

TEST(IconStore, AWindowMadeAgainKeepsTheIconsOfItsScale)
{
    UIContext context;
    context.icons.loadIcons();
    // Qt gives a newly built icon a new cache key while copies share one, so an equal key shows
    // that the second load did not build the icon again.
    const qint64 first = context.icons.getIcon(kIconExposure).cacheKey();

    context.icons.loadIcons();
    EXPECT_EQ(context.icons.getIcon(kIconExposure).cacheKey(), first);

    context.uiScale = 1.5;
    context.icons.loadIcons();
    EXPECT_NE(context.icons.getIcon(kIconExposure).cacheKey(), first);
    EXPECT_EQ(context.icons.getIcon(kIconDeleteLayer).availableSizes(QIcon::Disabled),
              QList{QSize(36, 36)});
}

TEST(RecentValues, OwnersOfOneTypeShareTheTenNewest)
{
    struct Owner : PropertyOwner {
        Owner(PropertyOwnerManager& manager, const char* type) : PropertyOwner(manager), type(type)
        {}
        const char* getTypeName() const override { return type; }
        CharString getDisplayName() const override { return type; }

        const char* type;
        Property* file = addInt({"file", "File"}, 0);
    };
    const auto localization = newDefaultLocalizationManager();
    PropertyOwnerManager manager(*localization);
    const Owner first(manager, "lut");
    const Owner second(manager, "lut");
    const Owner other(manager, "image");

    RecentValuesRegistry recent;
    // These twelve adds hold eleven values. The k pushes out a, the oldest of ten, and the second
    // c changes nothing: it keeps its place before b and does not move to the front.
    for (const char* value : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "c"})
        recent.addValue(first.file, value);
    recent.addValue(nullptr, "z");

    EXPECT_THAT(recent.getValues(second.file),
                testing::ElementsAre("k", "j", "i", "h", "g", "f", "e", "d", "c", "b"));
    EXPECT_TRUE(recent.getValues(other.file).empty());
}

TEST(StyleSheet, IsReadUpToAZeroByteAndAnEmptyOneIsRefused)
{
    const test::TempFolder folder;
    // The length is given because a plain literal would end at its zero byte: 3 + 1 + 4 = 8.
    folder.write("cut.qss", std::string("*{}\0rest", 8));
    folder.write("empty.qss", "");
    folder.write("zero_first.qss", std::string("\0*{}", 4));

    QWidget widget;
    EXPECT_TRUE(loadStyleSheetFile(toQtPath(folder.path("cut.qss")), widget));
    EXPECT_FALSE(loadStyleSheetFile(toQtPath(folder.path("empty.qss")), widget));
    EXPECT_FALSE(loadStyleSheetFile(toQtPath(folder.path("zero_first.qss")), widget));
    EXPECT_FALSE(loadStyleSheetFile(toQtPath(folder.path("missing.qss")), widget));
    // Opening a pipe for reading normally blocks until a writer comes, and none does here, so a
    // loader that simply opened the path would hang the test.
    ASSERT_EQ(::mkfifo(folder.path("pipe.qss").c_str(), 0600), 0);
    EXPECT_FALSE(loadStyleSheetFile(toQtPath(folder.path("pipe.qss")), widget)) << "not waited on";
    EXPECT_EQ(widget.styleSheet(), "*{}");
}

TEST(GuiDispatcher, QueuesFromOtherThreadsInOrderAndStopsWithItsOwner)
{
    std::string ran;
    auto gui = std::make_unique<GuiDispatcher>();
    std::jthread([&] {
        gui->run([&] { ran += 'b'; });
        // This task destroys the dispatcher that runs it, so c, already queued behind it, must be
        // dropped.
        gui->run([&] { gui.reset(); });
        gui->run([&] { ran += 'c'; });
    }).join();
    // On the dispatcher's own thread the task runs at once, ahead of the queued b. Had it been
    // queued, it would have been lost with c.
    gui->run([&] { ran += 'a'; });

    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ran, "ab");
}

/// Set in the copy of this program that `HandsOverInAnOrderThatThreadSanitizerSees` runs.
constexpr char kHandOverChild[] = "KELM_HAND_OVER_CHILD";

TEST(GuiDispatcher, HandsOverInAnOrderThatThreadSanitizerSees)
{
#if !defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "Built without ThreadSanitizer";
#endif

    // Only the suppressions of our own code: none for Qt's calls of the C library.
    std::ifstream all(KELM_TSAN_SUPPRESSIONS);
    std::ostringstream ours;
    for (std::string line; std::getline(all, line);) {
        if (!line.starts_with("called_from_lib:"))
            ours << line << '\n';
    }
    const test::TempFolder folder;
    const std::string suppressions = folder.write("ours.supp", ours.str());

    // The child inherits this. Without it the child's only test would skip itself, exit with 0 and
    // let this test pass with nothing checked.
    const test::ScopedEnv child(kHandOverChild, "1");
    // With io_sync=0 the sanitizer does not take reads and writes on file descriptors as ordering
    // between threads, so the event loop's wake-up cannot hide a missing one.
    const test::ScopedEnv options("TSAN_OPTIONS",
                                  "exitcode=66 io_sync=0 suppressions=" + suppressions);
    const test::ProgramResult result =
        test::runProgram({std::filesystem::read_symlink("/proc/self/exe").string(),
                          "--gtest_filter=GuiDispatcherHandOver.*"});
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_EQ(result.errors.find("ThreadSanitizer"), std::string::npos) << result.errors;
}

/// Workers hand tasks to dispatchers of their own while the GUI thread queues Qt's own events.
TEST(GuiDispatcherHandOver, TasksFromWorkersBesideQtsOwnEvents)
{
    if (!std::getenv(kHandOverChild))
        GTEST_SKIP() << "Run by HandsOverInAnOrderThatThreadSanitizerSees";

    constexpr int kWorkers = 4;
    constexpr int kTasks = 200;
    std::vector<std::unique_ptr<GuiDispatcher>> dispatchers;
    for (int worker = 0; worker < kWorkers; ++worker)
        dispatchers.push_back(std::make_unique<GuiDispatcher>());

    // A plain int is enough because each increment must happen on this thread; one made on a
    // worker would be reported as a race.
    int ran = 0;
    std::vector<std::jthread> workers;
    for (auto& dispatcher : dispatchers) {
        workers.emplace_back([&ran, &dispatcher] {
            for (int task = 0; task < kTasks; ++task) {
                dispatcher->run([&ran] { ++ran; });
                std::this_thread::yield();
            }
        });
    }

    QObject receiver;
    while (ran < kWorkers * kTasks) {
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
    }
    workers.clear();
    EXPECT_EQ(ran, kWorkers * kTasks);
}

} // namespace
} // namespace kelm
