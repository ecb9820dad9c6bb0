// Writes a render to its output files while it runs, and finishes them when the host asks.
#pragma once

#include "foundation/vocabulary.h"
#include "imagefiles/output_settings.h"
#include "kelm2/core/api/image_setup.h"
#include "kelm2/core/api/resume_settings.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

class PStream;
class RIFileBase;
class RIFileMT;

namespace kelm {
class BucketFile;
class ResumeImageCb;
} // namespace kelm

namespace TUtils {
class TNRegionData;
}

/// Lives in the render image manager, which calls it in this order for each render:
/// `createOutputFiles`, `resumeImageFile`, `beginRender`, any number of `setRegion`,
/// `addSceneInfoToImageFile` and `writeResumingData`, then `saveImageFile`, `closeOutput` and
/// `closeFiles`.
///
/// `image` is the render image, or null when none is in memory. `channels` is the host's list and
/// may be null too. The host's log and resume handler may call back into the core.
class RawImageManager {
public:
    using ErrorChain = TUtils::ErrorChain;

    RawImageManager();
    ~RawImageManager();

    /// Chooses the files for a setup or resize of an image of `width` by `height` pixels, which
    /// need not be in memory. `flags` are those of `kelm::ImageSetup`, and the files record that
    /// the pixels are in the colour space of index `colorSpace`.
    void createOutputFiles(int width, int height, std::uint32_t flags,
                           const kelm::OutputFileParams& newParams, bool rawAlongsideExr,
                           int colorSpace);

    /// Names the files, and resumes from a partial one when asked. Under the image's write lock.
    ErrorChain resumeImageFile(const kelm::ResumeSettings& resume, TUtils::TNRegionData* image,
                               const TUtils::ChannelList* channels);

    /// Copies the settings and opens the bucket file. Under the image's write lock.
    ErrorChain beginRender(const kelm::OutputSettings& newSettings, TUtils::TNRegionData* image,
                           const TUtils::ChannelList* channels);

    /// Writes one bucket, of which a raw file takes the first `channelCount` channels: those of
    /// the image. From several render threads at once, under the image's read lock. A failure is
    /// also kept for `saveImageFile`.
    ErrorChain setRegion(const TUtils::TNRegionData& bucket,
                         int channelCount = std::numeric_limits<int>::max());

    /// The final save. It fails when a bucket is missing from the file that it leaves. Under the
    /// image's read lock.
    ErrorChain saveImageFile(TUtils::TNRegionData* image, const TUtils::ChannelList* channels);

    /// Whether `saveImageFile` may write a file from the image, which buckets may go on filling.
    bool savesFromImage() const;

    /// With `close`, closes the bucket file of a resumed render.
    ErrorChain closeOutput(bool close);

    /// Drops the files at the end of a render; their names stay.
    void closeFiles();

    /// Forgets the names, so that a new render is not written under those of the last one.
    void clearNames();

    ErrorChain addSceneInfoToImageFile(const RISceneInfo& sceneInfo);
    ErrorChain writeResumingData(PStream& data);

    void setTileInfo(const kelm::TileInfo& tileInfo);

    /// Replaces the renderer information of the settings until the render ends, also those that
    /// `beginRender` takes. A tiled file takes it until its first tile.
    void setTovanInfo(const TUtils::StringMap& table);

    TUtils::CharString getOutputFileName() const;
    TUtils::CharString getSecondOutputFileName() const;
    bool isResumed() const { return resumed; }

private:
    // Abort states of the host's log. Any other ends a render early, yet asks for its image.
    static constexpr int kCompleted = 0;
    static constexpr int kCancelled = 1;

    bool writesOutputFile() const { return setupFlags & kelm::ImageSetup::kWriteOutputFile; }
    bool keepsImage() const { return setupFlags & kelm::ImageSetup::kKeepInMemory; }
    bool hasRawStepFile() const;
    int getAbortState() const;

    void updateBucketRoute();
    void createRawStepFile();
    void createExrFile();
    void createRawFinalFile();
    ErrorChain takeRenderRegion();

    // Resuming.
    ErrorChain resumeFromPartialFile(const kelm::ResumeSettings& resume,
                                     TUtils::TNRegionData* image,
                                     const TUtils::ChannelList* channels);
    ErrorChain surveyPartialFile(kelm::ResumeImageCb& survey, std::int64_t& damagedAt);
    ErrorChain offerResumingData(kelm::ResumeHandler& handler, PStream& data);
    void loadResumedPixels(TUtils::TNRegionData* image, const TUtils::ChannelList* channels);

    // Saving.
    ErrorChain finishStepFile(const TUtils::TNRegionData* image, bool complete);
    bool wantsFinalFile(int abortState, bool complete) const;
    bool isComplete(int abortState) const;
    ErrorChain saveFinalFile(const TUtils::TNRegionData* image,
                             const TUtils::ChannelList* channels);
    ErrorChain fillFinalFile(const TUtils::CharString& name, const TUtils::TNRegionData& image,
                             const TUtils::ChannelList* channels);
    ErrorChain writeWholeImage(const TUtils::TNRegionData& image);
    void logOutcome(int abortState, bool complete, bool finalWritten) const;

    /// Guards the fields below but the last ones. Buckets never take it.
    mutable std::recursive_mutex lock;

    std::uint32_t setupFlags = 0;
    int imageWidth = 0;
    int imageHeight = 0;
    kelm::OutputFileParams params;
    int colorSpace = 0;
    kelm::OutputSettings settings; ///< Its scene information carries `colorSpace`.
    std::optional<TUtils::StringMap> hostRendererInfo; ///< From `setTovanInfo`, for this render.
    bool renderSetUp = false;                          ///< From the setup to `closeFiles`.
    bool sceneInfoPending = false;                     ///< It came before `stepFile` was open.

    // From the resume settings.
    bool wholeImageOutput = false;
    bool resumable = false;
    bool reportIncomplete = true;
    TUtils::ProgressCallback* log = nullptr;
    RIRenderRegion resumeRegion;

    /// Written bucket by bucket, under `rawName`. Shared with the buckets on their way into it.
    std::shared_ptr<kelm::BucketFile> stepFile;
    TUtils::CharString rawName;

    /// Written whole by the save.
    std::unique_ptr<RIFileBase> finalFile;
    RIFileMT* finalRawFile = nullptr; ///< `finalFile` when it is a raw one.

    std::atomic<bool> resumed = false;
    bool resumedPixelsLoaded = false;
    ErrorChain resumedPixelsError; ///< The image lacks buckets that will not be rendered again.

    /// The names are written under both locks, so reading them never waits for a save.
    mutable std::mutex nameLock;
    TUtils::CharString outputName;
    TUtils::CharString secondName;

    /// Where `setRegion` sends a bucket, written under both locks so that delivery never waits
    /// for a save: nowhere, to `bucketFile`, or, when that is null, to an error.
    mutable std::mutex routeLock;
    bool bucketsIgnored = true;
    std::shared_ptr<kelm::BucketFile> bucketFile;

    /// Whether a bucket was sent to `bucketFile` since the render began: else the pixels came
    /// into the image alone.
    std::atomic<bool> bucketsArrived = false;
};
