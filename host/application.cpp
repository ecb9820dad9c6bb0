/*
 * Runs the host from start to exit. `run` builds the helpers around the core, loads the stored
 * state, opens a window if wanted and then serves the Qt event loop until something calls quit.
 * The end of a render comes back through onRenderEnded, which may take a screenshot or leave.
 * Failures that go through `fail` set `failed`, which decides the exit status.
 */
#include "host/application.h"

#include <QCoreApplication>
#include <QTimer>

namespace host {
namespace {

using kelm::CoreOptions;

constexpr std::chrono::milliseconds kWindowSettlingTime(200);

/// This host serves every button.
constexpr CoreOptions kOptions{CoreOptions().bits | CoreOptions::kShowDuplicateToHost |
                               CoreOptions::kShowRenderLast | CoreOptions::kShowLog |
                               CoreOptions::kShowStartIPR | CoreOptions::kShowRefreshIPR |
                               CoreOptions::kShowPauseIPR | CoreOptions::kShowProgress |
                               CoreOptions::kShowTestResolution | CoreOptions::kShowDebugShading};

} // namespace

// The pool is declared before the core and so exists when newCore receives it. The UI pointer
// starts empty but already carries its deleter.
Application::Application(const FrameBufferLibrary& library, const Options& options)
    : library(library),
      options(options),
      core(library.newCore(pool.get()), library.deleteCore),
      ui(nullptr, library.deleteUI)
{}

int Application::run()
{
    if (!core) {
        fail("the frame buffer could not be made");
        return EXIT_FAILURE;
    }

    // These locals refer to one another and go in reverse order: `commands` withdraws from the
    // core before the renders and state that it uses are gone.
    StoredState state(*core, options.stateFolder);
    RenderControl renders({*core, *pool, options, channels, effects, log, state.scenePath(), {}},
                          scene, [this](const kelm::ErrorChain& error) { onRenderEnded(error); });
    const Commands commands({*core, renders, effects, state, windows, log});
    const ObjectPicker picker(*core, [&renders](int x, int y) { renders.selectObjectAt(x, y); });

    // Comes after `commands`, so that the core has a listener while the window is built.
    if (const auto error = start(state)) {
        fail(describe(error));
        return EXIT_FAILURE;
    }

    // Once the window has found its screen, it can fit itself to the render.
    QTimer::singleShot(options.window ? kWindowSettlingTime : kWindowSettlingTime.zero(),
                       [&renders] { renders.startBuckets(); });
    // The timer fires in this loop, even with a delay of zero, so the first render does not start
    // before it runs.
    QCoreApplication::exec();

    renders.stop();
    // The loop is over, so a failure here shows in the log and the exit status.
    if (const auto error = state.save())
        fail("cannot store the settings: " + describe(error));
    return failed ? EXIT_FAILURE : EXIT_SUCCESS;
}

kelm::ErrorChain Application::start(StoredState& state)
{
    core->setHostPlugin(&plugin);
    effects.lendTo(*core);

    // The window reads these when it is built.
    core->setOptions(kOptions);
    core->setOpenSceneEnabled(true);

    if (auto error = state.load(log))
        return error;
    if (auto error =
            options.layers.isEmpty() ? kelm::ErrorChain() : state.loadLayers(options.layers))
        return error;
    return options.window ? openWindow() : kelm::ErrorChain();
}

kelm::ErrorChain Application::openWindow()
{
    ui.reset(library.newUI(core.get()));
    if (ui)
        ui->setListener(this);
    if (!ui || ui->createUI(nullptr, "Frame buffer") != kelm::KELM2QTUIInterface::kCreated)
        return kelm::makeError(nullptr, -1, "the window could not be made");

    core->enableUpdateThreads(true);
    core->setOpenUpdateVisible(true);
    ui->setTitlePrefix("kelm_host");
    ui->showUI();

    auto* control = static_cast<TovanKELMUIControl*>(ui->getInterface(kUIAccessInterfaceID));
    windows.setParent(control->getMainWindow());
    return {};
}

/// The options speak of the first render only.
void Application::onRenderEnded(const kelm::ErrorChain& error)
{
    // Cleared before the error is looked at, so a failed first render counts as the first. It ends
    // the host, while a later failure is just told.
    const bool first = std::exchange(firstRender, false);
    if (error) {
        const QString reason = "cannot write " + options.output + ": " + describe(error);
        return first ? fail(reason) : windows.tell(reason);
    }

    const auto leaveIfAsked = [this] {
        if (options.exitAfterRender)
            leave();
    };
    if (options.screenshot.isEmpty() || !first)
        return leaveIfAsked();

    // The exit waits for the screenshot. leaveIfAsked is copied into the callback, which may run
    // after this function has returned.
    windows.takeScreenshot(options.screenshot, [this, leaveIfAsked](bool saved) {
        saved ? leaveIfAsked() : fail("cannot write " + options.screenshot);
    });
}

void Application::fail(const QString& reason)
{
    log.addError(reason);
    failed = true;
    leave();
}

/// Quits once the commands that the frame buffer has sent are served, so that a failure it reported
/// as the render ended, such as a history image it could not save, is said before the host exits.
void Application::leave()
{
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

} // namespace host
