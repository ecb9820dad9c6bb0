/*
 * Reads each listed environment variable as a single digit and stores it in the options word with
 * which `ActionProperties` starts.
 */
#include "kelm2/core/actions/environment_options.h"

#include "foundation/environment.h"

namespace kelm {

namespace {

constexpr struct {
    const char* variable;
    CoreOptions::Switch field;
} kSwitches[] = {
    {"TOVAN_KELM_LUT", CoreOptions::Switch::Lut},
    {"TOVAN_KELM_PIXEL_ASPECT", CoreOptions::Switch::PixelAspect},
    {"TOVAN_KELM_SRGB", CoreOptions::Switch::Srgb},
    {"TOVAN_KELM_OCIO", CoreOptions::Switch::Ocio},
    {"TOVAN_KELM_ALWAYS_ON_TOP", CoreOptions::Switch::AlwaysOnTop},
    {"TOVAN_KELM_ICC", CoreOptions::Switch::Icc},
    {"TOVAN_KELM_GAMMA22", CoreOptions::Switch::Gamma22},
};

} // namespace

std::uint32_t readEnvTriState(const char* name, std::uint32_t defaultValue)
{
    TUtils::CharString value;
    TUtils::readEnvVariable(name, value);

    // Only the first character counts: "1" and "15" both give 1, while "3" and "on" give the
    // default.
    const char first = *value.ptr();
    return first >= '0' && first <= '2' ? static_cast<std::uint32_t>(first - '0') : defaultValue;
}

CoreOptions readEnvironmentOptions()
{
    CoreOptions options;
    // Writes every switch of the table, with 0 where the variable has no usable digit.
    for (const auto& [variable, field] : kSwitches)
        options.setSwitch(field, readEnvTriState(variable));
    return options;
}

} // namespace kelm
