/*
 * Each host call becomes a call on one of the managers behind `members`. Operations that set up or
 * change the image, its files or the end of the render go through `guarded`, which asks the image
 * manager for leave first, while most others go only through `withoutThrowing`. Plain reads call
 * their manager with neither, so those manager functions must not throw: an exception that reaches
 * a `noexcept` function ends the program. The two free functions at the end create and delete the
 * object for the host.
 */
#include "kelm2/core/facade/core_impl.h"

#include "foundation/localization/localization_manager.h"
#include "kelm2/core/facade/core_member_set.h"
#include "kelm2/core/facade/host_boundary.h"

#include <new>

namespace kelm {

namespace {

// Turns a null result into `std::bad_alloc`, because the constructor dereferences the pointer
// while it initialises `memberSet` and has no later place to test it.
std::unique_ptr<LocalizationManager> makeLocalization()
{
    auto localization = newDefaultLocalizationManager();
    if (!localization)
        throw std::bad_alloc();
    return localization;
}

} // namespace

// The members are built in the order of their declaration, so `*localization` and `outputSettings`
// exist before the managers receive them. `*this` is handed out while `members` is still unbound,
// so a manager's constructor may keep the core but must not call an operation that goes through
// `members`.
TovanKELM2CoreImpl::TovanKELM2CoreImpl(TUtils::ThreadManager& threadManager)
    : localization(makeLocalization()),
      memberSet(
          std::make_unique<CoreMemberSet>(*this, threadManager, *localization, outputSettings)),
      members(memberSet->getMembers())
{}

// The body runs before any data member is destroyed, so the managers are still whole while the
// window goes. `exchange` leaves null behind, so code that looks for the window from then on finds
// none. Afterwards `memberSet` goes first and `localization` last.
TovanKELM2CoreImpl::~TovanKELM2CoreImpl()
{
    // Its widgets and threads read the managers to the last.
    if (CoreWindow* const window = members.window.exchange(nullptr))
        window->destroyBeforeCore();
}

CoreMembers& TovanKELM2CoreImpl::getMembers() noexcept
{
    return members;
}

void TovanKELM2CoreImpl::enableUpdateThreads(bool enable) noexcept
{
    withoutThrowing([&] { members.renderView.enableUpdateThreads(enable); });
}

void TovanKELM2CoreImpl::setOptions(const CoreOptions& options) noexcept
{
    withoutThrowing([&] { members.actions.applyOptions(options); });
}

void TovanKELM2CoreImpl::setupImage(const ImageSetup& setup) noexcept
{
    // The image and the view are set up in separate wrappers, so a failure in one doesn't keep the
    // other, or the clearing of old region markers, from running. A refused call skips the whole
    // body, and the previous pixel aspect stays.
    guarded("setupImage", Reach::Layout, Needs::Nothing, [&] {
        pixelAspect = setup.pixelAspect;
        withoutThrowing([&] { members.renderImage.setupImage(setup); });
        withoutThrowing([&] { members.renderView.setupImage(setup.interactive != 0); });
        members.regionsGen.clearMarkers();
    });
}

ErrorChain TovanKELM2CoreImpl::resumeImageFile(const ResumeSettings& settings) noexcept
{
    return guarded("resumeImageFile", Reach::Layout, Needs::Setup,
                   [&] { return members.renderImage.resumeImageFile(settings); });
}

ErrorChain TovanKELM2CoreImpl::beginOutputFile() noexcept
{
    // The file is begun from a copy of the settings made for this call, so a later
    // `setOutputSettings` doesn't change what was passed.
    return guarded("beginOutputFile", Reach::Layout, Needs::Setup,
                   [&] { return members.renderImage.beginOutputFile(outputSettings.copy()); });
}

ErrorChain TovanKELM2CoreImpl::saveOutputFile() noexcept
{
    return guarded("saveOutputFile", Reach::Files, Needs::Unfinished,
                   [&] { return members.renderImage.saveOutputFile(); });
}

ErrorChain TovanKELM2CoreImpl::closeOutputFile(bool close, int reason) noexcept
{
    // Passes `Needs::Nothing`, where `saveOutputFile` passes `Needs::Unfinished`: closing puts no
    // condition on the state of the render, only on the caller's reach.
    return guarded("closeOutputFile", Reach::Files, Needs::Nothing,
                   [&] { return members.renderImage.closeOutputFile(close, reason); });
}

int TovanKELM2CoreImpl::resizeImage(int width, int height,
                                    const TUtils::ChannelList* channelList) noexcept
{
    // The two changes are packed into one integer: a new size alone gives `kSizeChanged`, and a
    // new size with new channels gives both bits. A refused call also returns 0, so 0 alone
    // doesn't prove that the image already had this size.
    return guarded("resizeImage", Reach::Layout, Needs::Nothing, [&] {
        const auto changes = members.renderImage.resizeImage(width, height, channelList);
        return (changes.size ? kSizeChanged : 0) | (changes.channels ? kChannelsChanged : 0);
    });
}

// Only the list of active regions changes here, and `regionFinished` takes the entry out again.
// The pixels arrive separately through `putRegion`, which is guarded because it changes the image.
void TovanKELM2CoreImpl::regionStarted(const RegionRecord& region, const char* hostName) noexcept
{
    withoutThrowing([&] { members.regionsGen.addActiveRegion(region, hostName); });
}

ErrorChain TovanKELM2CoreImpl::putRegion(const TUtils::TNRegionData& bucket) noexcept
{
    return guarded("putRegion", Reach::Files, Needs::Buckets,
                   [&] { return members.renderImage.putRegion(bucket); });
}

void TovanKELM2CoreImpl::regionFinished(const RegionRecord& region) noexcept
{
    withoutThrowing([&] { members.regionsGen.removeActiveRegion(region); });
}

void TovanKELM2CoreImpl::updateRect(const RegionRecord& region) noexcept
{
    withoutThrowing([&] { members.renderImage.updateRect(region); });
}

// The manager keeps ownership of the returned data. Read it only until the matching `unlockImage`,
// which gives the lock back.
TUtils::TNRegionData* TovanKELM2CoreImpl::lockImage() noexcept
{
    return members.renderImage.lockForReading();
}

void TovanKELM2CoreImpl::unlockImage() noexcept
{
    members.renderImage.unlockForReading();
}

void TovanKELM2CoreImpl::putPixels(const float* color1, const float* color2, int x0, int y0, int x1,
                                   int y1, int channel1, int channel2) noexcept
{
    withoutThrowing([&] {
        members.renderImage.putPixels(color1, color2, {x0, y0, x1, y1}, channel1, channel2);
    });
}

// The pointer is to a manager inside this core, so it must not be deleted or used after the core
// is gone.
RegsGenCallback* TovanKELM2CoreImpl::getRegionsGenCallback() noexcept
{
    return &members.regionsGen;
}

// One refusal skips the three steps together, since the check comes before the body.
void TovanKELM2CoreImpl::renderFinished() noexcept
{
    guarded("renderFinished", Reach::Layout, Needs::Nothing, [&] {
        // Each step on its own: whatever becomes of the display, the image must still be saved.
        withoutThrowing([&] { members.regionsGen.renderFinished(); });
        withoutThrowing([&] { members.renderView.renderFinished(); });
        withoutThrowing([&] { members.renderImage.renderFinished(); });
    });
}

void TovanKELM2CoreImpl::setPostEffectsList(TUtils::PostEffectsList* list) noexcept
{
    withoutThrowing([&] { members.postEffects.setPostEffectsList(list); });
}

void TovanKELM2CoreImpl::beforePostEffects(TUtils::PostEffectsRun& run) noexcept
{
    withoutThrowing([&] { members.postEffects.beforePostEffects(run); });
}

// The view hears what changed before the run goes back to `postEffects`. The wrappers are separate
// so that a failure in the view can't rob `postEffects` of the call that answers its
// `beforePostEffects`.
void TovanKELM2CoreImpl::afterPostEffects(TUtils::PostEffectsRun& run, bool channelsChanged,
                                          bool resultsChanged) noexcept
{
    withoutThrowing([&] { members.renderView.afterPostEffects(channelsChanged, resultsChanged); });
    withoutThrowing([&] { members.postEffects.afterPostEffects(run); });
}

bool TovanKELM2CoreImpl::isPostEffectActive(TUtils::PostEffectParams& params) noexcept
{
    // The layer manager answers this, not `postEffects`.
    return withoutThrowing([&] { return members.layerManager.isPostEffectActive(params); });
}

void TovanKELM2CoreImpl::resetPostEffectUpdate() noexcept
{
    withoutThrowing([&] { members.renderView.resetPostEffectUpdate(); });
}

int TovanKELM2CoreImpl::getImageWidth() noexcept
{
    return members.renderImage.getWidth();
}

int TovanKELM2CoreImpl::getImageHeight() noexcept
{
    return members.renderImage.getHeight();
}

const TUtils::ChannelList* TovanKELM2CoreImpl::getChannelList() noexcept
{
    return members.renderImage.getChannelList();
}

bool TovanKELM2CoreImpl::isRenderRegionEnabled() noexcept
{
    return members.renderView.isRenderRegionEnabled();
}

bool TovanKELM2CoreImpl::getRenderRegion(int& x0, int& y0, int& x1, int& y1, int width,
                                         int height) noexcept
{
    // The view holds the region in normalised form, so the same region gives other pixels for
    // another `width` and `height`. An enabled but empty region counts as no region.
    const NormRect region = members.renderView.getRenderRegion();
    const bool applies = isRenderRegionEnabled() && !region.isEmpty();
    const Rect pixels = applies ? normRectToPixels(region, width, height) : Rect();

    // Written in either case. Without a region the caller gets the corners of a default `Rect` and
    // must go by the returned `false`.
    x0 = pixels.x0;
    y0 = pixels.y0;
    x1 = pixels.x1;
    y1 = pixels.y1;
    return applies;
}

bool TovanKELM2CoreImpl::getViewSize(int& width, int& height) noexcept
{
    // On `false` the outputs keep what the caller had in them.
    if (!members.renderView.isViewSizeKnown())
        return false;

    const Size size = members.renderView.getViewSize(false);
    width = size.width;
    height = size.height;
    return true;
}

// This and the next four operations only send the host a command. The core doesn't start, pause or
// stop a render by itself.
void TovanKELM2CoreImpl::refreshIPR() noexcept
{
    members.sendToHost(HostCommand::RefreshInteractiveRender);
}

void TovanKELM2CoreImpl::pauseIPR() noexcept
{
    members.sendToHost(HostCommand::PauseInteractiveRender);
}

void TovanKELM2CoreImpl::startIPR() noexcept
{
    members.sendToHost(HostCommand::StartInteractiveRender);
}

void TovanKELM2CoreImpl::abortRender() noexcept
{
    members.sendToHost(HostCommand::AbortRender);
}

void TovanKELM2CoreImpl::renderLast() noexcept
{
    members.sendToHost(HostCommand::RenderLast);
}

void TovanKELM2CoreImpl::setProgressEnabled(bool enabled) noexcept
{
    withoutThrowing([&] { members.progress.setProgressEnabled(enabled); });
}

void TovanKELM2CoreImpl::setProgressText(const CharString& text) noexcept
{
    withoutThrowing([&] { members.progress.setProgressText(text); });
}

void TovanKELM2CoreImpl::setProgressValue(float value) noexcept
{
    withoutThrowing([&] { members.progress.setProgressValue(value); });
}

void TovanKELM2CoreImpl::setProgressTextAndValue(const CharString& text, float value) noexcept
{
    // Text and value go to the manager in one call instead of through the two setters above.
    withoutThrowing([&] { members.progress.setProgressTextAndValue(text, value); });
}

} // namespace kelm

// Returns null for a null thread manager, since the constructor needs a reference. The constructor
// may throw when memory runs out, and the wrapper keeps that from the host. The caller owns the
// result and gives it back to `deleteKELM2Core`.
kelm::TovanKELM2Core* newKELM2Core(TUtils::ThreadManager* threadManager) noexcept
{
    if (!threadManager)
        return nullptr;
    return kelm::withoutThrowing([&] { return new kelm::TovanKELM2CoreImpl(*threadManager); });
}

// Null is allowed, as `delete` ignores it. The destructor is virtual, so deleting through the
// interface also runs the teardown of the window and the managers.
void deleteKELM2Core(kelm::TovanKELM2Core* core) noexcept
{
    delete core;
}
