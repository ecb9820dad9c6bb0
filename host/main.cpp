// kelm_host stands in for a 3D application: it loads the frame buffer and renders into it.
#include "host/application.h"

#include <QApplication>
#include <QPalette>

#include <cstdio>

namespace {

constexpr int kBadUsage = 2;

int refuse(const QString& reason, int status)
{
    host::Log().addError(reason);
    return status;
}

/// False when there is nowhere to show a window.
bool choosePlatform()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return true;

    // Wayland ignores stored window positions and lets no program move the pointer.
    qputenv("QT_QPA_PLATFORM", "xcb");
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

/// Darkens the host's own dialogs and windows, so that they sit well beside the frame buffer.
void useDarkPalette()
{
    QPalette palette(QColor("#454545"), QColor("#333333"));
    palette.setColor(QPalette::Base, QColor("#262626"));
    QApplication::setPalette(palette);
}

} // namespace

int main(int argc, char** argv)
{
    host::Options options;
    if (const auto error = options.parse(QStringList(argv + 1, argv + argc)))
        return refuse(host::describe(error), kBadUsage);
    if (options.help)
        return std::fputs(host::Options::usage(), stdout) < 0;
    if (options.window && !choosePlatform())
        return refuse("there is no display; use xvfb-run, or --no-window", EXIT_FAILURE);

    // The frame buffer scales itself by the screen's DPI.
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
    const auto qt = options.window ? std::make_unique<QApplication>(argc, argv)
                                   : std::make_unique<QCoreApplication>(argc, argv);
    if (options.window)
        useDarkPalette();

    host::FrameBufferLibrary library;
    if (const auto error = library.load())
        return refuse(host::describe(error), EXIT_FAILURE);
    return host::Application(library, options).run();
}
