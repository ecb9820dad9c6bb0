// The two visitors with which a partial raw image file is read back.
#pragma once

#include "foundation/streams/buf_stream.h"
#include "foundation/vocabulary.h"
#include "image/pixel_buffer_interface.h"
#include "imagefiles/ri_file_callback.h"
#include "kelm2/core/api/resume_settings.h"

#include <array>
#include <map>
#include <set>
#include <vector>

namespace TUtils {
class TNRegionData;
}

namespace kelm {

/// Checks that a file belongs to the image being rendered and finds its buckets. It decodes every
/// block and keeps no pixels.
class ResumeImageCb final : public RIMetadataCallback {
public:
    ResumeImageCb(int width, int height, float pixelAspect, const RIRenderRegion& region)
        : width(width), height(height), pixelAspect(pixelAspect), region(region)
    {}

    TagAction parseTag(const RITagHeader& tag) override;
    bool setResolution(int fileWidth, int fileHeight, float fileAspect) override;
    bool setRenderRegion(const RIRenderRegion& fileRegion) override;
    bool setNumChannels(int count) override;
    bool setChannel(int index, TUtils::DataType, int, const char* name, int flags) override;
    bool setTovanInfo(const StringMap&) override;
    bool setResumingData(PStream& stream) override;

    /// A bucket is of no use before the copy as rendered, which follows the corrected one.
    bool wantsUncorrectedRGB() override { return true; }

    /// Whether the file got as far as its resolution and its channel list.
    bool hasHead() const { return hasResolution && channelCount >= 0; }

    /// Those that have every channel.
    Table<ResumedBucket> getCompleteBuckets() const;

    /// Why buckets of these channels do not belong in the file: a channel that it lacks, one that
    /// it has of another type, or one of its own that they lack. Null when they belong.
    ErrorChain findChannelMismatch(const TUtils::ChannelList& channels) const;

    /// Whether buckets with these channels would be stored under the names of others.
    bool wouldMisfile(const TUtils::ChannelList& channels) const;

    // What else the parse found.
    ErrorChain error; ///< Why the visitor stopped it.
    TileInfo tileInfo;
    bool hasRendererInfo = false;
    PBufStream resumingData;

private:
    void addBlock(const RIChannelBlock& block);

    const int width;
    const int height;
    const float pixelAspect;
    const RIRenderRegion region;

    bool hasResolution = false;
    int channelCount = -1;
    std::vector<CharString> channelNames;
    std::vector<TUtils::DataType> channelTypes;
    std::set<int> channelsWithoutBlocks;

    /// The sorted, distinct channel indices of each rectangle (x, y, width, height).
    std::map<std::array<int, 4>, std::vector<int>> buckets;
};

/// Copies a file's pixels, as they were rendered, into the render image. When the two differ in
/// their channels, the image gets those of the file.
class LoadResumedImageCb final : public RIFileCallback {
public:
    explicit LoadResumedImageCb(TUtils::TNRegionData& image) : image(image) {}

    TagAction parseTag(const RITagHeader& tag) override;
    bool setResolution(int, int, float) override { return true; }
    bool setNumChannels(int count) override;
    bool setChannel(int index, TUtils::DataType type, int alias, const char* name,
                    int flags) override;
    bool setImageData(const TUtils::ChunkedBuffer& pixels, int count, int channelIndex, int x,
                      int y, int width, int height, int flags, int extra) override;
    bool wantsUncorrectedRGB() override { return true; }

private:
    struct FileChannel {
        TUtils::ChannelInfo info;
        int flags = 0;
    };

    void rebuildChannels();

    TUtils::TNRegionData& image;
    std::vector<FileChannel> fileChannels;
    bool mismatch = false;
};

} // namespace kelm
