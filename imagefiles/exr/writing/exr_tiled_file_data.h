// Writes a tiled OpenEXR file while it is rendered, a tile for each bucket.
#pragma once

#include "foundation/files/file_replacement.h"
#include "imagefiles/exr/exr_file_data_base.h"

/// The header exists from `setChannels` on, and goes to disk with the first `create`. Tiles are
/// stored in the order in which they come, and each reaches the disk before `writeRegion` returns,
/// so that a crash loses none that was written.
///
/// Each pass over the image is written into a temporary file beside the file of the name, which it
/// replaces once complete: at the next repeated tile, which begins another pass, or at `close`.
/// Until then the file of the name stays as it was, so that a render killed part way leaves a file
/// that every reader opens, or none. A later pass takes the tiles that it lacks from the file that
/// it replaces; `close` gives the tiles that never came empty pixels.
class ExrTiledFileData final : public ExrFileDataBase {
public:
    TUtils::ErrorChain create() override;

    /// Also answers a failed creation, since the writers of buckets have nobody to tell.
    TUtils::ErrorChain close() override;

    TUtils::ErrorChain setChannels(const TUtils::ChannelList* list) override;

    /// `bucket` must be exactly one tile. It is never corrected.
    TUtils::ErrorChain writeRegion(const TUtils::TNRegionData& bucket,
                                   TUtils::ProgressCallback* progress, int flags) override;

private:
    /// What the buckets cover: the render region, or else the image.
    TUtils::RegionRect getArea() const;

    /// The column and row of the tile that holds the first pixel of `rect`.
    Imath::V2i findTile(const TUtils::RegionRect& rect) const;

    void openOutputFile(const char* path);
    TUtils::ErrorChain beginPass(const char* where);
    TUtils::ErrorChain beginNextPass();

    /// Fills, finishes and commits `outputFile`.
    TUtils::ErrorChain completeFile(const char* where);
    void fillMissingTiles();

    void fillFrameBuffer(Imf::FrameBuffer& frameBuffer, const TUtils::TNRegionData& bucket);

    ExrChannelRules rules;
    std::vector<ExrOutputChannel> channels;      ///< As the file has them, with their components.
    std::vector<TUtils::CharString> listedNames; ///< The channels' names in the host's list.
    std::unique_ptr<EXRTiledOutputFile> outputFile;

    /// Gives `outputFile` the name once it is complete.
    std::unique_ptr<TUtils::FileReplacement> pass;
    bool hasEarlierPass = false; ///< The file of the name holds one, which a later pass completes.
    std::vector<bool> writtenTiles; ///< Those of `outputFile`, row by row.

    /// OpenEXR cannot go on writing after a failure, and might wait for ever.
    TUtils::ErrorChain writeFailure;
};
