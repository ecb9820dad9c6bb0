#include "kelm2/core/output/raw_image_manager.h"

using TUtils::ChannelList;
using TUtils::ErrorChain;
using TUtils::TNRegionData;

void RawImageManager::createOutputFiles(std::uint32_t flags, const kelm::OutputFileParams& params,
                                        bool)
{
    setupFlags = flags;
    if (setupFlags & kelm::ImageSetup::kWriteOutputFile)
        tileInfo = params.tileInfo;
}

ErrorChain RawImageManager::resumeImageFile(const kelm::ResumeSettings&, TNRegionData*,
                                            const ChannelList*)
{
    return refuseOutputFile("RawImageManager::resumeImageFile");
}

ErrorChain RawImageManager::beginRender(const kelm::OutputSettings& newSettings, TNRegionData*,
                                        const ChannelList*)
{
    settings = newSettings;
    return refuseOutputFile("RawImageManager::beginRender");
}

ErrorChain RawImageManager::setRegion(const TNRegionData&)
{
    return refuseOutputFile("RawImageManager::setRegion");
}

ErrorChain RawImageManager::saveImageFile(TNRegionData*, const ChannelList*)
{
    return refuseOutputFile("RawImageManager::saveImageFile");
}

ErrorChain RawImageManager::closeOutput(bool)
{
    return {};
}

void RawImageManager::closeFiles()
{
    setupFlags = 0;
}

ErrorChain RawImageManager::addSceneInfoToImageFile(const RISceneInfo& sceneInfo)
{
    settings.sceneInfo = sceneInfo;
    return refuseOutputFile("RawImageManager::addSceneInfoToImageFile");
}

ErrorChain RawImageManager::writeResumingData(PStream&)
{
    return refuseOutputFile("RawImageManager::writeResumingData");
}

ErrorChain RawImageManager::refuseOutputFile(const char* where) const
{
    if (setupFlags & kelm::ImageSetup::kWriteOutputFile)
        return TUtils::makeError(where, -2, "Raw image file not created.");
    return {};
}
