#include "utils/kelm2/kelm2_qt/src/common/style_sheet.h"

#include <QFile>
#include <QWidget>

namespace kelm {

bool loadStyleSheetFile(const QString& path, QWidget& widget)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;

    // The text ends at the first zero byte, so a file that begins with one is empty too.
    const QString text = QString::fromLatin1(file.readAll().constData());
    if (text.isEmpty())
        return false;

    widget.setStyleSheet(text);
    return true;
}

} // namespace kelm
