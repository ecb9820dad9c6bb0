// Writes a render to its output files while it runs, and finishes them when the host asks.
#pragma once

#include "foundation/vocabulary.h"
#include "imagefiles/output_settings.h"
#include "kelm2/core/api/image_setup.h"
#include "kelm2/core/api/resume_settings.h"

#include <atomic>
#include <cstdint>

class PStream;

namespace TUtils {
class TNRegionData;
}

/// Lives in the render image manager, which calls it in this order for each render:
/// `createOutputFiles`, `resumeImageFile`, `beginRender`, any number of `setRegion`,
/// `addSceneInfoToImageFile` and `writeResumingData`, then `saveImageFile`, `closeOutput` and
/// `closeFiles`.
///
/// `image` is the render image, or null when none is in memory. `channels` is the host's list and
/// may be null too.
class RawImageManager {
public:
    using ErrorChain = TUtils::ErrorChain;

    /// Chooses the files for a setup or resize. `flags` are those of `kelm::ImageSetup`.
    void createOutputFiles(std::uint32_t flags, const kelm::OutputFileParams& params,
                           bool rawAlongsideExr);

    /// Names the files, and resumes from a partial one when asked. Under the image's write lock.
    ErrorChain resumeImageFile(const kelm::ResumeSettings& resume, TUtils::TNRegionData* image,
                               const TUtils::ChannelList* channels);

    /// Copies the settings and opens the bucket file. Under the image's write lock.
    ErrorChain beginRender(const kelm::OutputSettings& newSettings, TUtils::TNRegionData* image,
                           const TUtils::ChannelList* channels);

    /// Writes one bucket. From several render threads at once, under the image's read lock.
    ErrorChain setRegion(const TUtils::TNRegionData& bucket);

    /// The final save. Under the image's read lock.
    ErrorChain saveImageFile(TUtils::TNRegionData* image, const TUtils::ChannelList* channels);

    /// With `close`, closes the bucket file of a resumed render.
    ErrorChain closeOutput(bool close);

    /// Drops the files at the end of a render; their names stay.
    void closeFiles();

    ErrorChain addSceneInfoToImageFile(const RISceneInfo& sceneInfo);
    ErrorChain writeResumingData(PStream& data);

    void setTileInfo(const kelm::TileInfo& newTileInfo) { tileInfo = newTileInfo; }
    void setTovanInfo(const TUtils::StringMap& table) { settings.rendererInfo = table; }

    const TUtils::CharString& getOutputFileName() const { return outputName; }
    const TUtils::CharString& getSecondOutputFileName() const { return secondName; }
    bool isResumed() const { return resumed; }

private:
    ErrorChain refuseOutputFile(const char* where) const;

    kelm::OutputSettings settings;
    bool resumed = false;
    TUtils::CharString outputName;
    TUtils::CharString secondName;
    std::atomic<std::uint32_t> setupFlags = 0;
    kelm::TileInfo tileInfo;
};
