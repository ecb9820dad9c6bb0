// Builds the entries of `ActionProperties`, in the order in which the window walks them.
#include "kelm2/core/actions/action_properties.h"

#include "kelm2/core/actions/environment_options.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/icon_id.h"
#include "kelm2/core/view/regions_gen_manager.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/layers/layer_manager.h"

namespace kelm {

namespace {

/// For an action without a picture of its own.
constexpr int kPlainIcon = kIconDefaultLayer;

// Joins the two with an underscore: an action named `a` gets `a_enabled`, `a_visible` and, for a
// command, `a_exec`. The caption takes the bare name, so the four do not clash.
CharString nameProperty(Action action, const char* suffix)
{
    return formatString("%s_%s", getActionName(action), suffix);
}

} // namespace

// What differs from one entry to the next. The calls fill it by position, so three values leave
// the action enabled and without a tooltip, and a fourth is `enabled`. A new member belongs at the
// end.
struct ActionProperties::Description {
    Action action;
    PropertyText caption;
    int icon;
    bool enabled = true;
    PropertyText tooltip = {};
};

// The order of the calls below is the order of the entries. The observers are attached last, so
// that a notification finds the table complete.
ActionProperties::ActionProperties(CoreMembers& members)
    : PropertyOwner(members.sceneProperties), members(members), options(readEnvironmentOptions())
{
    addViewActions();
    addImageActions();
    addRenderActions();
    addChoiceActions();
    addCommandAction({Action::ShowLog, "消息", kIconShowLog});

    // `addAction` makes each `visible` property true, so the hiding has to follow it. Hidden
    // actions keep their places in the table.
    for (const Action action : {Action::SwitchRGBEffects, Action::OpenUpdate, Action::LinkToGravik,
                                Action::RefreshIPR, Action::PauseIPR, Action::StereoMode})
        setActionVisible(action, false);

    RenderViewObserver::attach(members.renderView);
    LayerObserver::attach(members.layerManager);
}

void ActionProperties::addViewActions()
{
    // The entries get the view's own properties and no copies, so the window and the view share
    // one state.
    const RenderView& view = members.renderView;
    addAction({Action::ViewRed, "查看 红 通道", kIconChannelRed}, view.viewRed);
    addAction({Action::ViewGreen, "查看 绿 通道", kIconChannelGreen}, view.viewGreen);
    addAction({Action::ViewBlue, "查看 蓝 通道", kIconChannelBlue}, view.viewBlue);
    addAction({Action::ViewMono, "单色模式", kIconMonochrome}, view.viewMono);
    addAction({Action::ViewAlpha, "切换到 alpha 通道", kIconChannelAlpha}, view.viewAlpha);
    addCommandAction({Action::SwitchRGBEffects, "切换渲染/历史", kPlainIcon});
}

void ActionProperties::addImageActions()
{
    addCommandAction({Action::SaveCurrent, "保存当前通道", kIconSaveCurrent});
    addCommandAction({Action::SaveSeparate, "将所有图像通道保存到单独文件", kIconSaveAllSeparate});
    addCommandAction(
        {Action::ClearImg, "清除图像", kIconClearImage, !members.renderView.isRendering()});
    addCommandAction({Action::DuplicateToHost, "复制到主机帧缓冲区", kIconDuplicateToHost});
}

void ActionProperties::addRenderActions()
{
    addBoundAction(Action::FollowMouse, kIconFollowMouse, members.regionsGen.followEnabled);
    addCommandAction({Action::OpenUpdate, "新版本可用!", kPlainIcon});
    addBoundAction(Action::FollowMouseLock, kIconFollowMouseLocked,
                   members.regionsGen.followLocked);
    addAction({Action::RenderRegion, "区域渲染", kIconRenderRegion},
              members.renderView.enableRenderRegion);
    addCommandAction({Action::LinkToGravik, "链接KELM到Gravik", kIconLinkToGravik, false});

    // Read once for all five commands. Without a render, start and last are enabled while abort,
    // refresh and pause are not; during one it is the reverse. These are only the starting values.
    const bool rendering = members.renderView.isRendering();
    addCommandAction({Action::StartIPR, "开始交互式渲染", kIconStartInteractive, !rendering});
    addCommandAction({Action::AbortRender, "终止渲染", kIconStopRendering, rendering});
    addCommandAction({Action::RenderLast, "最后渲染", kIconRenderLast, !rendering});
    addCommandAction({Action::RefreshIPR, "刷新交互式渲染", kIconRefresh, rendering});
    addCommandAction({Action::PauseIPR, "暂停交互式渲染", kIconPause, rendering});
}

void ActionProperties::addChoiceActions()
{
    usePixelAspect = addBool({"usePixelAspect_checked"}, false);
    addAction({Action::UsePixelAspect, "使用像素纵横比", kIconUsePixelAspect, false},
              usePixelAspect);

    // The values are the icon ids themselves, with 50% chosen at first. This property lacks the
    // `PROPERTY_NOT_SAVED` of the colour space below, so renumbering an icon would change what a
    // stored value selects.
    testResolutionChoice = addEnum({"testRes_radio", PROPERTY_INT_RADIO}, kIconResolution50, {},
                                   {{kIconResolution10, "10% 渲染设置"},
                                    {kIconResolution25, "25% 渲染设置"},
                                    {kIconResolution50, "50% 渲染设置"},
                                    {kIconResolution75, "75% 渲染设置"},
                                    {kIconResolution110, "110% 渲染设置"},
                                    {kIconResolution125, "125% 渲染设置"},
                                    {kIconResolution150, "150% 渲染设置"}});
    // Kept apart from the choice, so that switching off leaves the chosen percentage in place.
    testResolutionOn = addBool({"testRes_checked"}, false);
    addAction({Action::TestRes, "测试分辨率", kIconResolution10}, testResolutionChoice,
              testResolutionOn);

    // No `checked` property goes with this one: its off state is a choice of its own,
    // `kIconNoColorSpace`.
    displayColorSpace =
        addEnum({"displayColorSpace_radio", PROPERTY_INT_RADIO | PROPERTY_NOT_SAVED}, kIconSrgb, {},
                {{kIconNoColorSpace, "无"},
                 {kIconSrgb, "sRGB"},
                 {kIconOcio, "OCIO"},
                 {kIconIcc, "ICC"},
                 {kIconGamma22, "伽马 2.2"}});
    addAction({Action::DisplayColorSpace, "显示颜色空间", kIconSrgb}, displayColorSpace);

    // Seven choices stand for the six modes of `setDebugShading`: the first two are both mode 0,
    // told apart by `locked`.
    debugShadingChoice =
        addEnum({"debugShading_radio", PROPERTY_INT_RADIO}, kIconIsolateSelected, {},
                {{kIconIsolateSelected, "隔离选定对象"},
                 {kIconIsolateLocked, "隔离锁定的选择"},
                 {kIconLighting, "照明"},
                 {kIconAmbientOcclusion, "环境阻光"},
                 {kIconWireframe, "线框"},
                 {kIconNormals, "法线"},
                 {kIconUvs, "UVs"}});
    debugShadingOn = addBool({"debugShading_checked"}, false);
    addAction({Action::DebugShading, "IPR 调试着色", kPlainIcon, false}, debugShadingChoice,
              debugShadingOn);

    addAction({Action::ColorClamping, "色彩钳制", kPlainIcon}, members.renderView.colorClampMode,
              members.renderView.colorClampOn);

    PropertyInt* const stereoChoice =
        addEnum({"stereoMode_radio", PROPERTY_INT_RADIO}, kIconRedCyan, {},
                {{kIconRedCyan, "红/青"}, {kIconGreenMagenta, "绿/洋红"}});
    PropertyBool* const stereoOn = addBool({"stereoMode_checked"}, false);
    addAction({Action::StereoMode, "立体", kPlainIcon}, stereoChoice, stereoOn);
}

// Makes three properties for the action and stores them with `value`, which is null for a command
// until `addCommandAction` fills it in. The names come from temporaries, which last until the
// whole `push_back` statement has ended.
void ActionProperties::addAction(const Description& description, Property* value,
                                 PropertyBool* checked)
{
    const auto& [action, caption, icon, enabled, tooltip] = description;
    entries.push_back({
        .caption =
            addString({getActionName(action), caption, tooltip, PROPERTY_NOT_SAVED}, SK_TEXT, ""),
        .enabled = addBool({nameProperty(action, "enabled").ptr(), "enabled", PROPERTY_NOT_SAVED},
                           enabled),
        .visible =
            addBool({nameProperty(action, "visible").ptr(), "visible", PROPERTY_NOT_SAVED}, true),
        .value = value,
        .checked = checked,
        .icon = icon,
    });
}

void ActionProperties::addCommandAction(const Description& description)
{
    const Action action = description.action;
    addAction(description, nullptr);
    // `back()` is the entry that `addAction` has just pushed, so nothing may be added in between.
    // The command carries the number of its action.
    entries.back().value =
        addCommand({nameProperty(action, "exec").ptr()}, static_cast<int>(action));
}

// Takes the caption and the tooltip from the property, which must therefore exist already and not
// be null. `true` is spelled out because `tooltip` comes after `enabled` in `Description`.
void ActionProperties::addBoundAction(Action action, int icon, Property* value)
{
    addAction({action, value->getLabel().ptr(), icon, true, value->getDescription()}, value);
}

} // namespace kelm
