/*
 * Keeps the properties of a layer and the settings of the host's denoiser in step, and offers the
 * denoised channel as the layer's result. A refresh pulls the host's values, judges the shown
 * image, sets what is visible, and pushes only when availability calls for it. A push goes the
 * other way, from the properties through the host's effect list. `available` and `heldHostOff`
 * link the two: they tell whether an inactive denoiser reflects the user's choice or only an image
 * that cannot be denoised.
 */
#include "kelm2/layers/effects/denoiser_layer.h"

#include "image/region_data.h"
#include "kelm2/core/api/denoiser_params.h"
#include "kelm2/core/api/post_effects_list.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/render/render_image_manager.h"
#include "kelm2/core/view/shown_image.h"
#include "kelm2/layers/sources/read_channel_corrector.h"
#include "kelm2/properties/reentry_guard.h"

#include <cmath>

namespace kelm {
namespace {

using HostSettings = TUtils::DenoiserPostEffectParams;

/// The values of "preset"; they reach layer files.
constexpr int kPresetMild = 1;
constexpr int kPresetDefault = 2;
constexpr int kPresetStrong = 3;
constexpr int kPresetCustom = 4;

// The custom preset has no row, so both loops below pass over it.
constexpr struct {
    int preset;
    float radius;
    float strength;
} kPresets[] = {
    {kPresetMild, 5.0f, 0.5f},
    {kPresetDefault, 10.0f, 1.0f},
    {kPresetStrong, 15.0f, 2.0f},
};

int findPreset(const HostSettings& settings)
{
    // Near 10 and 15 neighbouring floats lie about 9.5e-7 apart, so this forgives one step of
    // rounding there. A strength of 1.01 at radius 10 is already custom.
    constexpr float kTolerance = 1e-6f;
    for (const auto& [preset, radius, strength] : kPresets) {
        if (std::abs(settings.radius - radius) < kTolerance &&
            std::abs(settings.strength - strength) < kTolerance)
            return preset;
    }
    return kPresetCustom;
}

/// The custom preset leaves `settings` as they are.
void applyPreset(int chosen, HostSettings& settings)
{
    // A value without a row, known or not, writes nothing.
    for (const auto& [preset, radius, strength] : kPresets) {
        if (preset == chosen) {
            settings.radius = radius;
            settings.strength = strength;
        }
    }
}

// The flag has the opposite sense of `shown`, so equality means that it is out of date. A hidden
// property that is to be shown compares true with true and is updated; one that already fits is
// not touched.
void show(Property* property, bool shown)
{
    if (property->hasFlag(PROPERTY_HIDDEN) == shown)
        property->updateFlag(PROPERTY_HIDDEN, !shown);
}

} // namespace

LayerPE_Denoiser::LayerPE_Denoiser(LayerManager& manager, const CharString& name)
    : LayerPostEffectCommon(manager, name)
{
    activeProperty = addBool({"active", "计算降噪"}, true);
    // The initial preset agrees with the strength 1 and radius 10 given below; change them
    // together.
    presetProperty = addEnum({"preset", "预设", PROPERTY_INT_COMBO}, kPresetDefault, nullptr,
                             {
                                 {kPresetMild, "中等"},
                                 {kPresetDefault, "默认"},
                                 {kPresetStrong, "强烈"},
                                 {kPresetCustom, "自定"},
                             });
    strengthProperty = addFloat({"strength", "力量"}, 1.0f, nullptr, {0.5f, 5.0f}, {0.1f, 10.0f});
    radiusProperty = addFloat({"radius", "半径"}, 10.0f, nullptr, {1.0f, 25.0f}, {0.01f, 50.0f});
    hardwareProperty = addBool({"hwAccelerate", "硬件加速"}, true);
    messageProperty =
        addString({"disable_msg", verbatim("细节"), PROPERTY_DISABLED | PROPERTY_NOT_SAVED},
                  SK_TEXT, translate("Denoiser Unavailable"));

    // Writes through the property pointers, so all of them must have been set by now.
    refreshFromHost();
    connectObservers();
}

// A null `property` stands for a change of everything: it passes the first two tests but not the
// one for `activeProperty` alone.
void LayerPE_Denoiser::onEdited(Property* property)
{
    if (!property || property == presetProperty || property == activeProperty)
        updateUI();
    // The layer cannot be enabled while there is nothing to show, so such an attempt is undone.
    if ((!property || property == getEnableProperty()) && isEnabled() && !available)
        setEnabledQuietly(false);
    if (property == activeProperty)
        followEffectSwitch(activeProperty->getValue());

    if (dirty || !isLayerProperty(property))
        requestUpdate();
}

void LayerPE_Denoiser::refreshFromHost()
{
    // No `PropertyNotifyHold`: it would also swallow what the user changes meanwhile.
    const ReentryGuard guard(this);
    // Must be read before `available` is replaced: the last step pushes an off only when
    // availability has just been lost, not at each refresh without it.
    const bool wasAvailable = available;

    // Kept in a variable so that the pull runs even when the image turns out not to be ready.
    const bool hostHasDenoiser = pullHostSettings();
    checkImage();
    available = imageReady && hostHasDenoiser;

    // Works in one direction: it switches the layer off, and nothing here switches it on again.
    if (!available || !isHostActive())
        getEnableProperty()->assign(false, false);
    updateUI();
    // The assignments above were silent, so this one call announces them together.
    notifyPropertyChanged(nullptr);

    // The host's denoiser is off while the layer is unavailable, and gets the user's choice back
    // when the layer is available again.
    if (available ? heldHostOff : wasAvailable)
        pushSettings();
}

bool LayerPE_Denoiser::pullHostSettings()
{
    // Reset first, so that a host without a denoiser counts as inactive. In that case the
    // properties, `heldHostOff` and `hostHardwareMode` keep their earlier values.
    hostActive = false;

    HostSettings settings;
    if (!readHostSettings(settings))
        return false;

    hostActive = settings.active != 0;
    hostHardwareMode = settings.hardwareMode;

    // An off that the layer itself gave the host says nothing of what the user wants, and settings
    // that wait to be pushed, such as those of a loaded file, are newer than the host's.
    heldHostOff = heldHostOff && !hostActive;
    // Still true, because the result tells whether the host has a denoiser, not whether its values
    // were taken.
    if (dirty)
        return true;
    // Say the user wants it on and the layer pushed an off: the host reads 0, `heldHostOff` stays
    // true and the property keeps its true, which the next push with an available layer sends
    // back.
    if (!heldHostOff)
        activeProperty->assign(hostActive, false);
    radiusProperty->assign(settings.radius, false);
    strengthProperty->assign(settings.strength, false);
    // The preset is worked out from the two numbers: 15 and 2 give the strong one, 15 and 1 the
    // custom one.
    presetProperty->assign(findPreset(settings), false);
    hardwareProperty->assign(settings.hardwareMode != 0, false);
    return true;
}

void LayerPE_Denoiser::pushSettings()
{
    // Filled with the host's current values first, so that fields not set below go back unchanged.
    // Without a list or parameters nothing is changed, the flags included.
    HostSettings settings;
    TUtils::PostEffectsList* const list = getHostList();
    if (!list || !list->getParams(settings))
        return;

    // At most one of these two flags is true. With the user's switch on, `available` decides
    // which; with it off, both are false.
    hostActive = available && activeProperty->getValue();
    heldHostOff = !available && activeProperty->getValue();
    settings.active = hostActive;
    settings.radius = radiusProperty->getValue();
    settings.strength = strengthProperty->getValue();
    // Has to follow the radius and strength, since a preset overrides them: strong sends 15 and 2
    // even if the sliders hold 10 and 1.
    applyPreset(presetProperty->getValue(), settings);
    settings.hostField64 = 0;
    settings.hostField68 = 0;

    hostHardwareMode = settings.hardwareMode;
    // A fixed mode belongs to the host and is returned as it came.
    if (hostHardwareMode != HostSettings::kHardwareModeFixed)
        settings.hardwareMode = hardwareProperty->getValue();

    list->setParams(settings);
}

void LayerPE_Denoiser::checkImage()
{
    const ShownImage image(getMembers().renderView);

    // The history's copy of a render that the view dropped stands for it.
    const ImgCacheRef& entry = image.getCacheEntry();
    // Two empty names would compare equal, so an entry without a file name must be ruled out
    // before the comparison.
    const bool render = image.isRenderImage() ||
                        (entry && !entry->getFileName().empty() &&
                         entry->getFileName() == getMembers().renderImage.getHistoryFile());

    // The first obstacle found is the one reported. The test for an image has to come first,
    // because the next one reads its channels.
    const char* obstacle = nullptr;
    if (!image)
        obstacle = "No image available.";
    else if (!image->getChannelBuffer(image->findChannelByAlias(TUtils::kAliasDenoiserElement)))
        obstacle = "请添加 TN降噪器 RE 并重新渲染.";
    else if (!render)
        obstacle = "仅对当前渲染图像可用的去噪器.";

    imageReady = !obstacle;
    unavailableMessage = obstacle ? translate(obstacle) : "";
}

void LayerPE_Denoiser::updateUI()
{
    // Also runs inside the guard of `refreshFromHost`, so guards on the same layer must be able to
    // nest.
    const ReentryGuard guard(this);
    const bool adjustable = available && hostHardwareMode != HostSettings::kHardwareModeFixed;
    // Builds on `adjustable`, so the sliders stay hidden when the layer is unavailable or the
    // host's mode is fixed, whatever the preset.
    const bool custom = adjustable && presetProperty->getValue() == kPresetCustom;

    show(activeProperty, available);
    show(getOpacityProperty(), adjustable);
    show(getBlendModeProperty(), adjustable);
    show(presetProperty, adjustable);
    show(hardwareProperty, adjustable);
    show(strengthProperty, custom);
    show(radiusProperty, custom);
    show(messageProperty, !available);

    // Built anew each time, so that suffixes do not pile up.
    CharString caption = translate("降噪器");
    if (!available) {
        caption += translate(": 不可用");
        messageProperty->setValue(unavailableMessage);
    } else if (!activeProperty->getValue()) {
        caption += translate("(off)");
    }
    setName(caption);
}

// Looks up the alias of the result, whereas `checkImage` tests for that of the render element.
std::unique_ptr<LayerColorCorrector>
LayerPE_Denoiser::makeResultCorrector(const TUtils::TNRegionData& image) const
{
    return ReadRECC::make(image, image.findChannelByAlias(TUtils::kAliasDenoiserResult));
}

} // namespace kelm
