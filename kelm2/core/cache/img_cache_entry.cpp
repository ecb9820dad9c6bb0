#include "kelm2/core/cache/img_cache_entry.h"

#include "imagefiles/loading/image_file_data.h"

#include <utility>

namespace kelm {

ImgCacheEntry::ImgCacheEntry(CharString fileName) : fileName(std::move(fileName)) {}

ImgCacheEntry::~ImgCacheEntry() = default;

TUtils::TNRegionData* ImgCacheEntry::getRegionData() const
{
    return getImage();
}

} // namespace kelm
