// The core's operations through which the image leaves it: pixel reading and output files.
#include "kelm2/core/facade/core_impl.h"

#include "kelm2/core/facade/core_member_set.h"
#include "kelm2/core/facade/host_boundary.h"
#include "kelm2/core/output/raw_image_manager.h"

namespace kelm {

// The buffer belongs to `memberSet` and lives as long as the core. It is the same one that
// `writeImage` lends to a writer, so for the length of such a write it may be restricted to one
// channel.
TUtils::PixelBufferInterface* TovanKELM2CoreImpl::getPixelBufferInterface() noexcept
{
    return &memberSet->getPixelBuffer();
}

int TovanKELM2CoreImpl::getShownChannel() noexcept
{
    return members.renderView.getShownChannel();
}

OutputSettings& TovanKELM2CoreImpl::setOutputSettings(const OutputSettings& settings) noexcept
{
    // The copy is made inside `edit`, as are the other changes that the core makes to the record.
    // The reference returned below is given outside of it.
    withoutThrowing(
        [&] { outputSettings.edit([&](OutputSettings& record) { record = settings; }); });
    return outputSettings.record();
}

OutputSettings& TovanKELM2CoreImpl::getOutputSettings() noexcept
{
    return outputSettings.record();
}

const OutputSettings& TovanKELM2CoreImpl::getOutputSettings() const noexcept
{
    return outputSettings.record();
}

float TovanKELM2CoreImpl::getPixelAspect() noexcept
{
    // An atomic read, so it may run while `setupImage` stores a new value on another thread.
    return pixelAspect;
}

void TovanKELM2CoreImpl::setTovanInfo(const TUtils::StringMap& rendererInfo) noexcept
{
    // The operation returns nothing, so a refusal goes to the host and the renderer's information
    // is dropped.
    guarded("setTovanInfo", Reach::Files, Needs::Nothing,
            [&] { members.renderImage.getOutputFile().setTovanInfo(rendererInfo); });
}

ErrorChain TovanKELM2CoreImpl::setSceneInfo(const RISceneInfo& sceneInfo) noexcept
{
    return guarded("setSceneInfo", Reach::Files, Needs::Nothing, [&] {
        // The record is changed before the file. If adding the information to the file then
        // returns an error, the record still holds the new scene information.
        outputSettings.edit([&](OutputSettings& record) { record.sceneInfo = sceneInfo; });
        return members.renderImage.getOutputFile().addSceneInfoToImageFile(sceneInfo);
    });
}

CharString TovanKELM2CoreImpl::getOutputFileName() noexcept
{
    return members.renderImage.getOutputFile().getOutputFileName();
}

CharString TovanKELM2CoreImpl::getSecondOutputFileName() noexcept
{
    return members.renderImage.getOutputFile().getSecondOutputFileName();
}

bool TovanKELM2CoreImpl::isResumed() noexcept
{
    return members.renderImage.getOutputFile().isResumed();
}

ErrorChain TovanKELM2CoreImpl::writeResumingData(PStream& data) noexcept
{
    return guarded("writeResumingData", Reach::Files, Needs::Nothing,
                   [&] { return members.renderImage.getOutputFile().writeResumingData(data); });
}

void TovanKELM2CoreImpl::setTileInfo(int width, int height, int variableSize) noexcept
{
    // The three numbers travel as one value, so the output file gets them in a single call.
    guarded("setTileInfo", Reach::Files, Needs::Nothing, [&] {
        members.renderImage.getOutputFile().setTileInfo({width, height, variableSize});
    });
}

} // namespace kelm
