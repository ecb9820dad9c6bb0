// The raw image file: every render channel at full precision, with all that belongs to the render.
#pragma once

#include "image/col_cor.h"
#include "imagefiles/raw/raw_format.h"
#include "imagefiles/ri_file_base.h"

#include <limits>
#include <memory>
#include <mutex>
#include <vector>

class PFileStream;
class RITagCursor;
class RITagDecoder;
class ZMemStreamImpl;

namespace TUtils {
class ChunkedBuffer;
}

/// One block of one channel on its way into a file.
struct RIChannelSource {
    const TUtils::ChunkedBuffer* pixels = nullptr; ///< The block's pixels from element 0 on.
    RIChannelBlock block;

    // For the colour correctors.
    int alias = 0;
    int colorSpace = 0;
    const TUtils::ChunkedBuffer* alpha = nullptr;
};

/// The correctors that produce the colour-corrected copy of the RGB channel.
struct RIFileData {
    TUtils::ColCorList correctors; ///< Borrowed; empty while corrections are off.

    /// Held for each series, so that writer threads never meet inside a corrector.
    mutable std::mutex seriesLock;
};

/// The finished tags of one region, between `RIFile::encodeRegion` and `RIFile::appendRegion`.
/// Using one again saves its allocations.
class RIEncodedRegion {
public:
    RIEncodedRegion();
    ~RIEncodedRegion();

private:
    friend class RIFile;
    struct Buffers;

    std::unique_ptr<Buffers> buffers;
};

/// A file that was never closed lacks only its index: every complete tag in it can be read.
class RIFile : public RIFileBase {
public:
    /// The codes with which `ReadInfoTags` reports a damaged tag. In a file opened for update it
    /// has then cut the file off at that tag.
    static constexpr int kErrorReadingTag = -99;
    static constexpr int kErrorSeekingTag = -100;

    /// The code with which `ParseFile` reports a file that ends inside a tag, after it has read
    /// every whole tag before it.
    static constexpr int kErrorFileCut = -101;

    RIFile();
    ~RIFile() override;

    TUtils::ErrorChain Create(TUtils::TextRef path, PStream* source = nullptr) override;
    TUtils::ErrorChain open(TUtils::TextRef path, PStream* source = nullptr) override;

    /// Opens an existing file, or `source`, for reading and writing. Call `ReadInfoTags` before
    /// appending to it.
    TUtils::ErrorChain openForUpdate(TUtils::TextRef path, PStream* source = nullptr);

    /// Appends the index when the file was created or opened for update.
    TUtils::ErrorChain Close() override;

    bool isOpen() const;

    // Reading.

    /// Leaves the stream at its end, whatever the result, so that writing can go on.
    TUtils::ErrorChain ParseFile(RIFileCallback& callback) override;

    /// Where the tag that the last `ParseFile` could not decode begins; -1 when there was none.
    std::int64_t getFailedTagOffset() const { return failedTagOffset; }

    /// Decodes the tag whose header has just been read.
    TUtils::ErrorChain ParseTag(RITagHeader tag, RIFileCallback& callback);

    /// Reads the index, or rebuilds it from the tags when the file has none. A file opened for
    /// update loses its stored index until `Close`. A rebuild ors the data types of all channel
    /// tags into `dataTypes`.
    TUtils::ErrorChain ReadInfoTags(std::int32_t* dataTypes = nullptr);

    const TUtils::Table<RIInfoTag>& getInfoTags() const { return infoTags; }

    // Keeping a file that is being written in shape.

    /// The bytes of the open file, 0 when none is open.
    std::int64_t getSize() const;

    /// Drops every tag from `offset` on, and their entries in the index.
    TUtils::ErrorChain cutOff(std::int64_t offset);

    /// Copies the header and the tags to `target`, without those that a later tag makes useless
    /// to every reader: a block of a channel that comes again with the same rectangle and kind,
    /// and resuming data that newer ones replace. The copy has no index yet; open it for update
    /// to go on writing. Leaves the stream at its end, and the header as it is, so that regions
    /// may be encoded meanwhile.
    TUtils::ErrorChain copyLatestTags(PStream& target);

    // Writing pixels.

