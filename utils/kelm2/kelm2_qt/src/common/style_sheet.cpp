#include "utils/kelm2/kelm2_qt/src/common/style_sheet.h"

#include <QFile>
#include <QWidget>

namespace kelm {

bool loadStyleSheetFile(const QString& path, QWidget& widget)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;

    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return false;

    widget.setStyleSheet(QString::fromLatin1(bytes.constData()));
    return true;
}

} // namespace kelm
