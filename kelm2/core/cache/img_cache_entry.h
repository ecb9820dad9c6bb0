// An image file in the image cache, and the reference that keeps it there.
#pragma once

#include "foundation/vocabulary.h"

#include <atomic>
#include <memory>

namespace TUtils {
class TNRegionData;
}

namespace kelm {

class ImageFileData;

/// Empty until `ImgCacheManager::finalizeLoading` fills it, and the same from then on. Any thread
/// may read it.
class ImgCacheEntry {
public:
    explicit ImgCacheEntry(CharString fileName);
    ~ImgCacheEntry();

    const CharString& getFileName() const { return fileName; }

    /// Also true when the load failed.
    bool isLoaded() const { return loaded; }

    /// Null until loaded. After a failed load it holds the pixels that the loader stored, and is
    /// null when it stored none.
    ImageFileData* getImage() const { return loaded ? image.get() : nullptr; }
    TUtils::TNRegionData* getRegionData() const;

    /// The loader's result; null until loaded.
    ErrorChain getError() const { return loaded ? error : ErrorChain(); }

private:
    friend class ImgCacheManager;

    const CharString fileName;
    std::unique_ptr<ImageFileData> image;
    ErrorChain error;
    std::atomic<bool> loaded = false;
};

/// An entry lives exactly as long as a reference to it, which may outlive the cache.
using ImgCacheRef = std::shared_ptr<const ImgCacheEntry>;

} // namespace kelm
