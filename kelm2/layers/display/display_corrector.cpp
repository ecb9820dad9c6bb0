/*
 * Puts each run of pixels through up to three steps in place: an exposure factor, a matrix to
 * linear sRGB, and the curve or transform of one display profile. The constructor settles which
 * steps are needed and leaves the others as empty optionals, so the pixel path only tests them.
 * ICC and OCIO transforms are reached through swap-buffer readers, so `apply` belongs between
 * `begin` and `end`.
 */
#include "kelm2/layers/display/display_corrector.h"

#include "image/color_spaces.h"
#include "kelm2/layers/color/transfer_curves.h"
#include "kelm2/layers/display/icc_transform.h"
#include "kelm2/layers/display/ocio_transform.h"

#include <cmath>

namespace kelm {
namespace {

// Below this the factor differs from 1 by less than one part in a million, so the scaling is left
// out.
constexpr float kSmallestExposure = 1e-6f;

// Transposes the nine elements: 0, 3 and 6 become the first row, so element 1 moves to position 3.
RowMajorMatrix toRowMajor(const TUtils::Matrix3& m)
{
    return {m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]};
}

} // namespace

DCColorCorrector::DCColorCorrector(const Settings& settings,
                                   const SharedSwapBuffer<DCIccSlot>& iccBuffer,
                                   const SharedSwapBuffer<DCOcioState>& ocioBuffer)
    : profile(settings.profile), saveOcioInImage(settings.saveOcioInImage)
{
    // Stops are powers of two: an exposure of 1 doubles the values, and -1 halves them.
    if (std::fabs(settings.exposure) >= kSmallestExposure)
        exposureFactor = std::pow(2.0f, settings.exposure);

    if (profile == DisplayProfile::Icc)
        icc.emplace(iccBuffer);
    else if (profile == DisplayProfile::Ocio)
        ocio.emplace(ocioBuffer);

    // The sRGB curve, gamma 2.2 and the ICC transform all take linear sRGB; OCIO names its own
    // input space, and no profile shows the values as they are.
    const bool takesLinearSrgb = profile == DisplayProfile::Srgb ||
                                 profile == DisplayProfile::Gamma22 ||
                                 profile == DisplayProfile::Icc;
    if (takesLinearSrgb && settings.imageColorSpace == TUtils::kColorSpaceAcesCg)
        toLinearSrgb = toRowMajor(
            TUtils::getColorSpaceMatrix(settings.imageColorSpace, TUtils::kColorSpaceLinearSrgb));
}

void DCColorCorrector::begin(int, int)
{
    if (icc)
        icc->begin();
    if (ocio)
        ocio->begin();
}

void DCColorCorrector::apply(TUtils::Color* pixels, const TUtils::Color*, int count, int, int,
                             int mode)
{
    // Saved images stay linear; only OCIO can be asked to go into them.
    const bool forOutput = mode == ColCor::kApplyForOutput;
    if (count <= 0 || mode == ColCor::kApplyWithoutDisplay || (forOutput && !ocio))
        return;

    float* const values = components(pixels);
    const auto pixelCount = static_cast<std::size_t>(count);
    // The gain has to come before the curves: it acts on linear light, and on encoded values the
    // same factor would no longer be a change in stops.
    if (exposureFactor)
        scaleValues(values, 3 * pixelCount, *exposureFactor);
    if (toLinearSrgb)
        applyColorMatrix(values, pixelCount, *toLinearSrgb);

    switch (profile) {
    case DisplayProfile::Srgb:
        encodeSRGB(values, 3 * pixelCount);
        break;
    case DisplayProfile::Gamma22:
        encodeGamma22(values, 3 * pixelCount);
        break;
    case DisplayProfile::Icc:
        if (const DCIccSlot* transform = icc->get())
            transform->apply(pixels, count);
        break;
    case DisplayProfile::Ocio:
        if (ocio->get() && (saveOcioInImage || !forOutput))
            ocio->get()->apply(pixels, count);
        break;
    case DisplayProfile::None:
        break;
    }
}

void DCColorCorrector::end(int)
{
    if (icc)
        icc->end();
    if (ocio)
        ocio->end();
}

} // namespace kelm
