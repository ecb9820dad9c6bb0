/*
 * Declares the preferences of the render history and keeps them in step with the settings record
 * that the host stores, the project folder that it supplies and the entries that the dialog shows.
 * The constructor creates the properties through the add steps; later changes arrive in
 * onPropertyChanged, which refreshes visibility, creates or asks for the project folder and sends
 * changed settings to the host. A record from the host enters through setHistorySettings under a
 * notification hold, so it takes the same path with a null property. The query methods let callers
 * sort a change by what it touches.
 */
#include "kelm2/core/preferences/history_properties.h"

#include "foundation/files/file_system.h"
#include "foundation/files/path.h"
#include "kelm2/core/core_members.h"

#include <cmath>
#include <limits>

namespace kelm {

namespace {

constexpr const char* kProjectSubfolder = "kelm_history";

/// Width over height, by the value of "thumb_aspect".
constexpr double kThumbnailAspects[] = {0.75,      0.8,        1.0, 1.25,
                                        4.0 / 3.0, 16.0 / 9.0, 2.0, 7.0 / 3.0};

// Clamps before the cast, because converting a double outside the range of int is undefined. The
// largest int as a base, times 7/3, thus yields the largest int again.
int floorToInt(double value)
{
    using Limits = std::numeric_limits<int>;
    return static_cast<int>(std::clamp<double>(std::floor(value), Limits::min(), Limits::max()));
}

} // namespace

HistoryProperties::HistoryProperties(PropertyOwnerManager& manager, const CoreMembers& members)
    : PreferenceGroup(manager, "History Properties"), members(members)
{
    historyEnabled = addBool(untranslated("history_enabled", "启用", "是否启用历史记录."), false);
    addLocationProperties();
    addThumbnailProperties();
    addCellProperties();
    addInfoProperties();
    addDebugProperties();

    // Must follow the add steps: isShown reads properties that they assign, and those pointers
    // hold nothing usable before. As historyEnabled starts false, the other properties start
    // hidden.
    updateVisibility();
}

void HistoryProperties::addLocationProperties()
{
    addRollout(untranslated("rollout_location", "位置"));
    useProjectPath = addBool(untranslated("use_project_path", "使用项目路径",
                                          "启用后，将使用来自主机应用程序的项目路径."),
                             false);
    path = addString(untranslated("path", "历史目录", "包含历史图像的目录."), SK_DIRECTORY, "");
    maxSize = addInt(untranslated("max_size", "磁盘最大空间 (MB)", "磁盘上的最大历史大小（MB）."),
                     10000, {}, {100, 50000}, {1, 10000000});
    autoSave = addBool(
        untranslated("auto_save", "自动保存", "启用后，渲染将在停止渲染时自动保存到历史记录中."),
        false);
    autoSaveCompleted = addBool(untranslated("auto_save_completed", "仅自动保存完成",
                                             "启用后，仅当完成时才会自动保存渲染."),
                                false);
    autoLoadLayers = addBool(
        untranslated("auto_load_layers", "自动加载图层", "启用后，从历史加载图像也将加载其图层树."),
        true);
    resizeOnLoad = addBool(untranslated("resize_on_load", "加载并调整",
                                        "启用时，从历史记录加载图像也将调整KELM大小以适应."),
                           false);
    // Filled by setProjectPath rather than by the user, hence hidden and kept out of the saved
    // text. isShown repeats the hiding, since updateVisibility rewrites that flag.
    projPath = addString(
        untranslated("proj_path", "项目路径", nullptr, PROPERTY_HIDDEN | PROPERTY_NOT_SAVED),
        SK_DIRECTORY, "");
    addRollout({"rollout_location_end"});
}

void HistoryProperties::addThumbnailProperties()
{
    addRollout(untranslated("rollout_thumb", "位置和缩略图"));
    historyUiPosition =
        addEnum(untranslated("history_ui_position", "History Position",
                             "The position of the history relative to the render view.",
                             PROPERTY_INT_RADIO),
                0, {}, {{0, verbatim("左")}, {1, verbatim("底部")}});
    thumbWidth = addInt(untranslated("thumb_width", "最小缩略图宽度", "历史图像缩略图的最小宽度."),
                        128, {}, {32, 256});
    thumbHeight =
        addInt(untranslated("thumb_height", "最小缩略图高度", "历史图像缩略图的最小高度."), 72, {},
               {32, 256});
    // The item values are indices into kThumbnailAspects, so both lists must keep the same order
    // and length. The default 5 picks 16.0 / 9.0.
    thumbAspect = addEnum(
        untranslated("thumb_aspect", "缩略图纵横比", "历史图像缩略图的宽高比.", PROPERTY_INT_RADIO),
        5, {},
        {{0, verbatim("3:4")},
         {1, verbatim("4:5")},
         {2, verbatim("1:1")},
         {3, verbatim("5:4")},
         {4, verbatim("4:3")},
         {5, verbatim("16:9")},
         {6, verbatim("2:1")},
         {7, verbatim("21:9")}});
    thumbFit = addEnum(
        untranslated("thumb_fit", "Thumbnail Fit",
                     "How to fit the thumbnail stored on disk to the current thumbnail size.",
                     PROPERTY_INT_RADIO),
        1, {}, {{0, verbatim("居中")}, {1, verbatim("适合内部")}, {2, verbatim("适合外")}});
    historyUiShowScrollbar =
        addBool(untranslated("history_ui_show_scrollbar", "Show scroll bar",
                             "如启用，历史用户界面将显示滚动条.", PROPERTY_NOT_IN_PANEL),
                false);
    addRollout({"rollout_thumb_end"});
}

void HistoryProperties::addCellProperties()
{
    const auto addMargin = [this](const char* name, const char* label, const char* description) {
        return addInt(untranslated(name, label, description), 1, {}, {0, 50});
    };

    addRollout(untranslated("rollout_cell", "单元格边距"));
    cellMarginLeft =
        addMargin("cell_margin_left", "单元格边 - 左", "从缩略图左边缘到单元格左边缘的距离.");
    cellMarginTop =
        addMargin("cell_margin_top", "单元格边 - 顶", "从缩略图的上边缘到单元格的上边缘的距离.");
    cellMarginRight =
        addMargin("cell_margin_right", "单元格边 - 右", "缩略图右边缘到单元格右边缘的距离.");
    cellMarginBottom =
        addMargin("cell_margin_bottom", "单元格边 - 底", "从缩略图底边到单元格底边的距离.");
    addRollout({"rollout_cell_end"});
}

void HistoryProperties::addInfoProperties()
{
    const auto addFontSize = [this](const char* name, const char* label) {
        return addInt(untranslated(name, label), 10, {}, {4, 50});
    };
    // The scale ends at 255, not 100, so the default of 100 is about 39 percent opaque.
    const auto addOpacity = [this](const char* name, const char* label) {
        return addInt(untranslated(name, label), 100, {}, {0, 255});
    };
    // The item values must stay those of InfoVisibility; the default 1 is OnHistoryHover.
    const auto addVisibility = [this](const char* name, const char* label) {
        return addEnum(untranslated(name, label, nullptr, PROPERTY_INT_COMBO), 1, {},
                       {{0, verbatim("总是")},
                        {1, verbatim("在历史悬停")},
                        {2, verbatim("在图像悬停")},
                        {3, verbatim("从不")}});
    };

    addRollout(untranslated("rollout_info", "信息字体和背景"));
    fontSizeRes = addFontSize("font_size_res", "字体大小-分辨率和时间");
    fontSizeNote = addFontSize("font_size_note", "字体大小 - 注释");
    fontSizeShortcut = addFontSize("font_size_shortcut", "字体大小 - 快捷键");
    bgOpacityRes = addOpacity("bg_opacity_res", "背景不透明 - 分辨率和时间");
    bgOpacityNote = addOpacity("bg_opacity_note", "背景不透明 - 注释");
    bgOpacityCompareLetter = addOpacity("bg_opacity_compare_letter", "背景不透明 - 比较字符");
    showInfoRes = addVisibility("show_info_res", "显示分辨率/时间");
    showInfoNote = addVisibility("show_info_note", "显注释/名");
    showShortcutKey = addVisibility("show_shortcut_key", "显示快捷键");
    addRollout({"rollout_info_end"});
}

void HistoryProperties::addDebugProperties()
{
    addRollout(untranslated("rollout_debug", "调试"));
    drawUpdateRect = addBool(untranslated("draw_update_rect", "绘制更新矩形"), false);
    showLastPaintTime = addBool(untranslated("show_last_paint_time", "显示上次时间"), false);
    addRollout({"rollout_debug_end"});
}

HistorySettings HistoryProperties::getHistorySettings() const
{
    HistorySettings settings;
    settings.enabled = historyEnabled->getValue();
    // Leaves the last byte of the field untouched; a longer path is cut to fit.
    path->getValue().view().copy(settings.path, sizeof settings.path - 1);
    settings.maxSize = maxSize->getValue();
    // The completed-only bit is reported even while autoSave is off, although isShown hides its
    // property then. Both switches on give both bits, and both off give 0.
    settings.autoSaveBits =
        (autoSave->getValue() ? HistorySettings::kAutoSave : 0) |
        (autoSaveCompleted->getValue() ? HistorySettings::kAutoSaveCompletedOnly : 0);
    settings.autoLoadLayers = autoLoadLayers->getValue();
    settings.useProjectPath = useProjectPath->getValue();
    settings.resizeOnLoad = resizeOnLoad->getValue();
    return settings;
}

void HistoryProperties::setHistorySettings(const HistorySettings& settings)
{
    // The host may have filled the field to the last byte.
    const std::string_view field(settings.path, sizeof settings.path - 1);

    // Without the hold, each setter below could reach onPropertyChanged with its own property and
    // send the host a record that is only partly taken over.
    const PropertyNotifyHold hold(*this);
    historyEnabled->setValue(settings.enabled != 0);
    // Takes the text up to the first null character. If there is none, find returns npos and
    // substr keeps the whole view.
    path->forceValue(CharString(field.substr(0, field.find('\0'))));
    maxSize->setValue(settings.maxSize);
    autoSave->setValue((settings.autoSaveBits & HistorySettings::kAutoSave) != 0);
    autoSaveCompleted->setValue((settings.autoSaveBits & HistorySettings::kAutoSaveCompletedOnly) !=
                                0);
    autoLoadLayers->setValue(settings.autoLoadLayers != 0);
    useProjectPath->setValue(settings.useProjectPath != 0);
    resizeOnLoad->setValue(settings.resizeOnLoad != 0);
}

// Sets projPath to the history's own subfolder, so "/jobs/shot" leads to
// "/jobs/shot/kelm_history". The change then reaches onPropertyChanged, which creates that folder.
// After an empty text the folder of the previous project stays in force.
void HistoryProperties::setProjectPath(const CharString& projectFolder)
{
    if (!projectFolder.empty())
        projPath->setValue(TUtils::joinPath(projectFolder, kProjectSubfolder));
}

void HistoryProperties::requestProjectPath() const
{
    if (useProjectPath->getValue())
        members.sendToHost(HostCommand::ProjectPathWanted);
}

// An empty projPath and a folder that already exists both count as success, so repeated calls do
// no harm. The result is an error only when creating the path fails.
ErrorChain HistoryProperties::createProjectFolder() const
{
    const CharString folder = projPath->getValue();
    if (folder.empty() || TUtils::fileExists(folder))
        return {};
    return TUtils::createPath(folder);
}

// With useProjectPath on, the result stays empty until setProjectPath has delivered a folder; the
// user's own path is not used in its place.
CharString HistoryProperties::getHistoryFolder() const
{
    return (useProjectPath->getValue() ? projPath : path)->getValue();
}

// The side that `base` does not give is rounded down. At 16:9 a base of 100 gives 100 by 56 in a
// pane on the left (56.25) and 177 by 100 at the bottom (177.78). A stored position other than
// Left counts as the bottom.
Size HistoryProperties::getThumbnailSize(int base) const
{
    // A negative stored value turns into a huge index, so the single comparison below catches both
    // ends of the range and falls back to a square.
    const auto index = static_cast<std::size_t>(thumbAspect->getValue());
    const double aspect = index < std::size(kThumbnailAspects) ? kThumbnailAspects[index] : 1.0;

    if (HistoryPosition{historyUiPosition->getValue()} == HistoryPosition::Left)
        return {base, floorToInt(base / aspect)};
    return {floorToInt(base * aspect), base};
}

// Must list exactly the properties that getHistorySettings and setHistorySettings carry. The list
// decides both what is sent to the host and what HistorySaveFilter keeps out of the preferences
// text, so a setting missing here would be saved there and its change not sent.
bool HistoryProperties::isHistorySetting(const Property* property) const
{
    return concerns(property, {historyEnabled, path, maxSize, autoSave, autoSaveCompleted,
                               autoLoadLayers, useProjectPath, resizeOnLoad});
}

bool HistoryProperties::isFolderProperty(const Property* property) const
{
    return concerns(property, {historyEnabled, useProjectPath, path, projPath});
}

// Includes the font properties, so a font change answers true here and in isFontProperty. Apart
// from a null change, nothing is both an info and a layout property; thumbFit counts as info,
// thumbAspect as layout.
bool HistoryProperties::isInfoProperty(const Property* property) const
{
    return isFontProperty(property) ||
           concerns(property, {thumbFit, bgOpacityRes, bgOpacityNote, bgOpacityCompareLetter,
                               showInfoRes, showInfoNote, showShortcutKey});
}

bool HistoryProperties::isLayoutProperty(const Property* property) const
{
    return concerns(property, {historyUiPosition, thumbWidth, thumbHeight, thumbAspect,
                               cellMarginLeft, cellMarginTop, cellMarginRight, cellMarginBottom});
}

bool HistoryProperties::isFontProperty(const Property* property) const
{
    return concerns(property, {fontSizeRes, fontSizeNote, fontSizeShortcut});
}

bool HistoryProperties::isPositionProperty(const Property* property) const
{
    return concerns(property, {historyUiPosition});
}

// A null property stands for a change of unknown extent: it runs the first three steps and skips
// the last. A change of historyEnabled refreshes visibility, asks for the project path and then
// sends the settings.
void HistoryProperties::onPropertyChanged(Property* property)
{
    // These are the four properties whose values isShown reads; a new condition there needs its
    // property added here.
    if (concerns(property, {historyEnabled, useProjectPath, autoSave, historyUiPosition}))
        updateVisibility();
    // A failure has no one to go to from a notification, so it is dropped; direct callers of
    // createProjectFolder receive it.
    if (concerns(property, {projPath}))
        createProjectFolder().ignore();
    if (concerns(property, {historyEnabled, useProjectPath}))
        requestProjectPath();

    // The null test is needed because isHistorySetting is true for null; without it a record just
    // received from the host would be sent back.
    if (property && isHistorySetting(property)) {
        // The host gets a pointer to this local record, which is valid only until sendToHost
        // returns.
        const HistorySettings settings = getHistorySettings();
        members.sendToHost(HostCommand::HistorySettingsChanged,
                           reinterpret_cast<std::intptr_t>(&settings));
    }
}

// The order of the tests matters. historyEnabled comes first, or switching the history off would
// hide the switch that turns it on again; the later rules apply only while the history is enabled.
bool HistoryProperties::isShown(const Property* property) const
{
    if (property == historyEnabled)
        return true;
    if (property == projPath || !historyEnabled->getValue())
        return false;

    const HistoryPosition position{historyUiPosition->getValue()};
    if (property == thumbWidth)
        return position == HistoryPosition::Left;
    if (property == thumbHeight)
        return position == HistoryPosition::Bottom;
    if (property == path)
        return !useProjectPath->getValue();
    if (property == autoSaveCompleted)
        return autoSave->getValue();
    return true;
}

void HistoryProperties::updateVisibility()
{
    for (Property* property : getProperties())
        property->updateFlag(PROPERTY_HIDDEN, !isShown(property));
}

} // namespace kelm
