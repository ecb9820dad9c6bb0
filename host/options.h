// The stand-in host's command line.
#pragma once

#include "foundation/error_chain.h"

#include <QSize>
#include <QString>
#include <QStringList>

namespace host {

enum class ExrLayout { ScanLine, MultiPart, Tiled };

struct Options {
    QSize size;
    QString screenshot;
    QString output;
    QString layers;
    QString stateFolder;
    ExrLayout exrLayout = ExrLayout::ScanLine;
    bool wholeImage = false;
    bool resumable = false;
    bool exitAfterRender = false;
    bool window = true;
    bool help = false;

    /// `arguments` come without the program's name. The error's message is meant for the user.
    TUtils::ErrorChain parse(QStringList arguments);

    static const char* usage();
};

} // namespace host
