// The output file that receives a render bucket by bucket.
#pragma once

#include "foundation/vocabulary.h"
#include "image/region_rect.h"
#include "imagefiles/raw/ri_file.h"

#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

namespace kelm {

struct OutputFileHead;

/// A raw image file or a tiled OpenEXR file, which remembers whether everything given to it has
/// arrived. Any thread; its lock comes after the output manager's.
///
/// A raw file stays within about twice the bytes of its latest blocks: when the copies that later
/// ones replace outweigh them, it is written anew without those.
class BucketFile {
public:
    /// `replacedName` names the file of the render that a resize set this one up in place of,
    /// which takes no buckets until this one is created.
    explicit BucketFile(std::unique_ptr<RIFileBase> file, CharString replacedName = {});

    bool isRaw() const { return raw != nullptr; }

    ErrorChain create(const CharString& name, const OutputFileHead& head);

    /// The raw file itself, for reading it back while no bucket can arrive. `adoptOpenFile` says
    /// that it is left open for appending, under `name`.
    RIFile& getRawFile() { return *raw; }
    void adoptOpenFile(const CharString& name);

    /// Keeps the open file as it is until it is closed. `reason` becomes its damage.
    void refuseWrites(ErrorChain reason);

    /// Several threads compress their buckets for a raw file at once, and queue only to append.
    /// A raw file takes the first `channelCount` channels of `region`, those of its list.
    ErrorChain writeRegion(const TUtils::TNRegionData& region,
                           int channelCount = std::numeric_limits<int>::max());

    /// Does nothing unless the file is open.
    ErrorChain writeSceneInfo(const RISceneInfo& sceneInfo);

    /// Raw files only.
    ErrorChain writeResumingData(PStream& data);

    /// OpenEXR files only, which write it with their header, before the first tile.
    ErrorChain writeRendererInfo(const StringMap& rendererInfo);

    /// Closes the file, a raw one after `rendererInfo` when that is not null. A file that is not
    /// open needs no closing.
    ///
    /// A save may come while buckets still do. The next write then opens a raw file again, without
    /// the renderer information, so that the file on disk is whole after each save and goes on
    /// receiving what follows.
    ErrorChain close(const StringMap* rendererInfo = nullptr);

    /// Whether the file takes writes, or will open again for them.
    bool isOpen() const;

    /// Whether there is a file: OpenEXR makes none before the first bucket.
    bool exists() const;

    /// The first failure that left the file with a hole or a torn tag.
    ErrorChain getDamage() const;

    /// Whether the blocks of a raw file reach every pixel of `area`.
    bool covers(const TUtils::RegionRect& area) const;

private:
    std::unique_ptr<RIEncodedRegion> takeEncoder();

    // Under `lock`.
    ErrorChain append(const TUtils::TNRegionData& region, std::unique_ptr<RIEncodedRegion> encoded);
    bool acceptsWrites() const;
    ErrorChain describeUnopenedFile() const;
    bool reopensForWrites() const;
    ErrorChain reopenAfterSave();
    ErrorChain noteDamage(ErrorChain error);

    // Keeping a raw file small, under `lock`.
    void countTags(int firstIndexed);
    void recountTags();
    void compactIfWasteful();
    ErrorChain compact();

    const std::unique_ptr<RIFileBase> file;
    RIFile* const raw; ///< `file` when it is a raw one.

    mutable std::mutex lock;

    /// Held shared while a region is encoded outside `lock`, and alone while the raw file is
    /// opened again, which reads its header anew.
    std::shared_mutex reopening;

    CharString name; ///< Before `create`, the replaced name.
    bool opened = false;
    bool onDisk = false;
    bool refusesWrites = false;
    std::optional<std::int64_t> reopenAt; ///< Where a raw file that a save closed goes on.
    ErrorChain damage;
    std::vector<std::unique_ptr<RIEncodedRegion>> idleEncoders;

    /// The size of the last tag of each key, and the bytes of the tags that those replace.
    std::map<RITagKey, std::uint32_t> latestTags;
    std::int64_t latestBytes = 0;
    std::int64_t replacedBytes = 0;
    std::int64_t replacedBytesAtFailure = 0; ///< A failed rewrite waits for twice as many.
};

/// The error of a render that was to go to a file and has none.
ErrorChain makeNoFileError(const char* where);

} // namespace kelm
