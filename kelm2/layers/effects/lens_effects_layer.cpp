/*
 * Carries the lens layer's settings to the host's effect and brings back its glare channel and
 * aperture picture. An edit lands in onEdited, which asks for a run; right before that run
 * flushSettings decides whether to push the settings, and afterwards fetchResults takes the
 * picture once. Two flags link these steps: updateRequested stays set until a push finds the
 * host's effect, and resultsPending until a fetch finds the host's list. The glare is read when
 * the image is composed, and the corrector multiplies it by the layer's own weight.
 */
#include "kelm2/layers/effects/lens_effects_layer.h"

#include "image/region_data.h"
#include "kelm2/core/api/post_effects_list.h"
#include "kelm2/layers/color/linear_transform.h"
#include "kelm2/layers/sources/read_channel_corrector.h"
#include "kelm2/properties/reentry_guard.h"

#include <string>

namespace kelm {
namespace {

using TUtils::Color;

constexpr int kApertureDisplaySide = 234;

/// Replaces pixels by those of a channel times a weight.
class ReadREAndMultCC final : public LayerColorCorrector {
public:
    ReadREAndMultCC(const ReadRECC& reader, float weight) : reader(reader), weight(weight) {}

    void apply(Color* pixels, const Color* alpha, int count, int x, int y, int mode) override
    {
        // The reader overwrites the pixels, so the weight has to come after it.
        reader.apply(pixels, alpha, count, x, y, mode);
        // Three values per pixel: 4 pixels make 12. The size_t factor keeps the product from being
        // computed as an int.
        scaleValues(components(pixels), std::size_t{3} * count, weight);
    }

private:
    // A copy, because the reader in makeResultCorrector is local to that call and the corrector
    // outlives it.
    ReadRECC reader;
    const float weight;
};

} // namespace

LayerPE_LensFX::LayerPE_LensFX(LayerManager& manager, const CharString& name)
    : LayerPostEffectCommon(manager, name)
{
    getBlendModeProperty()->assign(static_cast<int>(BlendMode::Add), false);
    controls.updateEnabledStates();

    SettingsLensEffects settings;
    if (readHostSettings(settings)) {
        // importSettings sets "glare_weight" too, so the record first gets the property's own
        // value; otherwise the host's weight would replace it.
        settings.glareWeight = controls.glareWeight->getValue();
        importSettings(settings);
    } else {
        setEnabledQuietly(false);
    }
    connectObservers();
}

bool LayerPE_LensFX::isRecomposeOnly(const Property* property) const
{
    // A corrector holds the weight as a constant, so a new weight takes a new corrector but no new
    // glare from the host.
    return property == controls.glareWeight || LayerPostEffectCommon::isRecomposeOnly(property);
}

bool LayerPE_LensFX::fillHostSettings(TUtils::PostEffectParams& settings)
{
    if (auto* record = dynamic_cast<SettingsLensEffects*>(&settings))
        record->copyFrom(controls.getSettings());
    return true;
}

void LayerPE_LensFX::importSettings(const SettingsLensEffects& settings)
{
    hostActive = settings.glareOn != 0;
    resultsPending = true;

    controls.setSettings(settings);
    controls.apertureImage->assign({}, false);
    controls.updateEnabledStates();

    // While the guard is set onPropertyChanged returns at once, so this announcement neither asks
    // for a run nor touches the user's switch.
    const ReentryGuard guard(this);
    notifyPropertyChanged(nullptr);
}

void LayerPE_LensFX::onEdited(Property* property)
{
    showMissedInput();
    const bool glareOn = controls.glareOn->getValue();
    // A layer whose effect is off has no glare to show, so it cannot be switched on by "enable"
    // alone.
    if ((!property || property == getEnableProperty()) && isEnabled() && !glareOn)
        setEnabledQuietly(false);
    if (property == controls.update)
        updateRequested = true;
    if (property == controls.glareOn)
        followEffectSwitch(glareOn);

    const bool needsRun = !isLayerProperty(property) && !controls.needsNoRun(property);
    // dirty counts here because a change may still be unsent. With "interactive" off, a new
    // "glare_size" is marked but not pushed; switching "interactive" on needs no run by itself,
    // yet must now ask for one to deliver the size.
    if (needsRun || updateRequested || dirty) {
        requestUpdate();
        controls.updateEnabledStates();
    }
}

void LayerPE_LensFX::effectInputChanged(const TUtils::PostEffect& effect)
{
    // The settings are the same as before, so only a forced update makes the host compute from the
    // new input.
    if (effect.id() == TUtils::kPostEffectDenoiser || effect.id() == TUtils::kPostEffectSourceLayer)
        updateRequested = true;
    LayerPostEffectCommon::effectInputChanged(effect);
}

void LayerPE_LensFX::flushSettings(const TUtils::PostEffectsRun& run)
{
    // This return leaves dirty set, so the withheld changes go out with the next push.
    if (!updateRequested && !(dirty && controls.interactive->getValue()))
        return;

    dirty = false;
    // pushSettings takes no argument, so the run's mode reaches it through this member.
    lastApplyMode = run.mode;
    pushSettings();
    resultsPending = true;
}

void LayerPE_LensFX::pushSettings()
{
    // Read only to learn whether the host has the effect. The return below leaves updateRequested
    // set for a later push.
    SettingsLensEffects hostSettings;
    TUtils::PostEffectsList* const list = getHostList();
    if (!list || !list->getParams(hostSettings))
        return;

    SettingsLensEffects settings = controls.getSettings();
    hostActive = settings.glareOn != 0;

    // The host computes only after a change, so it is shown one.
    if (updateRequested.exchange(false)) {
        SettingsLensEffects inverted = settings;
        // With glareOn at 1 the host is given 0 here and 1 again by the last call, so it sees a
        // change though the settings end up the same.
        inverted.glareOn = !settings.glareOn;
        list->setParams(inverted);
    }

    // Only the copy for the host changes; the property keeps the user's choice.
    if (lastApplyMode == TUtils::PostEffectsRun::kModeWithoutHardware)
        settings.hardwareAccelerated = 0;
    list->setParams(settings);
}

void LayerPE_LensFX::fetchResults(const TUtils::PostEffectsRun&)
{
    const TUtils::PostEffectsList* const list = getHostList();
    // The list is tested first, so that without one the flag stays set for a later run.
    if (!list || !resultsPending.exchange(false))
        return;

    LensEffectResults results;
    list->getResults(results);
    setApertureImage(results);
}

/// The host hands the effect the denoiser's result, or the source folder's image, and gives the
/// frame buffer no channel of its own between the two effects: the layers that lie there change
/// the picture but not what the glare is made from.
void LayerPE_LensFX::showMissedInput()
{
    const Layer* const parent = getParent();
    std::string names;
    bool effectBelow = false;
    // Walks down from this layer to the nearest post effect and puts each name in front of those
    // found before. With A and then B above the denoiser, B gives "B" and A turns it into "A",
    // "B", the order from bottom to top.
    for (int i = parent ? parent->indexOfChild(this) - 1 : -1; i >= 0 && !effectBelow; --i) {
        const Layer* const below = parent->getChild(i);
        effectBelow = below->getKind() == LayerKind::PostEffect;
        if (!effectBelow && below->isEnabled())
            names = "\"" + below->getName().toStdString() + (names.empty() ? "\"" : "\", ") + names;
    }

    const bool missed = effectBelow && isEnabled() && hasResult() && !names.empty();
    const CharString text =
        missed ? formatString("The glare is made without the layers between the denoiser and the "
                              "lens effects (%s): they change the picture, not the glare.",
                              names.c_str())
               : CharString();
    const ReentryGuard guard(this);
    showProblem(*controls.missedInput, text);
}

std::unique_ptr<LayerColorCorrector>
LayerPE_LensFX::makeCorrector(const TUtils::TNRegionData& image)
{
    showMissedInput();
    return LayerPostEffectCommon::makeCorrector(image);
}

void LayerPE_LensFX::setApertureImage(const LensEffectResults& results)
{
    // Without an aperture the picture shown so far stays.
    if (!results.aperture)
        return;

    constexpr int kSide = LensEffectResults::kApertureSide;
    PropertyImageData picture{kSide, kSide, kApertureDisplaySide, kApertureDisplaySide, {}};
    picture.pixels.reserve(kSide * kSide);
    for (const float value : std::span(results.aperture, kSide * kSide))
        picture.pixels.emplace_back(value);

    const ReentryGuard guard(this);
    controls.apertureImage->assign(std::move(picture), true);
}

std::unique_ptr<LayerColorCorrector>
LayerPE_LensFX::makeResultCorrector(const TUtils::TNRegionData& image) const
{
    const auto reader = ReadRECC::make(image, image.findChannelByName(kGlareChannelName));
    if (!reader)
        return nullptr;
    return std::make_unique<ReadREAndMultCC>(*reader, controls.glareWeight->getValue());
}

} // namespace kelm
