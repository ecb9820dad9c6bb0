/*
 * Describes the lens panel as a constant table, one LensRow after another. Small constexpr
 * builders fill in what the rows of one kind share, kRows strings their results together, and
 * withoutRun and withSpinBox change one trait of a finished row. Nesting is by position alone: a
 * line or section stays open until its kEnd, and a section's check box and folded row stand right
 * before it. A pointer to member ties a row to its field in the host's record, so adding a setting
 * takes a field there and a row here.
 */
#include "kelm2/layers/effects/lens_rows.h"

#include <limits>

namespace kelm {
namespace {

using S = SettingsLensEffects;
using Kind = LensRow::Kind;
using Range = PropertyRange<double>;
using enum LensGate;

// One type of range, in doubles, serves the float rows and the whole-number rows alike.
constexpr Range kUnit{0, 1};
// Not interchangeable with kUnit: the middle is 50 for "scr_density", which uses this range, but
// 0.5 for "scr_strength", which uses the other.
constexpr Range kPercent{0, 100};
// A full turn either way, so the same direction can be given as -90 or as 270.
constexpr Range kAngle{-360, 360};
constexpr Range kZoom{1, 10};
// A double holds every 32-bit integer exactly, so both limits come through the conversion
// unchanged.
constexpr Range kAnyInt{std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};

// The record keeps its switches as 32-bit integers, hence the integer field. The field may be
// null: "use_filter_image" passes none, because a plain copy would store 1 where the record needs
// 0.
constexpr LensRow toggle(const char* key, const char* label, std::int32_t S::*field, LensGate gate)
{
    return {.kind = Kind::Switch, .key = key, .label = label, .gate = gate, .intField = field};
}

/// The switch in the header of the section that follows.
constexpr LensRow checkBox(const char* key, std::int32_t S::*field, LensGate gate)
{
    // The gate has to be that of the section and not that of the rows inside. "use_scratch" has
    // Aperture while its rows have Scratches; with Scratches for itself it would have to be on
    // already before anyone could switch it on.
    LensRow row = toggle(key, "", field, gate);
    // The section's header shows this switch, so it is kept from appearing as a row as well.
    // toggle leaves the flags at 0, so the assignment loses nothing.
    row.flags = PROPERTY_NOT_IN_PANEL;
    return row;
}

// Slider and spin box start with the same limits; withSpinBox parts them where typed values may go
// further. Rows that stand below a heading pass an empty label, as "grating_zoom" does below
// "grating_zoom_label".
constexpr LensRow number(const char* key, const char* label, float S::*field, Range range,
                         LensGate gate)
{
    return {.kind = Kind::Float,
            .key = key,
            .label = label,
            .gate = gate,
            .floatField = field,
            .slider = range,
            .spinBox = range};
}

// Takes no label, since "sides", "scr_multiglare_count" and "scr_seed" all stand in lines below
// headings that name them.
constexpr LensRow integer(const char* key, std::int32_t S::*field, Range range, LensGate gate)
{
    return {.kind = Kind::Int,
            .key = key,
            .gate = gate,
            .intField = field,
            .slider = range,
            .spinBox = range};
}

// The row keeps only a span of the items and owns none of them, so the array passed has to live as
// long as the table, as the two constants below do.
constexpr LensRow pattern(const char* key, std::int32_t S::*field,
                          std::span<const LensRow::Item> items, LensGate gate)
{
    return {.kind = Kind::Choice,
            .key = key,
            .label = "图案",
            .gate = gate,
            .flags = PROPERTY_INT_COMBO,
            .intField = field,
            .items = items};
}

// The one builder that sets textField. Its gate is that of the image the path names, so the path
// can be edited only while that image is in use.
constexpr LensRow path(const char* key, CharString S::*field, LensGate gate)
{
    return {.kind = Kind::Path, .key = key, .label = "路径", .gate = gate, .textField = field};
}

// Holds text and no setting, so there is nothing to save. Headings and values are matched by
// place: the second heading of a line names the second row of the next line, and both need the
// same gate to be enabled together. "scr_density_label" therefore has Scratches, like
// "scr_density", although its neighbours on both sides have RandomScratches.
constexpr LensRow heading(const char* key, const char* text, LensGate gate)
{
    return {.kind = Kind::Heading,
            .key = key,
            .label = text,
            .gate = gate,
            .flags = PROPERTY_NOT_SAVED};
}

// Folding changes the look of the panel and no setting of the effect, so it asks for no run and is
// not saved. There is no field to give a default, so the state starts from unboundDefault: 1 for
// true, 0 for false.
constexpr LensRow folded(const char* key, bool atFirst)
{
    return {.kind = Kind::Folded,
            .key = key,
            .flags = PROPERTY_NOT_IN_PANEL | PROPERTY_NOT_SAVED,
            .needsRun = false,
            .unboundDefault = atFirst ? 1.0f : 0.0f};
}

// Takes no gate, so the group itself is always enabled and its rows follow their own:
// "hwd_coldwarm_group" holds one row with Glare and one with Aperture. Each call needs a kEnd
// after its rows.
constexpr LensRow line(const char* key, const char* label = "")
{
    return {.kind = Kind::Line,
            .key = key,
            .label = label,
            .flags = PROPERTY_ROLLOUT_HORIZONTAL | PROPERTY_ROLLOUT_PLAIN};
}

// The check box is named by its key, which has to be spelled as in the checkBox row before the
// section. It is null where there is no switch for the whole: the aperture shape has separate
// switches inside for blades, grating and occlusion.
constexpr LensRow section(const char* key, const char* label, const char* checkBoxKey = nullptr,
                          LensGate gate = Always)
{
    return {.kind = Kind::Section,
            .key = key,
            .label = label,
            .gate = gate,
            .flags = PROPERTY_ROLLOUT_STATEFUL,
            .checkBox = checkBoxKey};
}

constexpr LensRow withoutRun(LensRow row)
{
    // The row came by value, so this changes a copy, and the call can stand inside the constant
    // table. The rows wrapped so, "hardware_accelerated" and "interactive", still have fields in
    // the record, and their values travel with the next push.
    row.needsRun = false;
    return row;
}

constexpr LensRow withSpinBox(Range range, LensRow row)
{
    // The slider keeps its narrower range for dragging. "glare_threshold" slides from 0 to 10 but
    // takes typed values up to 1e9, and "scr_seed" slides from -1000 to 1000 but takes any int.
    row.spinBox = range;
    return row;
}

// The defaults of LensRow already make an end: kind End, no key and no field. It closes whatever
// was opened last, so a section's kEnd comes after those of its lines; leaving one out would draw
// the rows that follow into the open group.
constexpr LensRow kEnd;

/// The layer weights the glare itself, so this has no field.
constexpr LensRow kGlareWeight{.kind = Kind::Float,
                               .key = "glare_weight",
                               .label = "强度",
                               .gate = Glare,
                               .needsRun = false,
                               .unboundDefault = 1,
                               .slider = {0, 10},
                               .spinBox = {0, 100}};

// Has no field, as pressing it is no setting. The layer recognizes this property in onEdited and
// has the host compute again even if nothing else has changed.
constexpr LensRow kUpdate{.kind = Kind::Command, .key = "update", .label = "更新", .gate = Glare};

// A run produces this picture, so a new one must not ask for another run, and it need not be
// saved.
constexpr LensRow kApertureImage{
    .kind = Kind::Image, .key = "aperture_image", .flags = PROPERTY_NOT_SAVED, .needsRun = false};

// The numbers are what scratchPattern in the host's record holds, so they cannot be reassigned
// here alone.
constexpr LensRow::Item kScratchPatterns[] = {{0, "随机"}, {1, "条纹"}, {2, "盒体"}, {3, "六边形"}};
// Numbered apart from the scratches, as there are no streaks here: the box is 1 and not 2, the
// hexagon 2 and not 3. The two lists cannot share their items.
constexpr LensRow::Item kDustPatterns[] = {{0, "随机"}, {1, "盒体"}, {2, "六边形"}};

// clang-format off
constexpr LensRow kRows[] = {
    folded("all_controls_rollout_state", false),
    toggle("glare_on", "启用光晕/眩光效果", &S::glareOn, Always),
    number("glare_size", "大小", &S::glareSize, kPercent, Glare),
    kGlareWeight,
    line("bloom_threshold_group"),
        number("bloom_weight", "光晕", &S::bloomWeight, kUnit, Aperture),
        withSpinBox({0, 1e9}, number("glare_threshold", "阈值", &S::glareThreshold, {0, 10}, Glare)),
    kEnd,
    line("rotation_saturation_group"),
        number("filter_rotation", "旋转", &S::filterRotation, kAngle, Glare),
        number("saturation", "饱和度", &S::saturation, {0, 2}, Glare),
    kEnd,
    line("hwd_coldwarm_group"),
        withoutRun(toggle("hardware_accelerated", "硬件加速", &S::hardwareAccelerated, Glare)),
        toggle("cold_warm", "冷/热", &S::coldWarm, Aperture),
    kEnd,
    line("interactive_group", "交互的"),
        withoutRun(toggle("interactive", "交互的", &S::interactive, Glare)),
        kUpdate,
    kEnd,

    folded("aperture_shape_rollout_state", true),
    section("aperture_shape_rollout", "孔径形状"),
        line("blades_on_group"),
            toggle("enable_blades", "叶片", &S::bladesOn, Aperture),
        kEnd,
        line("blades_label_group"),
            heading("sides_label", "边", Blades),
            heading("blades_rotation_label", "叶片旋转", Blades),
            heading("streak_blur_label", "条纹模糊", Blades),
        kEnd,
        line("blades_ctrl_group"),
            integer("sides", &S::bladeCount, {3, 12}, Blades),
            number("blades_rotation", "", &S::bladeRotation, kAngle, Blades),
            number("streak_blur", "", &S::streakBlur, kUnit, Blades),
        kEnd,

        line("grating_on_group"),
            toggle("use_grating", "周围光栅", &S::gratingOn, Aperture),
        kEnd,
        number("grating_density", "密度", &S::gratingDensity, kPercent, Grating),
        number("grating_length", "长度", &S::gratingLength, {5, 300}, Grating),
        line("grating_transform_label_group"),
            heading("grating_zoom_label", "缩放", Grating),
            heading("grating_slope_label", "坡度", Grating),
            heading("grating_strength_label", "力量", Grating),
        kEnd,
        line("grating_transform_group"),
            number("grating_zoom", "", &S::gratingZoom, kZoom, Grating),
            number("grating_slope", "", &S::gratingSlope, {-90, 90}, Grating),
            number("grating_strength", "", &S::gratingStrength, kUnit, Grating),
        kEnd,

        line("occlusion_on_group"),
            toggle("use_occlusion", "阻塞", &S::occlusionOn, Aperture),
        kEnd,
        line("symmetric_percent_group"),
            toggle("occlusion_symmetric", "对称的", &S::occlusionSymmetric, Occlusion),
            number("occlusion_percent", "百分", &S::occlusionPercent, kPercent, Occlusion),
        kEnd,
        line("rotation_arc_group"),
            number("occlusion_rotation", "旋转", &S::occlusionRotation, kAngle, Occlusion),
            number("occlusion_arc", "弧", &S::occlusionArc, kPercent, Occlusion),
        kEnd,
    kEnd,

    checkBox("use_scratch", &S::scratchesOn, Aperture),
    folded("lens_scratches_rollout_state", true),
    section("lens_scratches_rollout", "镜头划痕", "use_scratch", Aperture),
        line("symmetric_pattern_group"),
            toggle("scr_symmetric", "对称的", &S::scratchesSymmetric, RandomScratches),
            pattern("scr_pattern", &S::scratchPattern, kScratchPatterns, Scratches),
        kEnd,
        line("scr_shape_label_group"),
            heading("scr_multiglare_count_label", "条纹", RandomScratches),
            heading("scr_density_label", "密度", Scratches),
            heading("scr_length_label", "长度", RandomScratches),
        kEnd,
        line("scr_shape_group"),
            integer("scr_multiglare_count", &S::scratchMultiGlareCount, {1, 12}, RandomScratches),
            number("scr_density", "", &S::scratchDensity, kPercent, Scratches),
            number("scr_length", "", &S::scratchLength, kPercent, RandomScratches),
        kEnd,
        line("scr_random_label_group"),
            heading("scr_slope_variance_label", "斜度差异", Scratches),
            heading("scr_width_variance_label", "宽度差异", Scratches),
            heading("scr_seed_label", "种子", Scratches),
        kEnd,
        line("scr_random_group"),
            number("scr_slope_variance", "", &S::scratchSlopeVariance, kPercent, Scratches),
            number("scr_width_variance", "", &S::scratchWidthVariance, kPercent, Scratches),
            withSpinBox(kAnyInt, integer("scr_seed", &S::scratchSeed, {-1000, 1000}, Scratches)),
        kEnd,
        line("scr_transform_label_group"),
            heading("scr_zoom_label", "缩放", Scratches),
            heading("scr_rotation_label", "旋转", Scratches),
            heading("scr_strength_label", "力量", Scratches),
        kEnd,
        line("scr_transform_group"),
            number("scr_zoom", "", &S::scratchZoom, kZoom, Scratches),
            number("scr_rotation", "", &S::scratchRotation, kAngle, Scratches),
            number("scr_strength", "", &S::scratchStrength, kUnit, Scratches),
        kEnd,
    kEnd,

    checkBox("use_dust", &S::dustOn, Aperture),
    folded("lens_dust_rollout_state", true),
    section("lens_dust_rollout", "镜头蒙尘", "use_dust", Aperture),
        pattern("dust_pattern", &S::dustPattern, kDustPatterns, Dust),
        line("dust_ctrl_label_group"),
            heading("dust_density_label", "密度", Dust),
            heading("dust_radius_variance_label", "半径差异", Dust),
            heading("dust_jitter_label", "抖动", Dust),
        kEnd,
        line("dust_ctrl_group"),
            number("dust_density", "", &S::dustDensity, kPercent, Dust),
            number("dust_radius_variance", "", &S::dustRadiusVariance, kPercent, Dust),
            number("dust_jitter", "", &S::dustJitter, kPercent, Dust),
        kEnd,
        line("dust_transform_label_group"),
            heading("dust_zoom_label", "缩放", Dust),
            heading("dust_rotation_label", "旋转", Dust),
            heading("dust_strength_label", "力量", Dust),
        kEnd,
        line("dust_transform_group"),
            number("dust_zoom", "", &S::dustZoom, kZoom, Dust),
            number("dust_rotation", "", &S::dustRotation, kAngle, Dust),
            number("dust_strength", "", &S::dustStrength, kUnit, Dust),
        kEnd,
    kEnd,

    checkBox("glare_use_obstacle_image", &S::useObstacleImage, Aperture),
    folded("obstacle_image_rollout_state", true),
    section("obstacle_image_rollout", "障碍物图像", "glare_use_obstacle_image", Aperture),
        path("glare_obstacle_image_path", &S::obstacleImagePath, Obstacle),
        line("obst_transform_label_group"),
            heading("obst_image_zoom_label", "缩放", Obstacle),
            heading("obst_image_rotation_label", "旋转", Obstacle),
            heading("obst_image_strength_label", "力量", Obstacle),
        kEnd,
        line("obst_transform_group"),
            number("obst_image_zoom", "", &S::obstacleImageZoom, kZoom, Obstacle),
            number("obst_image_rotation", "", &S::obstacleImageRotation, kAngle, Obstacle),
            number("obst_image_strength", "", &S::obstacleImageStrength, kUnit, Obstacle),
        kEnd,
    kEnd,

    checkBox("use_filter_image", nullptr, Glare), // The record holds its negation.
    folded("filter_image_rollout_state", true),
    section("filter_image_rollout", "过滤图像", "use_filter_image", Glare),
        path("glare_image_path", &S::filterImagePath, FilterImage),
    kEnd,

    folded("aperture_preview_rollout_state", false),
    section("aperture_preview_rollout", "光圈预览"),
        kApertureImage,
    kEnd,
};
// clang-format on

} // namespace

std::span<const LensRow> getLensRows()
{
    // The table has static storage, so the span and pointers to its rows stay valid for the whole
    // run of the program; LensControls keeps such pointers.
    return kRows;
}

} // namespace kelm
