// The visitor that loads a whole image file into region data.
#pragma once

#include "foundation/streams/buf_stream.h"
#include "imagefiles/renderer_info.h"
#include "imagefiles/ri_file_callback.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace TUtils {
class TNRegionData;
}

/// Accepts blocks from several threads at once. It answers false to a resolution or a data type
/// that no image can have, and to a block for which there is no memory: the buffers of all the
/// channels must fit in memory together, since every block may fill its channel's.
class ReadRegionDataCb final : public RIFileCallback {
public:
    /// Empties `regionData`. It and the records, which may be null, are borrowed.
    ReadRegionDataCb(TUtils::TNRegionData& regionData, RICameraInfo* camera,
                     RIRenderRegion* renderRegion, RISceneInfo* sceneInfo, bool useUncorrectedRGB);

    bool setResolution(int width, int height, float aspect) override;
    bool setNumChannels(int count) override;
    bool setChannel(int index, TUtils::DataType type, int alias, const char* name,
                    int flags) override;
    bool setImageData(const TUtils::ChunkedBuffer& pixels, int count, int channelIndex, int x,
                      int y, int width, int height, int flags, int extra) override;
    bool setCameraInfo(const RICameraInfo& record) override;
    bool setTovanInfo(const TUtils::StringMap& record) override;
    bool setRenderRegion(const RIRenderRegion& record) override;
    bool setSceneInfo(const RISceneInfo& record) override;
    bool setStampData(PStream& stream) override;
    bool setOverlayTextData(PStream& stream) override;
    bool setEXRExtraAttr(const TUtils::CharString& text) override;
    bool wantsUncorrectedRGB() override { return useUncorrectedRGB; }
    void addWarning(const char* text) override; ///< From any thread.

    /// Whether a block of pixels reached the image, also when the parse failed after it.
    bool hasStoredPixels() const { return storedPixels; }

    // What else the file held, for the caller to take after the parse.
    float pixelAspect = 1.0f;
    PBufStream stampData;
    PBufStream overlayTexts;
    TUtils::StringMap rendererInfo = initRendererInfoTable();
    TUtils::CharString extraAttributes;
    bool hasCameraInfo = false;
    bool hasExtraAttributes = false;
    bool hasRendererInfo = false;
    std::vector<TUtils::CharString> warnings;

private:
    bool expectsBuffer(int channelIndex) const;

    /// Under `allocationLock`, which the second takes.
    bool buffersFitInMemory();
    void forgetMemoryCheck();

    TUtils::TNRegionData& regionData;
    RICameraInfo* const camera;
    RIRenderRegion* const renderRegion;
    RISceneInfo* const sceneInfo;
    const bool useUncorrectedRGB;

    std::vector<std::mutex> channelLocks;
    std::mutex allocationLock;      ///< Taken inside a channel's lock.
    std::optional<bool> buffersFit; ///< Guarded by `allocationLock`; unknown until a block comes.
    std::atomic<bool> storedPixels = false;
    std::mutex warningLock;
    std::set<int> skippedChannels; ///< Guarded by `warningLock`.
};