    /// Borrows the array and the correctors until they are replaced or the object goes. Regions
    /// written with `kRIColorCorrected` then hold their RGB channel twice: corrected, and as it is.
    TUtils::ErrorChain setColorCorrections(bool enabled, int count, ColCor* const* correctors);

    bool needsColorCorrection(int flags, int alias, TUtils::DataType type) const;

    /// Closes the file when it fails.
    TUtils::ErrorChain WTRegion(const TUtils::TNRegionData* region, int channel, int flags,
                                int extra, TUtils::ProgressCallback* progress) override;

    /// The costly half of `WTRegion`. It does not touch the stream, so any number of threads may
    /// encode at once, each into its own `encoded`, while another one writes tags. Only the first
    /// `channelCount` channels of `region` are encoded, those that the file lists.
    TUtils::ErrorChain encodeRegion(const TUtils::TNRegionData& region, int flags, int extra,
                                    RIEncodedRegion& encoded,
                                    int channelCount = std::numeric_limits<int>::max()) const;

    /// The other half: one write. Closes the file when it fails.
    TUtils::ErrorChain appendRegion(const RIEncodedRegion& encoded);

    /// Writes one tag, or two for a channel that `needsColorCorrection`.
    TUtils::ErrorChain WTChan(const RIChannelSource& source);

    /// Writes the block's bare pixels to `target`, corrected when its flags ask for that.
    TUtils::ErrorChain writeChannelBuffer(const RIChannelSource& source, PStream& target,
                                          std::int64_t& written) const;

    // Writing everything else.

    TUtils::ErrorChain WriteHeader(int bitDepth) override;

    /// Also enters the tag in the index.
    TUtils::ErrorChain WriteTagHeader(RITag type, std::int64_t payloadSize,
                                      const RITagHeader::Parameters& parameters = {});

    TUtils::ErrorChain WTResolution(int width, int height, float pixelAspect) override;
    TUtils::ErrorChain WTTileInfo(int tileWidth, int tileHeight, int variableSize) override;
    TUtils::ErrorChain WTChannelInfo(const TUtils::ChannelList* channels) override;
    TUtils::ErrorChain WTChannelInfo(const TUtils::TNRegionData* region) override;
    TUtils::ErrorChain WTCameraInfo(const RICameraInfo& camera) override;
    TUtils::ErrorChain WTTovanInfo(const TUtils::StringMap& rendererInfo) override;
    TUtils::ErrorChain WTRenderRegion(const RIRenderRegion& region) override;

    /// Does nothing: the format has no typed attributes.
    TUtils::ErrorChain WTExtraAttributeList(const RIAttributeList& attributes) override;

    TUtils::ErrorChain WTExtraAttributes(TUtils::TextRef text) override;
    TUtils::ErrorChain WTSceneInfo(const RISceneInfo& sceneInfo) override;
    TUtils::ErrorChain WTStampText(TUtils::TextRef text) override;
    TUtils::ErrorChain WTFrameNumber(int frame) override;

    /// `rgb` holds three bytes a pixel, row by row.
    TUtils::ErrorChain WTPreview(const void* rgb, int width, int height);

    /// Keeps the first 1023 bytes of the text.
    TUtils::ErrorChain WTNote(TUtils::TextRef text);

    /// Copies as many bytes as the open stream holds, from its current position.
    TUtils::ErrorChain WTResumingData(PStream& data);

    // Bytes that mean nothing to the file. Null is an error.
    TUtils::ErrorChain WTStamp(const void* bytes, int count);
    TUtils::ErrorChain WTOverlayTexts(const void* bytes, int count);
    TUtils::ErrorChain WTTovanSettings(const void* bytes, int count) override;
    TUtils::ErrorChain WTTovanRTSettings(const void* bytes, int count);
    TUtils::ErrorChain WTColorCorrections(const void* bytes, int count);
    TUtils::ErrorChain WTColorCorrectionsKELM2(const void* bytes, int count);

protected:
    /// Null when the walk of `cursor` has ended with the file; else says where the file is cut,
    /// and notes it for `getFailedTagOffset`.
    TUtils::ErrorChain checkWalkEnd(const RITagCursor& cursor);

