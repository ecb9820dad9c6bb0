/*
 * Fills a table of icons by id from two sources, single files that a user's folder can override
 * and cells cut from built-in strips, and serves copies from it. Loading compares the icon side
 * and the folder list with those of the last load and does its work only when one of them differs.
 * It then reads both sources, wraps the icons for their disabled look, and last sets the few that
 * are special or share another's picture. Until the first load, lookups give empty icons.
 */
#include "utils/kelm2/kelm2_qt/src/common/icon_store.h"

#include "foundation/environment.h"
#include "utils/kelm2/kelm2_qt/src/common/dimming_icon.h"
#include "utils/kelm2/kelm2_qt/src/common/qt_text.h"
#include "utils/kelm2/kelm2_qt/src/common/ui_context.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace kelm {
namespace {

/// Users replace icons by these names, so the misspelt ones stay.
constexpr struct {
    IconId id;
    const char* name;
} kIconFiles[] = {
    {kIconCompareHorizontal, "a_b_hor_compare.svg"},
    {kIconCompareVertical, "a_b_ver_compare.svg"},
    {kIconCompareFour, "abcd_compare.svg"},
    {kIconSaveToHistory, "save_to_history.svg"},
    {kIconLoadFromHistory, "load_to_kelm.svg"},
    {kIconRemoveFromHistory, "remove_from_history.svg"},
    {kIconDisplayCorrection, "display_correction.svg"},
    {kIconFolder, "folder.svg"},
    {kIconColorBalance, "color_balance.svg"},
    {kIconConstant, "constant.svg"},
    {kIconExposure, "exposure.svg"},
    {kIconHueSaturation, "hue_saturation.svg"},
    {kIconLut, "lut.svg"},
    {kIconWhiteBalance, "white_balance.svg"},
    {kIconRenderElement, "render_element.svg"},
    {kIconSorvel, "sorvel.svg"},
    {kIconLensEffect, "lens_effect.svg"},
    {kIconDenoiser, "denoiser.svg"},
    {kIconLayerOn, "on_off_switches_on_the_left.svg"},
    {kIconCreateLayer, "create_layer.svg"},
    {kIconDeleteLayer, "delete_selected_layer.svg"},
    {kIconSaveLayers, "save_layer_tree_preset.svg"},
    {kIconLoadLayers, "load_layer_tree_preset.svg"},
    {kIconLayerPresets, "layer_presets.svg"},
    {kIconSubRowArrow, "arrow_down.svg"},
    {kIconChannelRed, "channel_red.svg"},
    {kIconChannelGreen, "channel_green.svg"},
    {kIconChannelBlue, "channel_blue.svg"},
    {kIconChannelAlpha, "channel_alpha.svg"},
    {kIconMonochrome, "monochromatic_mode.svg"},
    {kIconSaveCurrent, "save_current.svg"},
    {kIconSaveAllSeparate, "save_all_separate.svg"},
    {kIconSaveAllSingle, "save_all_single.svg"},
    {kIconLoadImage, "load_image.svg"},
    {kIconCopyChannel, "copy_curr_chan.svg"},
    {kIconClearImage, "clear_image.svg"},
    {kIconDuplicateToHost, "dublicate_to_x_frame_buffer.svg"},
    {kIconFollowMouse, "follow_mouse.svg"},
    {kIconFollowMouseLocked, "follow_mouse_locked.svg"},
    {kIconRenderRegion, "render_region.svg"},
    {kIconLinkToGravik, "to_gravik.svg"},
    {kIconResolution10, "10.svg"},
    {kIconResolution25, "25.svg"},
    {kIconResolution50, "50.svg"},
    {kIconResolution75, "75.svg"},
    {kIconResolution110, "110.svg"},
    {kIconResolution125, "125.svg"},
    {kIconResolution150, "150.svg"},
    {kIconIsolateSelected, "isolate_selected.svg"},
    {kIconIsolateLocked, "isolate_locked_selection.svg"},
    {kIconLighting, "lighting.svg"},
    {kIconAmbientOcclusion, "ambient_occlusion.svg"},
    {kIconWireframe, "wireframe.svg"},
    {kIconNormals, "normals.svg"},
    {kIconUvs, "uvs.svg"},
    {kIconBarycentric, "barycentric_coordinates.svg"},
    {kIconRefresh, "refresh.svg"},
    {kIconStartInteractive, "start_interacrtive.svg"},
    {kIconStopRendering, "stop_rendering.svg"},
    {kIconRenderLast, "render_last.svg"},
    {kIconColorClamping, "color_clamping.svg"},
    {kIconViewClamped, "view_clapmed_colors.svg"},
    {kIconNoColorSpace, "none.svg"},
    {kIconSrgb, "srgb.svg"},
    {kIconGamma22, "gamma_2_2.svg"},
    {kIconIcc, "icc.svg"},
    {kIconOcio, "ocio.svg"},
    {kIconUsePixelAspect, "use_pixel_aspect.svg"},
    {kIconShowLog, "show_log.svg"},
    {kIconRedCyan, "red_cyan.svg"},
    {kIconGreenMagenta, "green_magenta.svg"},
    {kIconZoom50, "zoom_50.svg"},
    {kIconZoom100, "zoom_100.svg"},
    {kIconZoom150, "zoom_150.svg"},
    {kIconSourceRgb, "source_rgb.svg"},
    {kIconSourceComposite, "source_composite.svg"},
    {kIconPixelInfoLock, "pixel_info_lock.svg"},
    {kIconPixelInfoCorrected, "pixel_info_cc.svg"},
    {kIconSettings, "kelm_settings.svg"},
    {kIconColorPicker, "color_picker.svg"},
};

/// Icons that cannot be replaced: square cells of the built-in strips.
constexpr struct {
    IconId id;
    const char* strip;
    // Counted from 0 at the left end of the strip.
    int cell;
} kStripCells[] = {
    {kIconWindow, ":/strips/history.svg", 3},     {kIconCurves, ":/strips/layers.svg", 8},
    {kIconLevels, ":/strips/layers.svg", 7},      {kIconExternalImage, ":/strips/layers.svg", 10},
    {kIconRgbEffects, ":/strips/toolbar.svg", 1}, {kIconPause, ":/strips/render.svg", 1},
    {kIconSetA, ":/strips/history.svg", 6},       {kIconSetB, ":/strips/history.svg", 7},
    {kIconShowHide, ":/strips/rollout.svg", 1},
};

// Renders one cell of a strip by pointing the renderer's view box at it, so that the cell alone
// fills the pixmap.
QIcon iconFromStrip(const QString& strip, int cell)
{
    QSvgRenderer renderer(strip);
    // Cells are squares as high as the strip: with a height of 24, cell 3 begins at x = 72.
    const int cellSize = renderer.defaultSize().height();
    renderer.setViewBox(QRect(cell * cellSize, 0, cellSize, cellSize));

    // Qt never enlarges a pixmap, so dense screens need a larger one to choose from.
    QIcon icon;
    for (const int side : {cellSize, 2 * cellSize}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        // The painter must let go of the pixmap before the icon takes a copy of it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

/// Empty when no folder of the search path has the file.
QIcon iconFromFile(const char* name)
{
    // The prefix stands for the search path that `loadIcons` sets, so that must be set first.
    const QString path = QStringLiteral("icons:") + name;
    // Qt does not count an icon as null when it was made from the name of a missing file, so the
    // later null check would take it for a usable one.
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

QStringList iconFolders()
{
    // Qt takes the first match, so the user's folder goes before the built-in one, which supplies
    // whatever the user's folder lacks. The variable is read on each call, so a changed folder
    // leads to a new load.
    QStringList folders;
    if (TUtils::CharString folder; TUtils::readEnvVariable("TOVAN_KELM2_ICONSPATH", folder))
        folders << toQtPath(folder);
    return folders << ":icons";
}

} // namespace

void IconStore::loadIcons()
{
    // New icons bring new keys into Qt's pixmap cache, which keeps many of them after their
    // pictures are gone: icons made anew for every window let the heap grow with each window.
    const int side = context.iconSize().width();
    const QStringList folders = iconFolders();
    // The side follows the scale: 24 pixels at 1.0 and 36 at 1.5. Going from one to the other
    // loads everything again, while a second window at the same scale and with the same folders
    // returns here and shares the icons.
    if (side == loadedSide && folders == loadedFolders)
        return;
    loadedSide = side;
    loadedFolders = folders;

    // This replaces the earlier list for the prefix and must come before the first file is looked
    // up, or icons would be sought in the old folders.
    QDir::setSearchPaths("icons", folders);
    for (const auto& [id, name] : kIconFiles)
        icons[id] = iconFromFile(name);
    // The ids of this table do not occur in the one above, so neither loop overwrites the other's
    // icons.
    for (const auto& [id, strip, cell] : kStripCells)
        icons[id] = iconFromStrip(strip, cell);

    // The window icon stays as it is, since window managers ask for its list of sizes.
    for (int id = kIconWindow + 1; id < kIconCount; ++id)
        icons[id] = withDimmedDisabledLook(icons[id]);

    // This icon has a disabled picture of its own, so it replaces the wrapped one, whose engine
    // would fade the normal picture instead. It is therefore built after the wrapping. Both
    // pictures have the one size `side`, and if the disabled file is missing, the null pixmap adds
    // nothing.
    QIcon twoStates(icons[kIconDeleteLayer].pixmap(side));
    twoStates.addPixmap(iconFromFile("delete_selected_layer_disabled.svg").pixmap(side),
                        QIcon::Disabled);
    icons[kIconDeleteLayer] = twoStates;

    // These ids have no entry in either table and share the picture of another id. Copied after
    // the wrapping, they take over its disabled look as well; the last one comes from the window
    // icon, which is not wrapped.
    icons[kIconOpenFile] = icons[kIconLoadLayers];
    icons[kIconRecentList] = icons[kIconLayerPresets];
    icons[kIconDefaultLayer] = icons[kIconWindow];
}

QIcon IconStore::getIcon(int id) const
{
    // The id is a plain int, so both ends are checked before it indexes the array. The copy is
    // cheap, since Qt's icons share their data.
    return id >= 0 && id < kIconCount ? icons[id] : QIcon();
}

} // namespace kelm
