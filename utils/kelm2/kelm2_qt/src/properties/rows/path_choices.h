// What a path row offers: the filter and start of its dialog, and the entries of its menu.
#pragma once

#include "kelm2/properties/property.h"

#include <QString>

#include <span>
#include <vector>

namespace kelm {

class HoverableQMenu;

/// A copy of what a path property holds, so that the disk is read with no lock held.
struct PathChoices {
    StringKind kind = SK_TEXT;
    CharString value;
    std::span<const PropertyFileFilter> fileTypes;
    std::vector<CharString> recentValues; ///< Newest first.

    /// In Qt's form; several types are preceded by an entry for all of them.
    QString buildFileFilter() const;

    /// `text`, or else the newest recent value; for a folder, its parent.
    QString browseStartPath(QString text) const;

    /// Adds the neighbours of the value, or else of a recent one, and then the recent values.
    void fillRecentMenu(HoverableQMenu& menu) const;
};

} // namespace kelm
