#include "utils/kelm2/kelm2_qt/src/common/style_sheet.h"

#include "platform/file.h"

#include <QFile>
#include <QWidget>

namespace kelm {

bool loadStyleSheetFile(const QString& path, QWidget& widget)
{
    // A file on disk must be a regular one: opening a pipe would wait for a writer. A path that
    // begins with a colon names one of the built-in resources.
    const bool onDisk = !path.startsWith(':');
    if (path.isEmpty() || (onDisk && platform::checkRegularFile(path.toUtf8().constData()) != 0))
        return false;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;

    // The text ends at the first zero byte, so a file that begins with one is empty too.
    const QString text = QString::fromLatin1(file.readAll().constData());
    if (text.isEmpty())
        return false;

    widget.setStyleSheet(text);
    return true;
}

} // namespace kelm
