// The host's own small windows and questions.
#pragma once

#include "host/log.h"
#include "image/pixel_buffer_interface.h"

#include <QPointer>
#include <QWidget>

namespace host {

/// They are children of the frame buffer's window, and so take its look and end with it. Without
/// that window nothing is shown.
class Windows {
public:
    explicit Windows(const Log& log) : log(log) {}

    void setParent(QWidget* window) { parent = window; }

    void tell(const QString& text);
    bool confirm(const QString& question);

    /// Empty when the user cancels.
    QString askForImageName();

    void showLog();
    void showCopyOf(const TUtils::PixelBufferInterface& pixels, int channel);

    /// Saves the frame buffer's window as soon as it has stopped changing, then calls `done`.
    void takeScreenshot(const QString& path, std::function<void(bool saved)> done);

private:
    void showWindow(QWidget* window, const QString& title);

    const Log& log;
    QPointer<QWidget> parent;
};

} // namespace host
