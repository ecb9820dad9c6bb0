// Icons whose disabled look suits a dark window.
#pragma once

#include <QIcon>

namespace kelm {

/// `icon`, fading into the background when it is disabled; a style would make it a light grey,
/// which on a dark ground looks as active as ever. An empty icon stays empty.
QIcon withDimmedDisabledLook(const QIcon& icon);

} // namespace kelm
