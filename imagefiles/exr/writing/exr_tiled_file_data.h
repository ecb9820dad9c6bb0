// Writes a tiled OpenEXR file while it is rendered, a tile for each bucket.
#pragma once

#include "foundation/files/file_replacement.h"
#include "imagefiles/exr/exr_file_data_base.h"

/// The header exists from `setChannels` on, and goes to disk with the first `create`. Tiles are
/// stored in the order in which they come, and each reaches the disk before `writeRegion` returns,
/// so that a crash loses none that was written.
///
/// A tile that comes again begins another pass over the image, written into a temporary file
/// beside the first. That one replaces the file of the name once it is complete: at the next
/// repeated tile, or at `close`, with the tiles that it lacks taken from the file that it replaces.
/// `close` gives the tiles that never came empty pixels, so that every reader opens the file.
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
    TUtils::ErrorChain beginNextPass();

    /// Fills, finishes and, after the first pass, commits `outputFile`.
    TUtils::ErrorChain completeFile(const char* where);
    void fillMissingTiles();

    void fillFrameBuffer(Imf::FrameBuffer& frameBuffer, const TUtils::TNRegionData& bucket);

    ExrChannelRules rules;
    std::vector<ExrOutputChannel> channels;      ///< As the file has them, with their components.
    std::vector<TUtils::CharString> listedNames; ///< The channels' names in the host's list.
    std::unique_ptr<EXRTiledOutputFile> outputFile;

    /// Null during the first pass, in which `outputFile` is the file of the name.
    std::unique_ptr<TUtils::FileReplacement> laterPass;
    std::vector<bool> writtenTiles; ///< Those of `outputFile`, row by row.

    /// OpenEXR cannot go on writing after a failure, and might wait for ever.
    TUtils::ErrorChain writeFailure;
};
