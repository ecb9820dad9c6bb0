// The output file that receives a render bucket by bucket.
#pragma once

#include "foundation/vocabulary.h"
#include "imagefiles/raw/ri_file.h"

#include <memory>
#include <mutex>
#include <vector>

namespace kelm {

struct OutputFileHead;

/// A raw image file or a tiled OpenEXR file, which remembers whether everything given to it has
/// arrived. Any thread; its lock comes after the output manager's.
class BucketFile {
public:
    explicit BucketFile(std::unique_ptr<RIFileBase> file);

    bool isRaw() const { return raw != nullptr; }

    ErrorChain create(const CharString& name, const OutputFileHead& head);

    /// The raw file itself, for reading it back while no bucket can arrive. `adoptOpenFile` says
    /// that it is left open for appending.
    RIFile& getRawFile() { return *raw; }
    void adoptOpenFile();

    /// Keeps the open file as it is until it is closed. `reason` becomes its damage.
    void refuseWrites(ErrorChain reason);

    /// Several threads compress their buckets for a raw file at once, and queue only to append.
    ErrorChain writeRegion(const TUtils::TNRegionData& region);

    // These two do nothing unless the file is open.
    ErrorChain writeSceneInfo(const RISceneInfo& sceneInfo);
    ErrorChain writeRendererInfo(const StringMap& rendererInfo);

    /// Raw files only.
    ErrorChain writeResumingData(PStream& data);

    /// A file that is not open needs no closing.
    ErrorChain close();

    bool isOpen() const;

    /// Whether there is a file: OpenEXR makes none before the first bucket.
    bool exists() const;

    /// The first failure that left the file with a hole or a torn tag.
    ErrorChain getDamage() const;

private:
    std::unique_ptr<RIEncodedRegion> takeEncoder();

    // Under `lock`.
    ErrorChain append(const TUtils::TNRegionData& region, std::unique_ptr<RIEncodedRegion> encoded);
    bool acceptsWrites() const;
    ErrorChain noteDamage(ErrorChain error);

    const std::unique_ptr<RIFileBase> file;
    RIFile* const raw; ///< `file` when it is a raw one.

    mutable std::mutex lock;
    bool opened = false;
    bool onDisk = false;
    bool refusesWrites = false;
    ErrorChain damage;
    std::vector<std::unique_ptr<RIEncodedRegion>> idleEncoders;
};

/// The error of a render that was to go to a file and has none.
ErrorChain makeNoFileError(const char* where);

} // namespace kelm
