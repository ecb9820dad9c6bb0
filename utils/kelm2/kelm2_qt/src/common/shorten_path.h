// Shortens a path for a menu.
#pragma once

#include <QString>

namespace kelm {

/// What the menus shorten their paths to.
constexpr int kMenuPathLength = 50;

/// Puts "..." in place of folders in the middle. The head, up to the end of the second run of
/// separators, stays; the tail is the shortest run of whole components with which the result
/// reaches `maxLength`, so it may exceed that by one component.
QString shortenPath(const QString& path, int maxLength);

} // namespace kelm
