/*
 * Converts linear ACEScg pixels with two Little CMS transforms, one to a linear sRGB profile built
 * here and one to a profile read from disk. The constructor creates both, and the destructor
 * deletes them. In between, each query passes a single pixel through `convert`.
 */
#include "tests/support/little_cms_judge.h"

#include <lcms2.h>

#include <initializer_list>

namespace kelm::test {
namespace {

TUtils::Color convert(cmsHTRANSFORM transform, TUtils::Color pixel)
{
    TUtils::Color converted{};
    cmsDoTransform(transform, &pixel, &converted, 1);
    return converted;
}

} // namespace

LittleCmsJudge::LittleCmsJudge()
{
    const cmsCIExyY acesWhite = {0.32168, 0.33767, 1.0};
    const cmsCIExyYTRIPLE ap1 = {{0.713, 0.293, 1.0}, {0.165, 0.830, 1.0}, {0.128, 0.044, 1.0}};
    const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE bt709 = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};

    // Gamma 1.0 leaves values linear. One curve serves all three channels of both built profiles,
    // so it is freed once.
    cmsToneCurve* const linear = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* const curves[] = {linear, linear, linear};
    const cmsHPROFILE acesCg = cmsCreateRGBProfile(&acesWhite, &ap1, curves);
    const cmsHPROFILE linearSrgb = cmsCreateRGBProfile(&d65, &bt709, curves);
    const cmsHPROFILE srgb = cmsOpenProfileFromFile(kSrgbProfile, "r");
    const auto transform = [&](cmsHPROFILE output) {
        // Relative colorimetric maps white to white, so (1, 1, 1) comes out near (1, 1, 1)
        // although the white points differ.
        return cmsCreateTransform(acesCg, TYPE_RGB_FLT, output, TYPE_RGB_FLT,
                                  INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    };
    toLinear = transform(linearSrgb);
    toSrgb = transform(srgb);
    // A transform does not need its profiles once it has been created.
    for (const cmsHPROFILE profile : {acesCg, linearSrgb, srgb})
        cmsCloseProfile(profile);
    cmsFreeToneCurve(linear);
}

LittleCmsJudge::~LittleCmsJudge()
{
    cmsDeleteTransform(toLinear);
    cmsDeleteTransform(toSrgb);
}

TUtils::Color LittleCmsJudge::toLinearSrgb(TUtils::Color pixel) const
{
    return convert(toLinear, pixel);
}

TUtils::Color LittleCmsJudge::toSrgbProfile(TUtils::Color pixel) const
{
    return convert(toSrgb, pixel);
}

} // namespace kelm::test
