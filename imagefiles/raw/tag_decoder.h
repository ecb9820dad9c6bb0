// Decodes the tags of a raw image file for a visitor.
#pragma once

#include "foundation/containers/table.h"
#include "imagefiles/raw/block_inflater.h"
#include "imagefiles/ri_file_callback.h"

/// Trusts no length in the file: nothing is read or allocated unless both the tag's payload and
/// the file can hold it.
class RITagDecoder {
public:
    /// Borrows both.
    RITagDecoder(PStream& stream, const RIFileHeader& header) : stream(stream), header(header) {}

    /// The stream stands at the payload of `tag`, and is left anywhere inside it.
    TUtils::ErrorChain parse(RITagHeader tag, RIFileCallback& visitor);

private:
    TUtils::ErrorChain decode(const RITagHeader& tag, RIFileCallback& visitor);

    TUtils::ErrorChain decodeChannelList(const RITagHeader& tag, RIFileCallback& visitor);
    TUtils::ErrorChain decodeLongNames(const RITagHeader& tag, RIFileCallback& visitor);
    TUtils::ErrorChain decodeChannelData(const RITagHeader& tag, RIFileCallback& visitor);
    TUtils::ErrorChain decodeCamera(const RITagHeader& tag, RIFileCallback& visitor);
    TUtils::ErrorChain decodeRenderRegion(const RITagHeader& tag, RIFileCallback& visitor);
    TUtils::ErrorChain decodePreview(const RITagHeader& tag, RIFileCallback& visitor);
    TUtils::ErrorChain decodeSceneInfo(const RITagHeader& tag, RIFileCallback& visitor);
    TUtils::ErrorChain decodeNote(const RITagHeader& tag, RIFileCallback& visitor);
    TUtils::ErrorChain decodeStampText(const RITagHeader& tag, RIFileCallback& visitor);
    TUtils::ErrorChain decodeTovanInfo(const RITagHeader& tag, RIFileCallback& visitor);
    TUtils::ErrorChain decodeExtraAttributes(const RITagHeader& tag, RIFileCallback& visitor);
    TUtils::ErrorChain decodeStream(const RITagHeader& tag, RIFileCallback& visitor);

    TUtils::ErrorChain inflateBlock(const RITagHeader& tag, TUtils::ChunkedBuffer& block);
    TUtils::ErrorChain readBlock(int width, int height, int elementSize,
                                 TUtils::ChunkedBuffer& block);

    TUtils::ErrorChain require(std::int64_t count) const;
    TUtils::ErrorChain read(void* destination, std::int64_t count);

    /// The text ends at its first zero, but all `length` bytes stay behind `text.ptr()`.
    TUtils::ErrorChain readText(std::int64_t length, TUtils::CharString& text);

    PStream& stream;
    const RIFileHeader& header;
    std::int64_t available = 0; ///< What is left of the current payload inside the file.

    TUtils::Table<RIChannelInfo> keptChannels; ///< Waiting for their long names.
    RIBlockInflater inflater;
};
