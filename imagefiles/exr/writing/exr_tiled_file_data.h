// Writes a tiled OpenEXR file while it is rendered, a tile for each bucket.
#pragma once

#include "imagefiles/exr/exr_file_data_base.h"

/// The header exists from `setChannels` on, and goes to disk with the first `create`. Tiles are
/// stored in the order in which they come, and each reaches the disk before `writeRegion` returns,
/// so that a crash loses none that was written.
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
    /// The column and row of the tile that holds the first pixel of `rect`.
    Imath::V2i findTile(const TUtils::RegionRect& rect) const;

    void fillFrameBuffer(Imf::FrameBuffer& frameBuffer, const TUtils::TNRegionData& bucket);

    ExrChannelRules rules;
    std::vector<ExrOutputChannel> channels;      ///< As the file has them, with their components.
    std::vector<TUtils::CharString> listedNames; ///< The channels' names in the host's list.
    std::unique_ptr<EXRTiledOutputFile> outputFile;
};
