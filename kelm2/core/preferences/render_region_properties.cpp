/*
 * Declares the preferences for how the handles of the render region look, where they sit and how
 * easily they are caught. It is all done once in the constructor; no property here depends on
 * another, so changes need no handling.
 */
#include "kelm2/core/preferences/render_region_properties.h"

namespace kelm {

RenderRegionProperties::RenderRegionProperties(PropertyOwnerManager& manager)
    : PreferenceGroup(manager, "Render Region Properties")
{
    const char* const inPixels = "该值以像素为单位.";
    handleThickness = addInt({"handle_thickness", "厚度", inPixels}, 4, {}, {1, 30});
    handleOpacity = addInt({"handle_opacity", "透明"}, 120, {}, {0, 255});
    // The lower limit is below zero because handles may also lie inside the frame.
    handleDistance = addInt({"handle_distance", "距离", inPixels}, 4, {}, {-5, 30});
    handleHitTolerance = addInt({"handle_hit_tolerance", "选中容差", inPixels}, 12, {}, {0, 100});

    const char* const asFraction = "该值是宽度/高度的一部分.";
    const PropertyText middle = inContext("中间比", "Render region handle ratios");
    // These three scale with the region where the values above are fixed pixels: on a region 400
    // pixels wide, 0.1 means 40 pixels and 0.2 means 80.
    handleCornerRatio = addFloat({"handle_corner_ratio", "转角比", asFraction}, 0.1f, {}, {0, 1});
    handleMiddleRatio = addFloat({"handle_middle_ratio", middle, asFraction}, 0.2f, {}, {0, 1});
    handleMoveRatio = addFloat({"handle_move_ratio", "移动率", asFraction}, 0.2f, {}, {0, 1});

    controlsDrawOnHoverOnly = addBool(
        {"controls_draw_on_hover_only", "仅在悬停时显示控件", "仅在鼠标关闭时显示控件."}, true);
    regionCenterMove =
        addBool({"region_center_move", "用十字线移动区域", "通过拖动十字线移动区域."}, true);
    handleFillRects = addBool({"handle_fill_rects", "填充矩形"}, true);
    handleDrawOutlines = addBool({"handle_draw_outlines", "绘制轮廓"}, true);
    handleDrawHitRects = addBool(
        {"handle_draw_hit_rects", "绘制选中矩形", "选中矩形稍微大一点，以便于选择控制柄."}, false);
    showRectTexts = addBool({"show_rect_texts", "显示区域大小", "显示区域大小和文本"}, true);
}

} // namespace kelm
