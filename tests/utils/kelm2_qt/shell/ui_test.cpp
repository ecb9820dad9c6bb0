/*
 * Follows a UI through its life: created, shown, hidden, closed and destroyed, from the GUI
 * thread, from workers and from within its own callbacks. `WindowTest` supplies one UI for the
 * simple cases, while `HostOfItsOwn` holds one that a test may delete at an awkward moment. The
 * GUI thread has to keep handling events while another thread waits on it, which is why
 * `waitUntil` and `runOnHostThread` stand where a plain wait would block. Visibility, listener
 * counts and guarded pointers then tell when a window went, and on which thread.
 */
#include "kelm2/core/view/render_view.h"
#include "tests/support/qt/test_window.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "utils/kelm2/kelm2_qt/src/shell/qt_main.h"

#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>

#include <atomic>
#include <future>
#include <set>

namespace kelm::test {
namespace {

using UI = WindowTest;

TEST_F(UI, HasAWindowOnlyBetweenCreateAndDestroy)
{
    EXPECT_EQ(getControl().getInterfaceID(), 2019071501u);
    EXPECT_STREQ(getControl().getInterfaceName(), "EXT_TOVAN_KELM_UI_ACCESS");
    EXPECT_EQ(getControl().getPlugin(), ui.get());
    // An id that the UI doesn't know gives null rather than some other interface.
    EXPECT_EQ(ui->getInterface(1), nullptr);

    // Each round begins without a window, so show, hide and destroy first have to cope with there
    // being none. The second round shows that a destroyed UI can be created again.
    for (int round = 0; round < 2; ++round) {
        ui->showUI();
        ui->hideUI();
        EXPECT_EQ(ui->destroyUI(), 0);
        EXPECT_FALSE(ui->isCreated());
        EXPECT_EQ(getControl().getMainWindow(), nullptr);
        EXPECT_EQ(getControl().getNativeWindowHandle(), 0u);

        ASSERT_EQ(ui->createUI(nullptr, nullptr), 0);
        EXPECT_TRUE(ui->isCreated());
        EXPECT_FALSE(getWindow().isVisible());
        EXPECT_NE(getControl().getNativeWindowHandle(), 0u);

        const QWidget* const first = &getWindow();
        // A second create answers 0 as well, but keeps the window that is there.
        EXPECT_EQ(ui->createUI(nullptr, "again"), 0);
        EXPECT_EQ(&getWindow(), first);
        ui->destroyUI();
    }
}

TEST_F(UI, BuildsOnTheGuiThreadForOneOfTwoCallers)
{
    std::atomic<int> answers = 0;
    // Counts the answer before it returns, so that the GUI thread can wait for the first answer
    // without touching the futures.
    const auto create = [&] {
        const int answer = ui->createUI(nullptr, "T");
        answers.fetch_add(1);
        answers.notify_all();
        return std::pair(answer, ui->isCreated());
    };
    auto first = std::async(std::launch::async, create);
    auto second = std::async(std::launch::async, create);

    // No event has been handled yet, so only a refusal can have come back.
    answers.wait(0);
    // From here on events are handled, which the accepted caller needs: its window is built on
    // this thread.
    ASSERT_TRUE(waitUntil([&] { return answers == 2; }));

    // A set sorts the pairs by answer, so the last one holds the highest. If both callers had been
    // accepted it would hold {0, true} alone, and the check for 1 would fail.
    const std::set results{first.get(), second.get()};
    EXPECT_TRUE(results.contains({0, true}));
    EXPECT_EQ(results.rbegin()->first, 1);
    EXPECT_EQ(getWindow().thread(), QCoreApplication::instance()->thread());

    // The title and the show are asked for on a host thread and must be in effect once the call is
    // back.
    runOnHostThread([&] {
        ui->setTitlePrefix("A");
        ui->showUI();
    });
    EXPECT_TRUE(getWindow().isVisible());
    EXPECT_EQ(getWindow().windowTitle(), "A - T");
}

TEST_F(UI, IsDestroyedOnTheGuiThreadWhenAWorkerAsks)
{
    TestCore other;
    KELM2QTUIInterface* const otherUi = newKELM2QTUI(&other.core);
    ASSERT_EQ(ui->createUI(nullptr, "T"), 0);
    ASSERT_EQ(otherUi->createUI(nullptr, "O"), 0);

    // Plain values, which the hand-over must order for ThreadSanitizer to stay silent: the worker
    // writes what the GUI thread reads during the destruction, and reads what it wrote there.
    int round = 0;
    std::vector<QThread*> destroyedOn;
    std::vector<int> seenOnGui;
    // Each window notes the thread that destroys it and the value of `round` at that moment.
    for (KELM2QTUIInterface* const each : {ui.get(), otherUi}) {
        QObject::connect(static_cast<TovanKELMUIControl*>(each->getInterface(kUIAccessInterfaceID))
                             ->getMainWindow(),
                         &QObject::destroyed, [&] {
                             destroyedOn.push_back(QThread::currentThread());
                             seenOnGui.push_back(round);
                         });
    }

    int answer = -1;
    std::vector<std::size_t> seenOnWorker;
    // The counts are taken right after each call: 1 and then 2 mean that neither destroyUI() nor
    // deleteKELM2QTUI() came back before its window was gone.
    runOnHostThread([&] {
        round = 1;
        answer = ui->destroyUI();
        seenOnWorker.push_back(destroyedOn.size());
        round = 2;
        deleteKELM2QTUI(otherUi);
        seenOnWorker.push_back(destroyedOn.size());
    });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(seenOnGui, (std::vector{1, 2}));
    EXPECT_EQ(seenOnWorker, (std::vector<std::size_t>{1, 2}));
    EXPECT_FALSE(ui->isCreated());
    const std::vector<QThread*> gui(2, QCoreApplication::instance()->thread());
    EXPECT_EQ(destroyedOn, gui);
}

TEST_F(UI, ScalesWithTheLesserDensity)
{
    // The scale is the lesser density divided by 96. For 120 by 144 that is 1.25: 1200 becomes
    // 1500, 650 becomes 812.5 and is rounded to 813, and the icon grows from 24 to 30.
    const struct {
        int dpiX;
        int dpiY;
        QSize window;
        int icon;
    } cases[] = {
        {96, 96, {1200, 650}, 24}, {144, 144, {1800, 975}, 36}, {120, 144, {1500, 813}, 30}};

    for (const auto& [dpiX, dpiY, window, icon] : cases) {
        // The screen is the window's parent and ends with each pass, taking the window along, so
        // the next build() starts afresh.
        DenseScreen screen(dpiX, dpiY);
        build(&screen);
        EXPECT_EQ(getWindow().size(), window) << dpiX;
        EXPECT_EQ(find<QToolBar>().iconSize(), QSize(icon, icon)) << dpiX;
    }
    EXPECT_FALSE(ui->isCreated()) << "the window goes with its parent";
}

TEST_F(UI, TitleShowsZoomAndSizeOnceThereIsAnImage)
{
    // A prefix that looks like a placeholder of QString::arg() has to come through untouched.
    ui->setTitlePrefix("%2");
    open();
    EXPECT_EQ(getWindow().windowTitle(), "%2 - T");

    ui->setTitlePrefix("");
    render(640, 480, TUtils::Color(0, 0, 0));
    runOnHostThread([&] { members.renderView.setZoom(0.5); });
    EXPECT_EQ(getWindow().windowTitle(), "T - [50.0% of 640 x 480]");
}

TEST_F(UI, ClosingTellsTheHostAndOnlyHides)
{
    // Lives on the stack of this test, so the window is destroyed at the end of the body, before
    // the listener goes.
    struct CountingListener : UIListener {
        void windowActivated() override { ++activated; }
        void windowHidden() override { ++hidden; }

        int activated = 0;
        int hidden = 0;
    } windowListener;

    ui->setListener(&windowListener);
    open();
    EXPECT_TRUE(waitUntil([&] { return windowListener.activated > 0; }));
    // Drops the calls from opening the window, so that closing it must account for the single call
    // below.
    listener.take();

    getWindow().close();
    EXPECT_EQ(listener.take(), (HostCalls{{3, 0, 0, 0}}));
    EXPECT_EQ(windowListener.hidden, 1);
    EXPECT_TRUE(ui->isCreated());
    EXPECT_FALSE(getWindow().isVisible());
    ui->destroyUI();
}

// Hides a window before, during and after its show, and expects one notice for each hide that
// found it visible.
TEST(UIHides, EachHideOfAShownWindowTellsTheListenerOnceBeforeReturning)
{
    struct HiddenListener : UIListener {
        void windowActivated() override {}
        void windowHidden() override { ++hidden; }

        int hidden = 0;
    };

    // What the host does in its first `ViewResized`, which comes from within the first show.
    using Act = std::function<void(const std::function<void(const char*)>& hide)>;
    const struct {
        const char* host;
        Act act;
    } cases[] = {
        {"hides", [](const auto& hide) { hide("within the show"); }},
        {"hides twice",
         [](const auto& hide) {
             hide("within the show");
             hide("again");
         }},
        {"pumps a hide that it queued, pumping there too",
         [](const auto& hide) {
             // Queued with no delay, so it runs in the processEvents() below, still inside the
             // first show. It pumps once more before it hides, which nests one event loop in
             // another.
             QTimer::singleShot(0, [hide] {
                 QCoreApplication::processEvents();
                 hide("from a queued event within the show");
             });
             QCoreApplication::processEvents();
         }},
    };

    for (const auto& [host, act] : cases) {
        SCOPED_TRACE(host);
        TestWindow window;
        HiddenListener windowListener;
        window.ui->setListener(&windowListener);
        window.build();

        // Whether a notice is due depends on the window being visible just before the call. The
        // count is read as soon as hideUI() returns, so a notice that came later would be missed
        // and fail the check.
        const auto hide = [&](const char* when) {
            const bool shown = window.getWindow().isVisible();
            const int before = windowListener.hidden;
            window.ui->hideUI();
            EXPECT_EQ(windowListener.hidden - before, shown ? 1 : 0) << when;
            EXPECT_FALSE(window.getWindow().isVisible()) << when;
        };
        hide("before any show");

        // Acting can lead to further `ViewResized` calls. The flag is cleared before the act runs,
        // so these don't start it over again.
        bool first = true;
        window.listener.handle(HostCommand::ViewResized, [&, act = act](const HostCall&) {
            if (std::exchange(first, false))
                act(hide);
            return 1;
        });
        window.ui->showUI();
        // A flag that is still set would mean that no `ViewResized` came within the show and the
        // case tested nothing.
        ASSERT_FALSE(first);
        hide("after the show");

        // Shows that nobody interrupts. Anything left over from the hide within the first show
        // would upset the counts here.
        for (int round = 0; round < 2; ++round) {
            window.ui->showUI();
            QCoreApplication::processEvents();
            hide("a later round");
        }
    }
}

TEST_F(UI, HostMayDestroyTheWindowWhenItCloses)
{
    // The window is destroyed while its own close is still being handled, and the code behind
    // close() has to survive that.
    listener.handle(HostCommand::WindowClosed, [&](const HostCall&) { return ui->destroyUI(); });
    open();

    getWindow().close();
    EXPECT_FALSE(ui->isCreated());
}

TEST_F(UI, FallsBackToTheBuiltInStyleSheet)
{
    const TempFolder folder;
    const auto sheetWith = [&](const std::string& path) {
        const ScopedEnv variable("TOVAN_KELM2_STYLESHEET", path);
        // createUI() keeps a window that exists, so the old one has to go for the variable to be
        // read anew.
        ui->destroyUI();
        ui->createUI(nullptr, "T");
        return find<QtMain>().styleSheet();
    };

    EXPECT_EQ(sheetWith(folder.write("own.qss", "* { color: red; }")), "* { color: red; }");
    // The built-in sheet is recognised by one of its selectors; Qt style sheets write the `::` of
    // a namespace as `--`.
    EXPECT_TRUE(sheetWith(folder.path("missing.qss")).contains("kelm--PixelInfoWidget"));
}

/// A UI of its own, which the host deletes from a callback of its window.
class HostOfItsOwn : public TestCore {
public:
    HostOfItsOwn()
    {
        ui->setListener(&windowListener);
        EXPECT_EQ(ui->createUI(nullptr, "T"), 0);
        ui->showUI();
        window = control().getMainWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        // Works off what the show has queued, so that a callback in the test comes from the
        // trigger and not from a late event.
        QCoreApplication::processEvents();
    }

