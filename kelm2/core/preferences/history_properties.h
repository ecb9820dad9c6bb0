// The preferences of the render history: its folder, its saving rules and the look of its pane.
#pragma once

#include "kelm2/core/api/geometry.h"
#include "kelm2/core/api/history_settings.h"
#include "kelm2/core/preferences/preference_group.h"

namespace kelm {

struct CoreMembers;

enum class HistoryPosition { Left = 0, Bottom = 1 };

/// How a stored thumbnail is brought into its cell.
enum class ThumbnailFit { Centered = 0, Inside = 1, Outside = 2 };

/// When a text is drawn over a thumbnail.
enum class InfoVisibility { Always = 0, OnHistoryHover = 1, OnImageHover = 2, Never = 3 };

/// Loaded values are not checked against their limits or items.
class HistoryProperties final : public PreferenceGroup {
public:
    /// Keeps the `HistorySettings`, which the host stores itself, out of the preferences text.
    class HistorySaveFilter final : public PropertySaveFilter {
    public:
        explicit HistorySaveFilter(const HistoryProperties& group) : group(group) {}

        bool excludes(const Property* property) const override
        {
            return group.isHistorySetting(property);
        }

    private:
        const HistoryProperties& group;
    };

    HistoryProperties(PropertyOwnerManager& manager, const CoreMembers& members);

    // The `HistorySettings`.
    PropertyBool* historyEnabled;
    PropertyBool* useProjectPath;
    PropertyString* path;
    PropertyInt* maxSize; ///< Megabytes.
    PropertyBool* autoSave;
    PropertyBool* autoSaveCompleted;
    PropertyBool* autoLoadLayers;
    PropertyBool* resizeOnLoad;

    PropertyString* projPath; ///< The history folder of the host's project; never saved.

    PropertyInt* historyUiPosition; ///< A `HistoryPosition`.
    PropertyInt* thumbWidth;        ///< The least width, for a pane on the left.
    PropertyInt* thumbHeight;       ///< The least height, for a pane at the bottom.
    PropertyInt* thumbAspect;       ///< See `getThumbnailSize`.
    PropertyInt* thumbFit;          ///< A `ThumbnailFit`.
    PropertyBool* historyUiShowScrollbar;

    PropertyInt* cellMarginLeft;
    PropertyInt* cellMarginTop;
    PropertyInt* cellMarginRight;
    PropertyInt* cellMarginBottom;

    PropertyInt* fontSizeRes;
    PropertyInt* fontSizeNote;
    PropertyInt* fontSizeShortcut;

    /// 0 to 255.
    PropertyInt* bgOpacityRes;
    PropertyInt* bgOpacityNote;
    PropertyInt* bgOpacityCompareLetter;

    /// Each an `InfoVisibility`.
    PropertyInt* showInfoRes;
    PropertyInt* showInfoNote;
    PropertyInt* showShortcutKey;

    PropertyBool* drawUpdateRect;
    PropertyBool* showLastPaintTime;

    HistorySettings getHistorySettings() const;

    /// Announces one change with a null property, which is not echoed to the host.
    void setHistorySettings(const HistorySettings& settings);

    /// Takes the host's project folder; an empty text changes nothing.
    void setProjectPath(const CharString& projectFolder);

    /// Has the host call `setProjectPath`, when the history uses it.
    void requestProjectPath() const;

    /// Makes the folder of `projPath` when it is missing.
    ErrorChain createProjectFolder() const;

    /// Where the history is kept; may be empty.
    CharString getHistoryFolder() const;

    /// A thumbnail of the chosen aspect that is `base` wide in a pane on the left, and `base` high
    /// in a pane at the bottom.
    Size getThumbnailSize(int base) const;

    /// Whether a change concerns that matter; true for a null property.
    bool isHistorySetting(const Property* property) const;
    bool isFolderProperty(const Property* property) const;
    bool isInfoProperty(const Property* property) const;
    bool isLayoutProperty(const Property* property) const;
    bool isFontProperty(const Property* property) const;
    bool isPositionProperty(const Property* property) const;

    void onPropertyChanged(Property* property) override;

private:
    void addLocationProperties();
    void addThumbnailProperties();
    void addCellProperties();
    void addInfoProperties();
    void addDebugProperties();

    bool isShown(const Property* property) const;
    void updateVisibility();

    const CoreMembers& members;
};

} // namespace kelm
