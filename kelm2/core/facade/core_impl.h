// The object behind `newKELM2Core`.
#pragma once

#include "kelm2/core/api/core.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/facade/host_boundary.h"
#include "kelm2/core/output/shared_output_settings.h"
#include "kelm2/core/render/render_image_manager.h"

#include <atomic>
#include <memory>
#include <type_traits>
#include <utility>

class LocalizationManager;

namespace kelm {

// Declared only, so the type is incomplete in this header. The `std::unique_ptr` members can't
// destroy an incomplete type, which is why the constructor and destructor are defined in a source
// file that includes the full definitions.
class CoreMemberSet;

/// Hands each operation to the manager that it concerns, and lets no exception through.
class TovanKELM2CoreImpl final : public TovanKELM2Core {
public:
    /// Throws when memory runs out.
    explicit TovanKELM2CoreImpl(TUtils::ThreadManager& threadManager);
    ~TovanKELM2CoreImpl() override;

    // Gives out the same object for as long as the core lives; the reference dies with the core.
    CoreMembers& getMembers() noexcept override;
    void enableUpdateThreads(bool enable) noexcept override;
    void setOptions(const CoreOptions& options) noexcept override;

    void setupImage(const ImageSetup& setup) noexcept override;
    // In this and the other operations that return an `ErrorChain`, a chain that tests false means
    // that there was no error. A guarded operation may return the refusal of `checkCaller` instead
    // of an error of its own work.
    ErrorChain resumeImageFile(const ResumeSettings& settings) noexcept override;
    ErrorChain beginOutputFile() noexcept override;
    ErrorChain saveOutputFile() noexcept override;
    ErrorChain closeOutputFile(bool close, int reason) noexcept override;
    // Returns a combination of `kSizeChanged` and `kChannelsChanged`, or 0 when neither changed or
    // the call was refused.
    int resizeImage(int width, int height,
                    const TUtils::ChannelList* channelList) noexcept override;

    void regionStarted(const RegionRecord& region, const char* hostName) noexcept override;
    ErrorChain putRegion(const TUtils::TNRegionData& bucket) noexcept override;
    void regionFinished(const RegionRecord& region) noexcept override;
    void updateRect(const RegionRecord& region) noexcept override;
    // Must be paired with `unlockImage`.
    TUtils::TNRegionData* lockImage() noexcept override;
    void unlockImage() noexcept override;
    void putPixels(const float* color1, const float* color2, int x0, int y0, int x1, int y1,
                   int channel1, int channel2) noexcept override;
    RegsGenCallback* getRegionsGenCallback() noexcept override;
    void renderFinished() noexcept override;

    void setPostEffectsList(TUtils::PostEffectsList* list) noexcept override;
    void beforePostEffects(TUtils::PostEffectsRun& run) noexcept override;
    void afterPostEffects(TUtils::PostEffectsRun& run, bool channelsChanged,
                          bool resultsChanged) noexcept override;
    bool isPostEffectActive(TUtils::PostEffectParams& params) noexcept override;
    void resetPostEffectUpdate() noexcept override;

    int getImageWidth() noexcept override;
    int getImageHeight() noexcept override;
    const TUtils::ChannelList* getChannelList() noexcept override;
    bool isRenderRegionEnabled() noexcept override;
    // Returns whether a region applies. `width` and `height` are the size of the image in whose
    // pixels the corners are wanted.
    bool getRenderRegion(int& x0, int& y0, int& x1, int& y1, int width,
                         int height) noexcept override;
    // Writes `width` and `height` only when it returns `true`, which it does once the view knows
    // its size.
    bool getViewSize(int& width, int& height) noexcept override;

    void refreshIPR() noexcept override;
    void pauseIPR() noexcept override;
    void startIPR() noexcept override;
    void abortRender() noexcept override;
    void renderLast() noexcept override;

    void setProgressEnabled(bool enabled) noexcept override;
    void setProgressText(const CharString& text) noexcept override;
    void setProgressValue(float value) noexcept override;
    void setProgressTextAndValue(const CharString& text, float value) noexcept override;

    TUtils::PixelBufferInterface* getPixelBufferInterface() noexcept override;
    int getShownChannel() noexcept override;
    // Of `flags`, the core itself tests only `kWriteShownChannelOnly` and then passes the whole
    // value on to the writer. `value` and `target` go through unchanged, and of `bits` it matters
    // only whether it is zero.
    ErrorChain writeImage(const char* target, TUtils::ImageWriter& writer, int flags, int value,
                          int bits) noexcept override;

    // The returned reference is to the core's own record, not to `settings`, so changes made
    // through it change the core's settings.
    OutputSettings& setOutputSettings(const OutputSettings& settings) noexcept override;
    OutputSettings& getOutputSettings() noexcept override;
    const OutputSettings& getOutputSettings() const noexcept override;
    // Gives 1 until `setupImage` has stored another value.
    float getPixelAspect() noexcept override;
    void setTovanInfo(const TUtils::StringMap& rendererInfo) noexcept override;
    ErrorChain setSceneInfo(const RISceneInfo& sceneInfo) noexcept override;
    CharString getOutputFileName() noexcept override;
    CharString getSecondOutputFileName() noexcept override;
    bool isResumed() noexcept override;
    ErrorChain writeResumingData(PStream& data) noexcept override;
    void setTileInfo(int width, int height, int variableSize) noexcept override;

