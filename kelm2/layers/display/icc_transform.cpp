/*
 * Joins a linear sRGB source profile, built in memory, to an ICC output profile, and converts
 * pixels in place with the result. All the work that can fail happens once, in the constructor: it
 * settles the path, opens the profile and creates the transform. A step that fails leaves the
 * transform null, which `apply` takes as nothing to do.
 */
#include "kelm2/layers/display/icc_transform.h"

#include "foundation/environment.h"
#include "platform/file.h"

#include <lcms2.h>

#include <cstdio>

namespace kelm {
namespace {

// Makes a deleter type out of a C release function, so that a `unique_ptr` needs no stored
// function pointer.
template <auto kRelease>
struct Release {
    void operator()(auto* handle) const { kRelease(handle); }
};

using Profile = std::unique_ptr<void, Release<cmsCloseProfile>>;
using ToneCurve = std::unique_ptr<cmsToneCurve, Release<cmsFreeToneCurve>>;

Profile openProfile(const CharString& path)
{
    // The library opens the file itself, and would wait for ever on a pipe.
    if (path.empty() || platform::checkRegularFile(path.ptr()))
        return nullptr;
    return Profile(cmsOpenProfileFromFile(platform::toNativePath(path.ptr()).c_str(), "r"));
}

/// Why the profile at `path` does not open.
CharString describeUnopenedProfile(const CharString& path)
{
    std::FILE* const file = platform::openStdioFile(path.ptr(), "rb");
    // The error is read at once, before another call can replace it.
    if (!file)
        return formatString("It cannot be opened: %s",
                            platform::errorText(platform::lastError()).c_str());
    const bool empty = std::fgetc(file) == EOF;
    std::fclose(file);
    return empty ? "The file is empty." : "It is not an ICC profile, or it is damaged.";
}

Profile makeLinearSrgbProfile()
{
    const cmsCIExyY white = {0.31271, 0.32902, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};

    // A gamma of 1 is a straight line, so the transform takes the incoming values as linear light.
    // All three channels share the one curve.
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
    // The member itself is filled in, so `getPath` also reports a file that came from the
    // environment.
    if (path.empty())
        TUtils::readEnvVariable("TOVAN_KELM_ICC_FILE", path);
    Profile output = openProfile(path);

    if (!output) {
        // Naming no file at all is a valid setting and leaves no problem text.
        problem = path.empty() ? CharString() : describeUnopenedProfile(path);
        return;
    }
    const Profile source = makeLinearSrgbProfile();
    if (!source) {
        problem = "There is no memory for the transform.";
        return;
    }

    // The cache of the last pixel would be shared by the threads.
    const cmsUInt32Number flags =
        cmsFLAGS_NOCACHE | (settings.blackPointCompensation ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0);
    const auto intent = static_cast<cmsUInt32Number>(settings.renderingIntent);
    // The transform does not need the two profiles once it exists, so both may close when the
    // constructor returns.
    transform.reset(
        cmsCreateTransform(source.get(), TYPE_RGB_FLT, output.get(), TYPE_RGB_FLT, intent, flags));
    if (!transform)
        problem = "It gives no transform from RGB with this rendering intent.";
}

void DCIccSlot::apply(TUtils::Color* pixels, int count) const
{
    // The count is in pixels, not floats: the format packs three floats for each.
    if (transform && count > 0)
        cmsDoTransform(transform.get(), pixels, pixels, static_cast<cmsUInt32Number>(count));
}

} // namespace kelm
