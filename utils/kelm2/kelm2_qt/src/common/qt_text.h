// Carries text between the core's UTF-8 strings and Qt's.
#pragma once

#include "foundation/text/char_string.h"

#include <QString>

namespace kelm {

inline QString toQString(TUtils::TextRef text)
{
    return QString::fromUtf8(text.ptr());
}

/// A path for Qt, which knows only the slash as a separator.
inline QString toQtPath(TUtils::TextRef path)
{
    return toQString(path).replace('\\', '/');
}

/// For a menu entry, button or group box, which would take an ampersand for a mnemonic.
inline QString escapeMnemonics(QString text)
{
    return text.replace('&', "&&");
}

inline TUtils::CharString toCharString(const QString& text)
{
    return text.toUtf8().constData();
}

} // namespace kelm
