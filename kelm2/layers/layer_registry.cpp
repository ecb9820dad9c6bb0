/*
 * Builds the table that ties a layer's class id to its menu name, whether the user may create it,
 * its kind and a factory for it. Entries start with untranslated names, which are swapped for
 * their translations just before the table is returned. The root has no entry, so code that checks
 * the ids of a tree must accept the root's id separately.
 */
#include "kelm2/layers/layer_registry.h"

#include "foundation/environment.h"
#include "foundation/localization/localization_manager.h"
#include "kelm2/layers/corrections/color_balance_layer.h"
#include "kelm2/layers/corrections/constant_layer.h"
#include "kelm2/layers/corrections/curves/curves_layer.h"
#include "kelm2/layers/corrections/exposure_layer.h"
#include "kelm2/layers/corrections/hue_sat_layer.h"
#include "kelm2/layers/corrections/levels_layer.h"
#include "kelm2/layers/corrections/lut_layer.h"
#include "kelm2/layers/corrections/white_balance_layer.h"
#include "kelm2/layers/display/display_correction_layer.h"
#include "kelm2/layers/effects/denoiser_layer.h"
#include "kelm2/layers/effects/lens_effects_layer.h"
#include "kelm2/layers/layer_bases.h"
#include "kelm2/layers/references/external_layer.h"
#include "kelm2/layers/references/render_element_layer.h"
#include "kelm2/layers/sources/composite_folder.h"
#include "kelm2/layers/sources/sorvel_layer.h"
#include "kelm2/layers/sources/source_folder.h"

namespace kelm {
namespace {

// Each instantiation matches `LayerClassEntry::Factory`, so its address can stand in the table. A
// class listed there therefore needs a constructor that takes the manager and the name.
template <class Class>
std::unique_ptr<Layer> make(LayerManager& manager, const CharString& name)
{
    return std::make_unique<Class>(manager, name);
}

bool areExperimentalLayersEnabled()
{
    // Read once, on the first call; a later change of the environment has no effect on the running
    // process.
    static const bool enabled =
        TUtils::readEnvInteger("TOVAN_KELM2_ENABLE_EXPERIMENTAL_LAYERS") != 0;
    return enabled;
}

} // namespace

std::vector<LayerClassEntry> makeLayerRegistry(LocalizationManager& localization)
{
    using namespace layer_class;
    using enum LayerKind;

    // An entry with `false` still has its name and factory. With the experimental layers off,
    // Levels likewise stays in the table and only loses `creatable`.
    std::vector<LayerClassEntry> registry = {
        {kDisplayCorrection, "显示校正", true, DisplayCorrection, make<LayerDC_Builtin>},
        {kFolder, "文件", true, Folder, make<LayerFolder>},
        {kExternal, "背景", true, External, make<LayerRef_External>},
        {kRenderElement, "渲染元素", true, Reference, make<LayerRef_RenderElement>},
        {kSorvel, "Sorvel", false, Reference, make<LayerRef_Sorvel>},
        {kSourceFolder, "来源", false, Folder, make<SourceFolder>},
        {kComposite, "综合", false, Folder, make<CompositeFolder>},
        {kConstant, "固定", true, ColorCorrection, make<LayerCC_Constant>},
        {kExposure, "曝光", true, ColorCorrection, make<LayerCC_Exposure>},
        {kWhiteBalance, "白平衡", true, ColorCorrection, make<LayerCC_WhiteBalance>},
        {kHueSaturation, "色调/饱和度", true, ColorCorrection, make<LayerCC_HueSat>},
        {kColorBalance, "色彩平衡", true, ColorCorrection, make<LayerCC_ColorBalance>},
        {kLevels, "色阶", areExperimentalLayersEnabled(), ColorCorrection, make<LayerCC_Levels>},
        {kCurves, "曲线", true, ColorCorrection, make<LayerCC_Curve>},
        {kLut, "查阅表格", true, ColorCorrection, make<LayerCC_LUT>},
        {kLensEffects, "镜头效果", true, PostEffect, make<LayerPE_LensFX>},
        {kDenoiser, "降噪器", true, PostEffect, make<LayerPE_Denoiser>},
    };

    // The names above are the lookup keys for the translation and are overwritten here, so a table
    // already built keeps the language it was built in.
    for (LayerClassEntry& entry : registry)
        entry.name = CharString(localization.translate(entry.name.ptr()));
    return registry;
}

} // namespace kelm