    TovanKELMUIControl& control() const
    {
        return *static_cast<TovanKELMUIControl*>(ui->getInterface(kUIAccessInterfaceID));
    }

    struct Listener : UIListener {
        void windowActivated() override {}
        void windowHidden() override
        {
            if (onHidden)
                onHidden();
        }

        // Empty until a test sets it, so the notices before that do nothing.
        std::function<void()> onHidden;
    } windowListener;

    // A plain pointer that this class doesn't delete; a test that deletes the UI early sets it to
    // null.
    KELM2QTUIInterface* ui = newKELM2QTUI(&core);
    // Becomes null when the window is destroyed, so it can be asked safely after the UI has gone.
    QPointer<QWidget> window;
};

TEST(UIFromItsOwnCallbacks, GoesOnceTheCallbackHasReturned)
{
    using Trigger = std::function<void(HostOfItsOwn&)>;
    using Callback = std::function<void(HostOfItsOwn&, std::function<void()>)>;
    // `handle` puts the call into the callback, and `trigger` makes the window run it. Each pair
    // is combined with each of the four calls below.
    const struct {
        const char* callback;
        Callback handle;
        Trigger trigger;
    } callbacks[] = {
        {"windowHidden",
         [](HostOfItsOwn& host, std::function<void()> call) {
             host.windowListener.onHidden = std::move(call);
         },
         [](HostOfItsOwn& host) { host.ui->hideUI(); }},
        {"ViewResized",
         [](HostOfItsOwn& host, std::function<void()> call) {
             host.listener.handle(HostCommand::ViewResized, [call](const HostCall&) {
                 call();
                 return 1;
             });
         },
         [](HostOfItsOwn& host) { host.window->resize(host.window->size() + QSize(40, 30)); }},
    };
    // A host with a loop of its own may go on pumping it within the callback.
    const struct {
        const char* call;
        bool deletes;
        bool pumps;
    } calls[] = {{"deleteKELM2QTUI", true, false},
                 {"destroyUI", false, false},
                 {"deleteKELM2QTUI and a pump", true, true},
                 {"destroyUI and a pump", false, true}};

    for (const auto& [callback, handle, trigger] : callbacks) {
        for (const auto& [call, deletes, pumps] : calls) {
            SCOPED_TRACE(std::string(call) + " from " + callback);
            HostOfItsOwn host;
            bool called = false;
            handle(host, [&, deletes = deletes, pumps = pumps] {
                // The destruction or the pump may bring the same callback up again, and the UI
                // must not be deleted twice.
                if (std::exchange(called, true))
                    return;
                if (deletes)
                    deleteKELM2QTUI(std::exchange(host.ui, nullptr));
                else
                    host.ui->destroyUI();
                if (pumps) {
                    // Pumping is when a deletion put off until later could run too early. The
                    // window has to outlast it, because its own code is still on the stack.
                    QCoreApplication::processEvents();
                    EXPECT_FALSE(host.window.isNull()) << "deleted within its own callback";
                }
            });
            trigger(host);
            ASSERT_TRUE(called);
            if (!deletes) {
                // The UI counts as destroyed at once, even if the widget itself lingers until
                // events are handled.
                EXPECT_FALSE(host.ui->isCreated());
            }
            EXPECT_TRUE(waitUntil([&] { return host.window.isNull(); }));
            // Null if the callback has deleted the UI already, so the call has to accept that.
            deleteKELM2QTUI(host.ui);
        }
    }
}

TEST(UIFromItsOwnCallbacks, ACoreDeletedBeforeItsUIDestroysTheUIFirst)
{
    HostOfItsOwn host;
    // No events are handled after this, so the window must be gone by the time deleteCore()
    // returns.
    host.deleteCore();
    EXPECT_TRUE(host.window.isNull());
}

// Atomic because Qt calls the message handler on whichever thread logs the message.
std::atomic<int> threadWarnings = 0;

// Counts the messages with which Qt complains about objects or timers used on the wrong thread.
// Other messages are swallowed while it is installed.
void countThreadWarnings(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (text.contains("thread", Qt::CaseInsensitive) || text.contains("timer", Qt::CaseInsensitive))
        ++threadWarnings;
}

TEST_F(UI, WindowsComeAndGoWhileAHostThreadRenders)
{
    const QtMessageHandler previous = qInstallMessageHandler(countThreadWarnings);
    // Fitting the window to the render makes the worker's renders resize it too, on top of the
    // progress and title changes.
    core.setOptions({CoreOptions::kShowProgress | CoreOptions::kFitWindowToRender});
    core.setProgressEnabled(true);

    std::atomic<bool> stop = false;
    std::atomic<int> renders = 0;
    auto renderer = std::async(std::launch::async, [&] {
        for (; !stop; ++renders) {
            const RegionRecord bucket{{0, 0, 16, 16}};
            // The width alternates between 64 and 96, so that each render asks for another window
            // size than the last.
            beginRender(64 + renders % 2 * 32, 48);
            core.regionStarted(bucket, "node");
            paint(kRgbChannel, TUtils::Color(0.25f, 0.5f, 1.0f));
            core.regionFinished(bucket);
            core.setProgressTextAndValue("Rendering", 0.5f);
            core.renderFinished();
            ui->setTitlePrefix("scene");
            std::this_thread::yield();
        }
    });

    for (int round = 0; round < 3; ++round) {
        open();
        // Three more renders have to finish while this window is open, so it really sees the
        // worker before it is destroyed in the middle of its work.
        const int target = renders + 3;
        EXPECT_TRUE(waitUntil([&] { return renders >= target; }));
        ui->destroyUI();
    }
    stop = true;
    // Waits for the worker, which uses the locals above by reference, and keeps the handler in
    // place until its last message.
    renderer.get();

    qInstallMessageHandler(previous);
    EXPECT_EQ(threadWarnings, 0);
}

} // namespace
} // namespace kelm::test
