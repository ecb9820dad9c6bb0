/*
 * Declares the preferences for zooming, comparing, panning and bucket outlines in the render view.
 * The constructor builds them group by group, and afterwards the only upkeep is to show the one
 * keyboard pan distance that matches the chosen pan mode.
 */
#include "kelm2/core/preferences/render_view_properties.h"

namespace kelm {

RenderViewProperties::RenderViewProperties(PropertyOwnerManager& manager)
    : PreferenceGroup(manager, "Render View Properties")
{
    addZoomProperties();
    addCompareProperties();
    addPanProperties();
    bucketOutlineDrawMode = addEnum(
        {"bucket_outline_draw_mode", "渲染块轮廓", "如何绘制渲染块的轮廓.", PROPERTY_INT_COMBO}, 0,
        {}, {{0, "不同颜色的渲染块"}, {1, "白色"}, {2, "黑色"}, {3, "无"}});
    addDebugProperties();

    // Has to come after addPanProperties, which assigns the three properties that it uses.
    updatePanVisibility();
}

void RenderViewProperties::addZoomProperties()
{
    addRollout({"rollout_zoom", "缩放"});
    // The steps multiply, so three wheel steps at the default 2 make a factor of 8. The lower
    // limit lies above 1, where a step would change nothing.
    zoomMultiplier = addFloat({"zoom_multiplier", "缩放倍增器", "使用鼠标滚轮单击一次的缩放倍增."},
                              2, {}, {1.15f, 2});
    // At 0.25, a view 1000 pixels wide may show 250 pixels beyond the image.
    outsideMargin = addFloat({"outside_margin", "外边界", "允许在显示图像之外显示区域的小数."},
                             0.25f, {}, {0, 1});
    addRollout({"rollout_zoom_end"});
}

void RenderViewProperties::addCompareProperties()
{
    addRollout({"rollout_compare", "比较"});
    compareFitMode = addEnum(
        {"compare_fit_mode", "比较适合模式", "不同分辨率下比较图像差异.", PROPERTY_INT_COMBO}, 0,
        {}, {{0, "水平"}, {1, "垂直"}, {2, "居中"}});
    splitHitTolerance = addInt({"split_hit_tolerance", "分割适应容差",
                                "当确定分割线足够近可以用鼠标拖动时，分割线周围的像素数."},
                               20, {}, {1, 100});
    zoomOnSplit = addBool({"zoom_on_split", "放大拆分",
                           "如果选中，则在历史比较模式下放大/缩小时，将围绕拆分位置居中."},
                          true);
    addRollout({"rollout_compare_end"});
}

void RenderViewProperties::addPanProperties()
{
    addRollout({"rollout_pan", "键盘 Pan"});
    useOldKeyboardPan = addBool(
        {"use_old_kelm_keyboard_pan", "使用 KELM 3.x 键盘 pan", "启用，则平移量以像素为单位."},
        false);
    keyboardPanImgPixels = addInt({"keyboard_pan_img_pixels", "键盘平移图像像素"}, 8, {}, {1, 48});
    // A fraction of 0.05 pans a view 1000 pixels wide by 50 pixels, or by 200 with Shift at the
    // default multiplier of 4.
    keyboardPanDisplayFraction = addFloat(
        {"keyboard_pan_display_fraction", "键盘平移显示小数", "键盘平移作为显示区域的一部分."},
        0.05f, {}, {0.01f, 0.5f});
    keyboardPanShiftMultiplier =
        addInt({"keyboard_pan_shift_multiplier", "键盘平移倍增器", "按下Shift键时平移量的倍数."}, 4,
               {}, {2, 16});
    addRollout({"rollout_pan_end"});
}

void RenderViewProperties::addDebugProperties()
{
    addRollout({"rollout_debug", "调试"});
    drawUpdateRect = addBool({"draw_update_rect", "绘制更新矩形"}, false);
    updateAllOnRenderRegion =
        addBool({"update_all_on_render_region", "在渲染区域更改时更新整个组件"}, false);
    showLastPaintTime = addBool({"show_last_paint_time", "显示上次时间"}, false);
    addRollout({"rollout_debug_end"});
}

// A null change also refreshes the flags, since it may have altered useOldKeyboardPan.
void RenderViewProperties::onPropertyChanged(Property* property)
{
    if (concerns(property, {useOldKeyboardPan}))
        updatePanVisibility();
}

// Hides exactly one of the two distances. The Shift multiplier is left alone, as it serves both
// modes.
void RenderViewProperties::updatePanVisibility()
{
    const bool inPixels = useOldKeyboardPan->getValue();
    keyboardPanImgPixels->updateFlag(PROPERTY_HIDDEN, !inPixels);
    keyboardPanDisplayFraction->updateFlag(PROPERTY_HIDDEN, inPixels);
}

} // namespace kelm
