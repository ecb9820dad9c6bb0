/*
 * Works out what a path row's dialog and menu show, from a value and the recent values held beside
 * it. The menu gets one section of neighbours, folders for a directory and matching files for
 * other kinds, followed by the recent values. The neighbours come from the current value or, if
 * that yields no section, from the first recent value that does. The helpers report by their
 * result whether they added a section, and that is what ends the search.
 */
#include "utils/kelm2/kelm2_qt/src/properties/rows/path_choices.h"

#include "foundation/files/file_system.h"
#include "foundation/files/path.h"
#include "utils/kelm2/kelm2_qt/src/common/file_listing.h"
#include "utils/kelm2/kelm2_qt/src/common/qt_text.h"
#include "utils/kelm2/kelm2_qt/src/common/shorten_path.h"
#include "utils/kelm2/kelm2_qt/src/common/widgets/hoverable_menu.h"

#include <QDir>

#include <optional>

namespace kelm {

namespace {

// cdUp moves `parent` itself and fails when the directory above does not exist, so path() names
// the parent only after that test. For /a/b the result is /a; a root has none.
std::optional<QDir> findParent(const QString& folder)
{
    QDir parent(folder);
    if (parent.isRoot() || !parent.cdUp() || parent.path().endsWith(".."))
        return std::nullopt;
    return parent;
}

bool isSameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

void addSectionHeader(HoverableQMenu& menu, const QString& text)
{
    menu.addHeader(text);
    menu.addSeparator();
}

std::vector<CharString> getPatterns(std::span<const PropertyFileFilter> fileTypes)
{
    std::vector<CharString> patterns;
    for (const PropertyFileFilter& type : fileTypes) {
        // One type may hold several patterns: "*.png  *.jpg" yields two. simplified() reduces runs
        // of spaces to one, and words without a leading star are dropped.
        for (const QString& word : toQString(type.pattern).simplified().split(' ')) {
            if (word.startsWith('*'))
                patterns.push_back(toCharString(word));
        }
    }
    return patterns;
}

/// False, adding nothing, when the folder of `path` does not exist.
bool addFilesBeside(HoverableQMenu& menu, const CharString& path, bool checkPath,
                    std::span<const PropertyFileFilter> fileTypes)
{
    const CharString folder = TUtils::getDirectory(path);
    if (folder.empty() || !TUtils::fileExists(folder))
        return false;

    addSectionHeader(menu, "Files in " + shortenPath(toQString(folder), kMenuPathLength));

    const QString current = toQString(TUtils::getFileName(path));
    for (const CharString& file : listFileNames(folder, getPatterns(fileTypes))) {
        const QString name = toQString(file);
        // The entry shows the bare name but is given the full path.
        menu.addEntry(name, toQString(TUtils::joinPath(folder, file)),
                      checkPath && isSameName(name, current));
    }
    menu.addSeparator();
    return true;
}

/// A folder without a readable parent offers its own children. False when neither can be read.
bool addFoldersBeside(HoverableQMenu& menu, const CharString& path, bool checkPath)
{
    if (path.empty())
        return false;

    const QDir folder(toQtPath(path));
    const std::optional<QDir> parent = findParent(folder.path());
    const bool listsParent = parent && parent->isReadable();
    // For / there is no parent, so its own children are listed.
    const QDir& listed = listsParent ? *parent : folder;
    if (!listed.isReadable())
        return false;

    addSectionHeader(menu, "Directories in " + shortenPath(listed.path(), kMenuPathLength));

    for (const QString& name : listed.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        // Ticked only when the parent is listed. Among the folder's own children, one of the same
        // name, such as /a/a, would not be the value.
        menu.addEntry(name, listed.filePath(name),
                      checkPath && listsParent && isSameName(name, folder.dirName()));
    }
    menu.addSeparator();
    return true;
}

} // namespace

QString PathChoices::buildFileFilter() const
{
    QStringList entries;
    QStringList patterns;
    for (const PropertyFileFilter& type : fileTypes) {
        patterns.append(toQString(type.pattern));
        entries.append(toQString(type.description) + " (" + patterns.last() + ")");
    }

    // With "*.png" and "*.jpg" as two types, the first entry reads "All Supported Formats (*.png
    // *.jpg)". A single type needs no such entry, and no types give an empty filter.
    if (entries.size() > 1)
        entries.prepend("All Supported Formats (" + patterns.join(' ') + ")");
    return entries.join(";;");
}

QString PathChoices::browseStartPath(QString text) const
{
    if (text.isEmpty() && !recentValues.empty())
        text = toQtPath(recentValues.front());

    // Starting one level up shows the folder among its siblings: /a/b starts in /a. Without a
    // parent the text is used as it is.
    const std::optional<QDir> parent = kind == SK_DIRECTORY ? findParent(text) : std::nullopt;
    return parent ? parent->path() : text;
}

void PathChoices::fillRecentMenu(HoverableQMenu& menu) const
{
    const auto addNeighbours = [&](const CharString& path, bool checkPath) {
        return kind == SK_DIRECTORY ? addFoldersBeside(menu, path, checkPath)
                                    : addFilesBeside(menu, path, checkPath, fileTypes);
    };

    bool listed = addNeighbours(value, true);
    for (const CharString& recent : recentValues)
        listed = listed || addNeighbours(recent, false);

    addSectionHeader(menu, "Recent");
    for (const CharString& recent : recentValues) {
        const QString path = toQString(recent);
        // Only the shown text is shortened; the entry is given the whole path.
        menu.addEntry(shortenPath(path, kMenuPathLength), path, isSameName(path, toQString(value)));
    }
}

} // namespace kelm
