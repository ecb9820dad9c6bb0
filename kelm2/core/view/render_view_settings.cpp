/*
 * Builds the set of properties that steer the render view and reads them back. The constructor
 * adds one property per pointer to the owner's list, with a key, a label and a default, and the
 * const pointers then stay fixed for the object's life. The two inline readers and
 * `getRenderRegion` fetch the present values through these pointers.
 */
#include "kelm2/core/view/render_view_settings.h"

namespace kelm {

namespace {

/// The label is also the tooltip, and neither is translated.
PropertyDesc untranslated(const char* name, const char* label)
{
    return {name, verbatim(label), verbatim(label)};
}

} // namespace

// The properties are added in the order in which the class declares its pointers, whatever order
// stands here. The corners start at -1 each, which gives a region of zero width and height.
// `viewAlpha` alone carries `PROPERTY_NOT_SAVED`.
RenderViewSettings::RenderViewSettings(PropertyOwnerManager& manager)
    : PropertyOwner(manager),
      enableRenderRegion(addBool(untranslated("enable_render_region", "区域渲染"), false)),
      renderRegionX0(addDouble(untranslated("render_region_x0", "Region render upper left X"), -1)),
      renderRegionY0(addDouble(untranslated("render_region_y0", "Region render upper left Y"), -1)),
      renderRegionX1(
          addDouble(untranslated("render_region_x1", "Region render bottom right X"), -1)),
      renderRegionY1(
          addDouble(untranslated("render_region_y1", "Region render bottom right Y"), -1)),
      viewRed(addBool({"view_red", "View red channel"}, true)),
      viewGreen(addBool({"view_green", "查看 绿 通道"}, true)),
      viewBlue(addBool({"view_blue", "查看 蓝 通道"}, true)),
      viewMono(addBool({"view_mono", "单色模式"}, false)),
      viewAlpha(addBool({"view_alpha", "切换到 alpha 通道", PROPERTY_NOT_SAVED}, false)),
      colorClampMode(
          addEnum({"color_clamp_mode", PROPERTY_INT_RADIO}, kForceClamping, nullptr,
                  {{kForceClamping, "强制颜色钳制"}, {kShowClampedColors, "查看固定颜色"}})),
      colorClampOn(addBool({"color_clamp_on"}, true)),
      pixelInfoLocked(addBool({"pixel_info_locked", "L", "锁定像素信息坐标"}, false)),
      pixelInfoCorrectedColors(
          addBool({"pixel_info_corrected_colors", "CC", "显示校正的颜色"}, false))
{}

const char* RenderViewSettings::getTypeName() const
{
    return "渲染窗口";
}

CharString RenderViewSettings::getDisplayName() const
{
    return getTypeName();
}

NormRect RenderViewSettings::getRenderRegion() const
{
    // The corners come out as stored, neither sorted nor cut to the image.
    return {renderRegionX0->getValue(), renderRegionY0->getValue(), renderRegionX1->getValue(),
            renderRegionY1->getValue()};
}

} // namespace kelm
