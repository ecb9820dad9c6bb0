/*
 * Works out a size that keeps the image's shape within the box and the thumbnail limit, then has a
 * display request render the whole image into it.
 */
#include "kelm2/history/make_thumbnail.h"

#include "image/region_data.h"
#include "image/rgb24_image.h"
#include "kelm2/core/display/display_image_builder.h"

#include <algorithm>

namespace kelm {

namespace {

constexpr double kMinAspect = 1e-6;

Size fitIntoBox(double aspect, Size box)
{
    // An image relatively wider than the box takes its full width, any other its full height. An
    // aspect of 2 in a 512 by 512 box gives 512 by 256.
    if (aspect > static_cast<double>(box.width) / box.height)
        return {box.width, std::max(1, static_cast<int>(box.width / aspect))};
    return {std::max(1, static_cast<int>(box.height * aspect)), box.height};
}

Size getThumbnailSize(const TUtils::TNRegionData& image, Size box)
{
    const double aspect = static_cast<double>(image.getWidth()) / image.getHeight();
    // Negated so that NaN, from an image of 0 by 0, lands here as well.
    if (!(aspect >= kMinAspect))
        return {1, 1};

    const Size size = fitIntoBox(aspect, box);
    // A box may exceed the limit: 2000 by 1000 at aspect 2 is fitted again as 512 by 256.
    if (std::max(size.width, size.height) > kMaxThumbnailSize)
        return fitIntoBox(aspect, {kMaxThumbnailSize, kMaxThumbnailSize});
    return size;
}

} // namespace

RGB24Image makeThumbnail(TUtils::ThreadManager* threads, const TUtils::TNRegionData& image,
                         Size box, ColCor* corrector)
{
    const Size size = getThumbnailSize(image, box);
    RGB24Image thumbnail;
    if (!thumbnail.resize(size.width, size.height))
        return thumbnail;

    DisplayImageRequest request;
    request.output = &thumbnail;
    request.setSource(image, image.findChannelByAlias(TUtils::kAliasRgb));
    request.sourceRect = {0.0, 0.0, 1.0, 1.0};
    request.corrector = corrector;
    request.correctorContext = ColCor::kApplyWithoutDisplay;
    request.threadManager = threads;
    request.execute();
    return thumbnail;
}

} // namespace kelm