    /// A stream and the index of the tags in it: the file itself or an encoded region.
    struct TagSink {
        PStream& stream;
        TUtils::Table<RIInfoTag>& index;

        TUtils::ErrorChain writeHeader(RITag type, std::int64_t payloadSize,
                                       const RITagHeader::Parameters& parameters) const;
    };

    /// One channel tag to be written.
    struct ChannelTag {
        RITag type;
        RIChannelSource source;
        std::int64_t byteCount; ///< Before compression.

        int number() const { return static_cast<int>(type); }

        RITagHeader::Parameters parameters() const
        {
            return std::bit_cast<RITagHeader::Parameters>(source.block);
        }
    };

    /// One entry for each channel of the file's channel list, among the first `channelCount` of
    /// `region`; those not to be written have no pixels.
    static std::vector<RIChannelSource>
    listChannels(const TUtils::TNRegionData& region, int flags, int extra,
                 int channelCount = std::numeric_limits<int>::max());

    /// The one or two tags that hold `source`. It fails under the name `where`, with the
    /// message `noBuffer` when the pixels do not fill the block.
    TUtils::ErrorChain planChannelTags(const char* where, const char* noBuffer,
                                       const RIChannelSource& source,
                                       std::vector<ChannelTag>& tags) const;

    /// `writeChannelBuffer` for a `target` that compresses.
    TUtils::ErrorChain writeBlockForCompression(const ChannelTag& tag, PStream& target,
                                                std::int64_t& written) const;

    /// Closes the file and wraps `cause`.
    TUtils::ErrorChain abandonRegion(const char* where, TUtils::ErrorChain cause);

    /// Reads the file header into `header`, without judging it.
    TUtils::ErrorChain readHeader();

    /// Ends a walk: leaves the stream where the next tag would be written.
    TUtils::ErrorChain finishWalk(TUtils::ErrorChain result);

    RIFileHeader header;

private:
    void releaseStream();
    TUtils::ErrorChain writeIndex();
    TUtils::ErrorChain closeAfter(TUtils::ErrorChain result);

    TUtils::ErrorChain walkTags(RIFileCallback& callback);
    TUtils::ErrorChain copyLatest(PStream& target);
    bool seekIndex(RITagHeader& tag);
    TUtils::ErrorChain readIndex(const RITagHeader& tag);
    TUtils::ErrorChain rebuildIndex(std::int32_t* dataTypes);
    TUtils::ErrorChain cutAt(std::int64_t offset);

    TUtils::ErrorChain writeChannel(const RIChannelSource& source, ZMemStreamImpl& deflater,
                                    const TagSink& sink) const;
    TUtils::ErrorChain compressChannelTag(const ChannelTag& tag, ZMemStreamImpl& deflater) const;
    TUtils::ErrorChain writeChannelTag(const ChannelTag& tag, ZMemStreamImpl& deflater,
                                       const TagSink& sink) const;
    TUtils::ErrorChain writeCorrectedRows(const RIChannelSource& source, PStream& target,
                                          std::int64_t& written) const;

    /// The name and the messages under which a tag writer fails.
    struct TagMessages;

    TUtils::ErrorChain writeTag(const TagMessages& messages, RITag type, const void* payload,
                                std::int64_t size, const RITagHeader::Parameters& parameters = {});
    TUtils::ErrorChain writeUnindexedHeader(const char* where, RITag type, std::int64_t payloadSize,
                                            std::int32_t firstParameter = 0);
    TUtils::ErrorChain writeChannelEntries(const TUtils::ChannelList& channels);
    TUtils::ErrorChain writeLongNames(const TUtils::ChannelList& channels);

    std::unique_ptr<PFileStream> ownStream; ///< Null when the caller gave the stream.
    bool writing = false;
    std::int64_t failedTagOffset = -1;
    TUtils::Table<RIInfoTag> infoTags;
    RIFileData corrections;

    // Made on first use.
    std::unique_ptr<ZMemStreamImpl> compressor;
    std::unique_ptr<RITagDecoder> decoder;
};

/// Whether `path` is a regular file that begins as a raw image file does. Reads its first bytes.
bool startsAsRawImageFile(TUtils::TextRef path);
