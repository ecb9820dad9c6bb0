/*
 * Shows messages, the log and a copy of the image in windows that belong to the frame buffer's
 * window, and saves a picture of that window. Message boxes and views return at once and delete
 * themselves when closed, while the questions block until they are answered. Timers keep the log
 * view current and find out when the window has settled.
 */
#include "host/windows.h"

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTimer>

namespace host {
namespace {

constexpr std::chrono::milliseconds kLogPeriod(300);
constexpr std::chrono::milliseconds kSettlingTime(500);

} // namespace

void Windows::tell(const QString& text)
{
    if (!parent)
        return;

    auto* box = new QMessageBox(QMessageBox::NoIcon, "kelm_host", text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

bool Windows::confirm(const QString& question)
{
    // Without a window there is nobody to ask, and the answer counts as yes.
    return !parent || QMessageBox::question(parent, "kelm_host", question) == QMessageBox::Yes;
}

QString Windows::askForImageName()
{
    const QString rawImage = "Raw image (*.tnimg)";
    QFileDialog dialog(parent, "Save image", {}, "OpenEXR (*.exr);;" + rawImage);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("exr");
    // The signal passes the filter's whole text, so `rawImage` must match its entry in the
    // dialog's list exactly.
    QObject::connect(&dialog, &QFileDialog::filterSelected, [&](const QString& filter) {
        dialog.setDefaultSuffix(filter == rawImage ? "tnimg" : "exr");
    });
    return dialog.exec() ? dialog.selectedFiles().value(0) : QString();
}

void Windows::showLog()
{
    auto* view = new QPlainTextEdit(log.text(), parent);
    view->setReadOnly(true);
    view->resize(parent->size() / 2);

    auto* timer = new QTimer(view);
    timer->callOnTimeout([view, &log = log] {
        // Replacing the text resets the cursor and the selection, so it is done only when the log
        // has changed.
        if (const QString text = log.text(); text != view->toPlainText()) {
            view->setPlainText(text);
            view->moveCursor(QTextCursor::End);
        }
    });
    timer->start(kLogPeriod);
    showWindow(view, "Host log");
}

void Windows::showCopyOf(const TUtils::PixelBufferInterface& pixels, int channel)
{
    QImage image(pixels.getWidth(), pixels.getHeight(), QImage::Format_RGBX8888);
    TUtils::PixelQuery query;
    query.channel = channel;
    query.rect = {0, 0, image.width(), image.height()};
    query.format = TUtils::PixelFormat::Rgba8;

    const std::span bytes(image.bits(), image.sizeInBytes());
    // An empty image is null and must be caught before the pixels are asked for.
    if (image.isNull() || !pixels.getChannelPixelsToBuffer(query, std::as_writable_bytes(bytes)))
        return tell("There is no image to copy.");

    auto* area = new QScrollArea(parent);
    auto* label = new QLabel(area);
    label->setPixmap(QPixmap::fromImage(image));
    area->setWidget(label);
    area->resize(image.size().boundedTo(parent->size()));
    showWindow(area, "The host's own frame buffer");
}

void Windows::takeScreenshot(const QString& path, std::function<void(bool saved)> done)
{
    auto* timer = new QTimer(parent);
    timer->callOnTimeout([=, this, previous = QImage()]() mutable {
        const QImage present = parent->grab().toImage();
        // Stores the new grab and compares it with the one before. The first meets a null image
        // and so differs, which makes the second tick, about a second after the call, the earliest
        // to save.
        if (std::exchange(previous, present) != present)
            return;

        // Stopped before `done` runs, so that no further tick can call it again.
        timer->stop();
        done(present.save(path));
    });
    timer->start(kSettlingTime);
}

void Windows::showWindow(QWidget* window, const QString& title)
{
    // Without this flag a child widget would appear inside its parent instead of as a window.
    window->setWindowFlag(Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(title);
    window->show();
}

} // namespace host
