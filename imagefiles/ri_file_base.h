// The interface through which image files are written and read, whatever their format.
#pragma once

#include "foundation/containers/string_map.h"
#include "foundation/error_chain.h"
#include "foundation/text/char_string.h"
#include "image/channels/channel_callback.h"
#include "imagefiles/image_records.h"

class PStream;
class RIAttributeList;
class RIFileCallback;

namespace TUtils {
class ProgressCallback;
class TNRegionData;
} // namespace TUtils

/// Used by one thread at a time. To write: `Create`, `WriteHeader`, the resolution, the channel
/// list, then anything else, and `Close`. To read: `open`, `ParseFile`, `Close`.
///
/// Destroying a file object releases its handle but does not `Close` it.
class RIFileBase {
public:
    RIFileBase() = default;
    RIFileBase(const RIFileBase&) = delete;
    RIFileBase& operator=(const RIFileBase&) = delete;
    virtual ~RIFileBase() = default;

    /// A `source` stream stands in for the path. It is borrowed until `Close`, which closes it, and
    /// is used as it is: the caller has opened it.
    virtual TUtils::ErrorChain Create(TUtils::TextRef path, PStream* source = nullptr) = 0;
    virtual TUtils::ErrorChain open(TUtils::TextRef path, PStream* source = nullptr) = 0;
    virtual TUtils::ErrorChain Close() = 0;

    /// Hands the contents of the open file to `callback`.
    virtual TUtils::ErrorChain ParseFile(RIFileCallback& callback) = 0;

    virtual TUtils::ErrorChain WriteHeader(int bitDepth) = 0;
    virtual TUtils::ErrorChain WTResolution(int width, int height, float pixelAspect) = 0;
    virtual TUtils::ErrorChain WTTileInfo(int tileWidth, int tileHeight, int variableSize) = 0;

    /// Writes the pixels of every channel of `region`: a bucket or the whole image.
    /// `channel` is not used; callers pass -1. `flags` may hold `kRIColorCorrected`. A raw image
    /// file hands `extra` to its reader's visitor.
    virtual TUtils::ErrorChain WTRegion(const TUtils::TNRegionData* region, int channel, int flags,
                                        int extra, TUtils::ProgressCallback* progress) = 0;

    /// Null entries are skipped.
    virtual TUtils::ErrorChain WTChannelInfo(const TUtils::ChannelList* channels) = 0;
    virtual TUtils::ErrorChain WTChannelInfo(const TUtils::TNRegionData* region) = 0;
    virtual TUtils::ErrorChain WTCameraInfo(const RICameraInfo& camera) = 0;
    virtual TUtils::ErrorChain WTTovanInfo(const TUtils::StringMap& rendererInfo) = 0;
    virtual TUtils::ErrorChain WTRenderRegion(const RIRenderRegion& region) = 0;
    virtual TUtils::ErrorChain WTExtraAttributeList(const RIAttributeList& attributes) = 0;

    /// `text` holds `name=value` items separated by ";".
    virtual TUtils::ErrorChain WTExtraAttributes(TUtils::TextRef text) = 0;

    virtual TUtils::ErrorChain WTSceneInfo(const RISceneInfo& sceneInfo) = 0;
    virtual TUtils::ErrorChain WTStampText(TUtils::TextRef text) = 0;
    virtual TUtils::ErrorChain WTFrameNumber(int frame) = 0;
    virtual TUtils::ErrorChain WTTovanSettings(const void* bytes, int count) = 0;

protected:
    PStream* stream = nullptr; ///< Null while no file is open.
};
