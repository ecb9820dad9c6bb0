#include "kelm2/layers/display/icc_transform.h"

#include "foundation/environment.h"
#include "platform/file.h"

#include <lcms2.h>

namespace kelm {
namespace {

template <auto kRelease>
struct Release {
    void operator()(auto* handle) const { kRelease(handle); }
};

using Profile = std::unique_ptr<void, Release<cmsCloseProfile>>;
using ToneCurve = std::unique_ptr<cmsToneCurve, Release<cmsFreeToneCurve>>;

Profile openProfile(const CharString& path)
{
    if (path.empty())
        return nullptr;
    return Profile(cmsOpenProfileFromFile(platform::toNativePath(path.ptr()).c_str(), "r"));
}

Profile makeLinearSrgbProfile()
{
    const cmsCIExyY white = {0.31271, 0.32902, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};

    const ToneCurve linear(cmsBuildGamma(nullptr, 1.0));
    if (!linear)
        return nullptr;

    cmsToneCurve* const curves[] = {linear.get(), linear.get(), linear.get()};
    return Profile(cmsCreateRGBProfile(&white, &primaries, curves));
}

} // namespace

void DCIccSlot::TransformRelease::operator()(void* handle) const
{
    cmsDeleteTransform(handle);
}

DCIccSlot::DCIccSlot(const Settings& settings) : path(settings.path)
{
    Profile output = openProfile(path);
    if (!output && TUtils::readEnvVariable("TOVAN_KELM_ICC_FILE", path))
        output = openProfile(path);

    const Profile source = output ? makeLinearSrgbProfile() : nullptr;
    if (!source)
        return;

    // The cache of the last pixel would be shared by the threads.
    const cmsUInt32Number flags =
        cmsFLAGS_NOCACHE | (settings.blackPointCompensation ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0);
    const auto intent = static_cast<cmsUInt32Number>(settings.renderingIntent);
    transform.reset(
        cmsCreateTransform(source.get(), TYPE_RGB_FLT, output.get(), TYPE_RGB_FLT, intent, flags));
}

void DCIccSlot::apply(TUtils::Color* pixels, int count) const
{
    if (transform && count > 0)
        cmsDoTransform(transform.get(), pixels, pixels, static_cast<cmsUInt32Number>(count));
}

} // namespace kelm