    ErrorChain saveSceneSettings(PStream& stream) noexcept override;
    ErrorChain loadSceneSettings(PStream& stream) noexcept override;
    ErrorChain loadUserPreferences(const CharString& text) noexcept override;
    CharString saveUserPreferences() noexcept override;
    ErrorChain saveUserPreferencesIfChanged(CharString& text) noexcept override;
    // Does the same as the overload without `reserved`, whose value is ignored.
    ErrorChain loadUserPreferences(const CharString& text, int reserved) noexcept override;

    // The core keeps the bare pointer and doesn't own the listener. Teardown of the managers sets
    // it back to null.
    void setListener(HostListener* listener) noexcept override;
    void setHostPlugin(PluginBase* plugin) noexcept override;

    // Returns `true` in every case, as does `getDebugShading`.
    bool getHistorySettings(HistorySettings& settings) noexcept override;
    void setHistorySettings(const HistorySettings& settings) noexcept override;
    void setProjectPath(const CharString& path) noexcept override;
    void setOpenSceneEnabled(bool enabled) noexcept override;
    CharString getOpenSceneRequest() noexcept override;
    void setRenderCompleted(bool completed) noexcept override;

    bool getDebugShading(int& mode, bool& on, bool& locked) noexcept override;
    void setDebugShading(int mode, bool on, bool locked) noexcept override;
    void applyTestResolution(int width, int height, int& scaledWidth,
                             int& scaledHeight) noexcept override;
    void enableTestResolution(bool enable) noexcept override;
    void getTestResolution(int& choice, bool& on) noexcept override;
    void setTestResolution(int value, bool on) noexcept override;

    // Here and in the two operations below, `x` and `y` bring the point in and take the result
    // out, so a caller that still needs the original point must copy it first.
    bool viewToImage(int& x, int& y, Rounding rounding) noexcept override;
    bool imageToView(int& x, int& y, Rounding rounding) noexcept override;
    void imageToScreenPixels(int& x, int& y, bool roundUp) noexcept override;

    // The core doesn't take ownership of the contributor, and the same pointer is what
    // `removePopupMenuCallback` needs to find it.
    void addPopupMenuCallback(TUtils::CustomPopupMenuCallback* contributor) noexcept override;
    void removePopupMenuCallback(TUtils::CustomPopupMenuCallback* contributor) noexcept override;
    void addInputEventsListener(TUtils::InputEventsListener* listener) noexcept override;
    void removeInputEventsListener(TUtils::InputEventsListener* listener) noexcept override;
    void setOpenUpdateVisible(bool visible) noexcept override;

private:
    using Reach = RenderImageManager::Reach;
    using Needs = RenderImageManager::Needs;

    /// Runs the host operation `name`, which changes the image, its files or the render, unless
    /// `RenderImageManager::checkCaller` refuses it: then an operation that returns an error
    /// returns that one, and any other tells the host and returns zero. Whatever the host is
    /// called back for during `operation` is made on this thread from within it.
    template <class Operation>
    auto guarded(const char* name, Reach reach, Needs needs, Operation&& operation) noexcept;

    // First of the data members and so the last to be destroyed, because the managers are given a
    // reference to it.
    const std::unique_ptr<LocalizationManager> localization;

    // Above the managers, which may ask for them for as long as they live.
    std::atomic<float> pixelAspect = 1.0f;
    // Lent to the managers by reference and also edited by the core's own operations, so both work
    // on one record.
    SharedOutputSettings outputSettings;

    // Must stay below the members that it borrows from: it is built after them and destroyed
    // before them.
    const std::unique_ptr<CoreMemberSet> memberSet;
    // Refers into `*memberSet` and is bound from it, so it must stay declared after it.
    CoreMembers& members;
};

// Defined in the header because several source files use it, and its deduced return type is known
// to a caller only once the body has been seen.
template <class Operation>
auto TovanKELM2CoreImpl::guarded(const char* name, Reach reach, Needs needs,
                                 Operation&& operation) noexcept
{
    using Result = std::invoke_result_t<Operation>;
    // The check itself runs inside the wrapper, since it is called from a `noexcept` function and
    // may throw.
    ErrorChain refusal =
        withoutThrowing([&] { return members.renderImage.checkCaller(name, reach, needs); }, name);
    if (refusal) {
        // Decided at compile time, because `return refusal` wouldn't compile for an operation that
        // returns an `int` or nothing.
        if constexpr (std::is_same_v<Result, ErrorChain>) {
            return refusal;
        } else {
            // The caller of such an operation has no way to receive the error, so the host is told
            // instead. The wrapper makes sure that a failure to tell it doesn't escape either.
            withoutThrowing([&] { members.renderImage.tellHost(refusal); }, name);
            // `Result()` is 0 for `resizeImage`. For a `void` operation it is `void()`, which a
            // function that returns nothing may return.
            return Result();
        }
    }

    // Made only after the check has passed, so a refused call isn't entered as running. It needs a
    // name: an unnamed temporary would be destroyed at the end of this line, before the operation
    // starts, while `running` lasts until the result has been formed.
    const RenderImageManager::Operation running(members.renderImage, name);
    return withoutThrowing(std::forward<Operation>(operation), name);
}

} // namespace kelm
