// Modal dialogs that ask for a path or report a failure.
#pragma once

#include <QString>

class QWidget;

namespace kelm {

// Each runs an event loop, in which any widget may be deleted: a caller that goes on afterwards
// watches itself with a `QPointer`. The dialog belongs to `parent`, which may be null, and counts
// as cancelled when that is deleted. A cancelled dialog gives a null string.
//
// `start` is a folder or a file. `filter` has Qt's form, "A (*.a);;B (*.b *.c)"; a `selectedFilter`
// names the entry to begin with, if any, and receives the one chosen.

QString askOpenFileName(QWidget* parent, const QString& caption, const QString& start,
                        const QString& filter, QString* selectedFilter = nullptr);

/// A name typed without an extension gets the first one of the selected filter, before the user is
/// asked about overwriting.
QString askSaveFileName(QWidget* parent, const QString& caption, const QString& start,
                        const QString& filter, QString* selectedFilter = nullptr);

QString askDirectory(QWidget* parent, const QString& caption, const QString& start);

/// `text` is plain text.
void showWarning(QWidget* parent, const QString& caption, const QString& text);

} // namespace kelm
