// Applies a style-sheet file to a widget.
#pragma once

class QString;
class QWidget;

namespace kelm {

constexpr const char* kBuiltinStyleSheet = ":/kelm2_style.qss";

/// Reads the file as Latin-1, up to its first zero byte. False, with the widget unchanged, when it
/// is missing, unreadable or empty.
bool loadStyleSheetFile(const QString& path, QWidget& widget);

} // namespace kelm
