// The texts that name the layer classes in layer files and in the layer manager's registry.
#pragma once

namespace kelm::layer_class {

inline constexpr char kRoot[] = "root";
inline constexpr char kFolder[] = "folder";
inline constexpr char kDisplayCorrection[] = "zenta.displayCorrection";

inline constexpr char kExternal[] = "zenta.ref.external";
inline constexpr char kRenderElement[] = "zenta.ref.re";
inline constexpr char kSorvel[] = "zenta.ref.sorvel";
inline constexpr char kSourceFolder[] = "zenta.ref.sourcefolder";
inline constexpr char kComposite[] = "zenta.ref.composite";

inline constexpr char kConstant[] = "zenta.cc.constant";
inline constexpr char kExposure[] = "zenta.cc.exposure";
inline constexpr char kWhiteBalance[] = "zenta.cc.whiteBalance";
inline constexpr char kHueSaturation[] = "zenta.cc.hueSatLight";
inline constexpr char kColorBalance[] = "zenta.cc.colorBalance";
inline constexpr char kLevels[] = "zenta.cc.levels";
inline constexpr char kCurves[] = "zenta.cc.curves";
inline constexpr char kLut[] = "zenta.cc.lut";

inline constexpr char kLensEffects[] = "zenta.pe.lensfx";
inline constexpr char kDenoiser[] = "zenta.pe.denoiser";

} // namespace kelm::layer_class
