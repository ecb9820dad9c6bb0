/*
 * Serves the commands that the frame buffer core sends to its host. `command` answers at once
 * those whose reply or pointed-to data is needed during the call; it queues the others for the Qt
 * event loop, where serveLater hands them to the windows, the renders or the file code. Errors go
 * through `report` to the log at once and to a window later.
 */
#include "host/commands.h"

#include "host/image_writer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryFile>

namespace host {

using kelm::HostCommand;

Commands::Commands(const Parts& parts) : host(parts)
{
    host.core.setListener(this);
}

Commands::~Commands()
{
    host.core.enableUpdateThreads(false);
    host.core.setListener(nullptr);
}

// The meaning of `a` and `b` depends on the command: a pointer, a save mode or a file name.
int Commands::command(int kind, int id, std::intptr_t a, std::intptr_t b)
{
    host.log.add(QStringLiteral("Command (%1, %2)").arg(kind).arg(id));

    const HostCommand command = kelm::toHostCommand(kind, id);
    switch (command) {
    case HostCommand::ConfirmClear:
        return host.windows.confirm("Clear the image?");
    case HostCommand::ProjectPathWanted:
        host.core.setProjectPath(QFileInfo(host.state.scenePath()).path().toStdString());
        return 1;
    case HostCommand::HistorySettingsChanged:
        report(host.state.saveHistorySettings(*reinterpret_cast<const kelm::HistorySettings*>(a)));
        return 1;
    case HostCommand::RunPostEffects:
        host.effects.run(*reinterpret_cast<TUtils::PostEffectsRun*>(a));
        return 1;
    default:
        break;
    }

    // `b` is read as a file name for a single-file save and nothing else.
    const bool named =
        command == HostCommand::SaveImage && kelm::SaveMode(a) == kelm::SaveMode::SingleFile;
    // The characters are copied now, as the queued call may run after the caller has released
    // them.
    const QString fileName = named ? reinterpret_cast<const char*>(b) : "";
    // The answer 1 goes back before the work is done, so it does not tell whether it succeeded.
    QMetaObject::invokeMethod(
        this, [=, this] { serveLater(command, a, fileName); }, Qt::QueuedConnection);
    return 1;
}

void Commands::serveLater(HostCommand command, std::intptr_t a, const QString& fileName)
{
    switch (command) {
    case HostCommand::SaveImage:
        return saveImage(kelm::SaveMode(a), fileName);
    case HostCommand::DuplicateToHost:
        return host.windows.showCopyOf(*host.core.getPixelBufferInterface(),
                                       host.core.getShownChannel());
    case HostCommand::ShowLog:
        return host.windows.showLog();
    case HostCommand::OpenUpdatePage:
        return host.windows.tell("A real host would offer its update here.");
    case HostCommand::HistorySaveFailed:
        return reportHistorySaveFailure();
    case HostCommand::OpenScene:
        return openScene();

    case HostCommand::RenderLast:
        return host.renders.startBuckets();
    case HostCommand::StartInteractiveRender:
        return host.renders.startInteractive();
    case HostCommand::PauseInteractiveRender:
        return host.renders.togglePause();
    case HostCommand::AbortRender:
        return host.renders.stop();
    case HostCommand::ViewResized:
        return host.renders.fitToView();
    case HostCommand::RefreshInteractiveRender:
    case HostCommand::TestResolutionChanged:
    case HostCommand::DebugShadingChanged:
    case HostCommand::RenderSettingsChanged:
    case HostCommand::SelectionLockChanged:
    case HostCommand::RenderRegionSwitched:
    case HostCommand::RenderRegionChanged:
        return host.renders.refresh();

    case HostCommand::WindowClosed:
        // Ends the event loop, after which Application::run stops the render and saves the state.
        return QCoreApplication::quit();
    // Commands without a case are dropped here, though the sender got 1.
    default:
        return;
    }
}

void Commands::saveImage(kelm::SaveMode mode, QString fileName)
{
    if (fileName.isEmpty())
        fileName = host.windows.askForImageName();
    // Still empty after asking means that no name was chosen, and nothing is written or reported.
    if (fileName.isEmpty())
        return;

    ImageWriter writer(mode);
    const int flags =
        mode == kelm::SaveMode::CurrentChannel ? kelm::TovanKELM2Core::kWriteShownChannelOnly : 0;
    const kelm::ErrorChain error =
        host.core.writeImage(qUtf8Printable(fileName), writer, flags, 0, 0);
    if (!error)
        host.log.add("Saved " + fileName);
    for (const QString& notice : writer.getNotices())
        host.log.add(notice);
    // Notices are told whether or not the write succeeded, and are queued ahead of the error so
    // that they come first.
    if (const QString notices = writer.getNotices().join('\n'); !notices.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [=, this] { host.windows.tell(notices); }, Qt::QueuedConnection);
    }
    report(error);
}

/// The command says only that the write failed. The folder is the one that the settings name,
/// and a file made there shows what it refuses.
void Commands::reportHistorySaveFailure()
{
    kelm::HistorySettings settings;
    host.core.getHistorySettings(settings);
    const QString folder = settings.useProjectPath
                               ? QFileInfo(host.state.scenePath()).path() + "/kelm_history"
                               : QString::fromUtf8(settings.path);

    // Qt replaces the X's to make a unique name and removes the file when `probe` is destroyed.
    QTemporaryFile probe(folder + "/.write-test-XXXXXX");
    // If the folder accepts the probe, the cause stays general; otherwise Qt's reason is shown.
    const QString cause =
        probe.open() ? QString("the file could not be written") : probe.errorString();
    // In full: an error record would cut a long folder name and, with it, the cause.
    reportText(QString("The image could not be saved to the history folder \"%1\": %2")
                   .arg(folder, cause));
}

void Commands::openScene()
{
    const QString path = host.core.getOpenSceneRequest().ptr();
    host.windows.tell("Opening the scene " + path);
    report(host.state.loadScene(path));
}

void Commands::report(const kelm::ErrorChain& error)
{
    // An empty error is success, so callers can pass a result straight in.
    if (error)
        reportText(describe(error));
}

void Commands::reportText(const QString& text)
{
    host.log.addError(text);
    // Queued because a report can come from inside a call by the core, which should not wait on a
    // window. Qt drops it if this object is destroyed first.
    QMetaObject::invokeMethod(
        this, [=, this] { host.windows.tell(text); }, Qt::QueuedConnection);
}

} // namespace host
