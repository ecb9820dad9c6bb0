// The frame buffer as a host drives it, and the two exports that make and destroy it.
#pragma once

#include "foundation/plugin_base.h"
#include "foundation/vocabulary.h"
#include "imagefiles/output_settings.h"
#include "kelm2/core/api/core_options.h"
#include "kelm2/core/api/geometry.h"
#include "kelm2/core/api/history_settings.h"
#include "kelm2/core/api/host_listener.h"
#include "kelm2/core/api/image_setup.h"
#include "kelm2/core/api/regs_gen_callback.h"
#include "kelm2/core/api/resume_settings.h"
#include "kelm2/core/api/rounding.h"

class PStream;

namespace TUtils {
class CustomPopupMenuCallback;
class ImageWriter;
class InputEventsListener;
class PixelBufferInterface;
class PostEffectParams;
class PostEffectsList;
class ThreadManager;
class TNRegionData;
struct PostEffectsRun;
} // namespace TUtils

namespace kelm {

struct CoreMembers;

/// The image, its layers, its history and all settings, without a window.
///
/// A render is this sequence of calls:
///
///     setupImage
///     resumeImageFile, beginOutputFile            for a render with an output file
///     for each bucket, from any number of threads at once:
///         regionStarted
///         putRegion, or putPixels, or lockImage ... unlockImage
///         updateRect
///         regionFinished
///     saveOutputFile, closeOutputFile             as the host chooses
///     renderFinished
///
/// The operations that change the image, its files or the render (`setupImage`, `resizeImage`,
/// `renderFinished`, `resumeImageFile`, `beginOutputFile`, `saveOutputFile`, `closeOutputFile`,
/// `putRegion`, `setSceneInfo`, `writeResumingData`, `setTileInfo`, `setTovanInfo`) call the host
/// back on the calling thread: its log, its resume handler, its listener. From within such a
/// callback, on that thread, each of them is refused with an error or a line in the log; any
/// other operation may be made there. Out of order they are refused as well: `putRegion`,
/// `resumeImageFile`, `beginOutputFile` and `saveOutputFile` before any setup, a bucket between
/// `resumeImageFile` and `beginOutputFile` of a render with an output file, a second
/// `beginOutputFile` in such a render, and a bucket or a `saveOutputFile` after `renderFinished`.
///
/// Operations are called on the host's main thread, which is also the window's, unless they say
/// otherwise. Texts are UTF-8. What the host lends stays the host's. No operation throws: one that
/// runs out of memory, or meets an exception from an object of the host, returns an error when it
/// can return one and else the value that means "nothing".
///
/// The order of the operations is part of the interface: add new ones at the end.
class TovanKELM2Core : public PluginBase {
public:
    /// The managers behind this interface, for the window. A host has no need of them.
    virtual CoreMembers& getMembers() noexcept = 0;

    /// Starts or stops the threads that update the display, the post effects and the image
    /// analysis. They run in a new core; stopping returns when they have left.
    virtual void enableUpdateThreads(bool enable) noexcept = 0;

    /// Replaces the whole options word, and shows or hides the actions that it names.
    virtual void setOptions(const CoreOptions& options) noexcept = 0;

    // ---- The render ----

    /// Begins a render: ends compare mode and shows the render image. An image of the same size
    /// and channels keeps its pixels, any other starts out cleared. The display then waits for
    /// `beginOutputFile`, `updateRect` or `renderFinished`. An image that does not fit in memory,
    /// or has a negative width or height, is not kept; after the latter the size reads 0 x 0.
    virtual void setupImage(const ImageSetup& setup) noexcept = 0;

    /// Names the output files and, for a resumable render, reads back a partial file. A missing
    /// file is no error; after any error the render starts afresh under the same names.
    virtual ErrorChain resumeImageFile(const ResumeSettings& settings) noexcept = 0;

    /// Opens the file that is written bucket by bucket, with the current output settings. Fails
    /// when the file's resolution has no pixels or differs from that of the image in memory.
    virtual ErrorChain beginOutputFile() noexcept = 0;

    /// Completes the output files. One that is written in one piece is written now. Success means
    /// that every delivered bucket is in the file, unless the log says that the render was aborted.
    /// An output file that `resumeImageFile` gave no name is an error.
    virtual ErrorChain saveOutputFile() noexcept = 0;

    /// The `reason` of `closeOutputFile` for an image that may be dropped without being saved.
    /// All other values are the host's own.
    static constexpr int kCloseReasonDiscard = 4;

    /// With `close`, closes the file of a resumed render. Without it the image counts as unsaved,
    /// unless `reason` is `kCloseReasonDiscard`: no other image replaces it in the view before it
    /// has gone to the history or was cleared.
    virtual ErrorChain closeOutputFile(bool close, int reason) noexcept = 0;

    /// The bits of the answer of `resizeImage`.
    static constexpr int kSizeChanged = 1 << 0;
    static constexpr int kChannelsChanged = 1 << 1;

    /// Gives the image another size or other channels, between renders or during an interactive
    /// one. When either differs, the image is made anew and cleared. `channelList` is lent as in
    /// `ImageSetup`.
    virtual int resizeImage(int width, int height,
                            const TUtils::ChannelList* channelList) noexcept = 0;

    // ---- Buckets: from any thread ----

    /// Marks a bucket in the view, labelled `hostName` and coloured by the calling pool thread.
    virtual void regionStarted(const RegionRecord& region, const char* hostName) noexcept = 0;

    /// Copies a finished bucket into the image, channel to channel by index, and writes it to the
    /// output file. A failed write does not stop the render: `saveOutputFile` reports it. A bucket
    /// whose channel at some index differs in name or type from the image's there is refused; one
    /// with fewer channels than the image leaves the image's others as they were.
    virtual ErrorChain putRegion(const TUtils::TNRegionData& bucket) noexcept = 0;

    /// Removes the mark of the bucket with the same rectangle, and redraws that rectangle.
    virtual void regionFinished(const RegionRecord& region) noexcept = 0;

    /// Has the display follow pixels that were delivered. It never waits for the display.
    virtual void updateRect(const RegionRecord& region) noexcept = 0;

    /// The image, for writing pixels straight into it; null when none is in memory. Many threads
    /// may hold it at once, each writing its own rectangle. Call `unlockImage` on the same thread,
    /// also after a null answer, and before any call that sets up, resizes or ends a render.
    virtual TUtils::TNRegionData* lockImage() noexcept = 0;

    /// One that no `lockImage` of the calling thread matches does nothing but say so, in the log
    /// of the render while one holds it and else on the standard error.
    virtual void unlockImage() noexcept = 0;

    /// Fills a rectangle of two colour channels, each with the three floats given for it. An
    /// index that names no colour channel is skipped.
    virtual void putPixels(const float* color1, const float* color2, int x0, int y0, int x1, int y1,
                           int channel1, int channel2) noexcept = 0;

    /// For the host's bucket generator. It lives as long as the core.
    virtual RegsGenCallback* getRegionsGenCallback() noexcept = 0;

    // ---- The end of the render: on the main thread ----

    /// Ends the render, complete or not: removes all bucket marks, saves the image to the history
    /// when the user asked for that, and closes the output files. The image stays on show, and the
    /// channel callbacks are no longer used.
    virtual void renderFinished() noexcept = 0;

    // ---- Post effects ----

    /// Lends the host's list of effects, which must outlive the core. The frame buffer puts an
    /// effect of its own at the front, which supplies the image as the layers compose it.
    virtual void setPostEffectsList(TUtils::PostEffectsList* list) noexcept = 0;

    /// Bracket every run of the host's effects, on the thread that runs them. `channelsChanged`
    /// says that the run added, showed or hid channels, so that the channel list is built again;
    /// both flags are passed on to the layers.
    virtual void beforePostEffects(TUtils::PostEffectsRun& run) noexcept = 0;
    virtual void afterPostEffects(TUtils::PostEffectsRun& run, bool channelsChanged,
                                  bool resultsChanged) noexcept = 0;

    /// Whether the host should run the effect that `params` belong to, as its layer decides. The
    /// layer's settings are written into `params`.
    virtual bool isPostEffectActive(TUtils::PostEffectParams& params) noexcept = 0;

    /// Tells the post-effect layers that the results they hold are out of date.
    virtual void resetPostEffectUpdate() noexcept = 0;

    // ---- The image and the view ----

    /// Of the last setup or resize; 0 and null before the first. From any thread.
    virtual int getImageWidth() noexcept = 0;
    virtual int getImageHeight() noexcept = 0;
    virtual const TUtils::ChannelList* getChannelList() noexcept = 0;

    virtual bool isRenderRegionEnabled() noexcept = 0;

    /// The render region in the pixels of an image of the given size; `x1` and `y1` are
    /// exclusive. False, with four zeros, when the region is off or has no area.
    virtual bool getRenderRegion(int& x0, int& y0, int& x1, int& y1, int width,
                                 int height) noexcept = 0;

    /// The size that an image may have to fit the view with a margin. False, with both left as
    /// they were, until a window has shown the view.
    virtual bool getViewSize(int& width, int& height) noexcept = 0;

    // ---- What the window's render buttons do: each sends its `HostCommand` ----

    virtual void refreshIPR() noexcept = 0;
    virtual void pauseIPR() noexcept = 0;
    virtual void startIPR() noexcept = 0;
    virtual void abortRender() noexcept = 0;
    virtual void renderLast() noexcept = 0;

    // ---- The status bar's progress display: from any thread; values run from 0 to 1 ----

    virtual void setProgressEnabled(bool enabled) noexcept = 0;
    virtual void setProgressText(const CharString& text) noexcept = 0;
    virtual void setProgressValue(float value) noexcept = 0;
    virtual void setProgressTextAndValue(const CharString& text, float value) noexcept = 0;

    // ---- Reading what is shown ----

    /// Reads whichever image the view shows, through its colour corrections. It lives as long as
    /// the core and may be called from any thread.
    virtual TUtils::PixelBufferInterface* getPixelBufferInterface() noexcept = 0;

    /// The index of the channel that the view shows.
    virtual int getShownChannel() noexcept = 0;

    /// The bit in the `flags` of `writeImage` that offers only the shown channel and its alpha.
    static constexpr int kWriteShownChannelOnly = 0x10;

    /// Has the host's `writer` write the shown image to `target`. `flags` and `value` go to the
    /// writer as they are; `bits` other than 0 asks it for 32 bits to a sample.
    virtual ErrorChain writeImage(const char* target, TUtils::ImageWriter& writer, int flags,
                                  int value, int bits) noexcept = 0;

    // ---- Output files ----

    /// Copies what is to be stored with output files and history images, and returns the copy.
    virtual OutputSettings& setOutputSettings(const OutputSettings& settings) noexcept = 0;

    /// The core's own record, which the host may edit in place. Such an edit is not safe while the
    /// user may save an image to the history; `setOutputSettings` is, on any thread.
    virtual OutputSettings& getOutputSettings() noexcept = 0;
    virtual const OutputSettings& getOutputSettings() const noexcept = 0;

    /// Of the last setup; 1 before the first.
    virtual float getPixelAspect() noexcept = 0;

    /// Replaces the renderer information that the output files of this render will hold, that of
    /// the output settings too. Call it before the setup or at any time until `saveOutputFile`;
    /// a tiled file takes it only before its first bucket, and the log says when it came too late.
    virtual void setTovanInfo(const TUtils::StringMap& rendererInfo) noexcept = 0;

    /// Stores the scene's name and the render time in the output settings and the open raw image
    /// file. An OpenEXR file takes neither: give them to it in `OutputSettings::extraAttributes`.
    virtual ErrorChain setSceneInfo(const RISceneInfo& sceneInfo) noexcept = 0;

    /// The names that `resumeImageFile` made of its two patterns. They outlast the render.
    virtual CharString getOutputFileName() noexcept = 0;
    virtual CharString getSecondOutputFileName() noexcept = 0;

    /// Whether this render went on from a partial file.
    virtual bool isResumed() noexcept = 0;

    /// Stores what the renderer needs in order to resume, in the file of a resumable render.
    virtual ErrorChain writeResumingData(PStream& data) noexcept = 0;

    /// Replaces the `TileInfo` of the setup; call it before `beginOutputFile`.
    virtual void setTileInfo(int width, int height, int variableSize) noexcept = 0;

    // ---- Settings that the host stores ----

    /// The layer tree and the state of the view and the actions, for the host's scene file. The
    /// stream is open; one that is at its end holds no settings, which is no error.
    virtual ErrorChain saveSceneSettings(PStream& stream) noexcept = 0;
    virtual ErrorChain loadSceneSettings(PStream& stream) noexcept = 0;

    /// The user's preferences as one JSON text, without the `HistorySettings`. A failed load
    /// changes nothing.
    virtual ErrorChain loadUserPreferences(const CharString& text) noexcept = 0;
    virtual CharString saveUserPreferences() noexcept = 0;

    /// Saves into `text` only when the window or one of its panes has ever been moved or sized,
    /// and otherwise leaves `text` as it is.
    virtual ErrorChain saveUserPreferencesIfChanged(CharString& text) noexcept = 0;

    /// The same as the form above; `reserved` is not read.
    virtual ErrorChain loadUserPreferences(const CharString& text, int reserved) noexcept = 0;

    // ---- The host's own objects ----

    /// Null silences all commands. A call that another thread has already begun may still reach
    /// the old listener; `enableUpdateThreads(false)` rules that out.
    virtual void setListener(HostListener* listener) noexcept = 0;

    /// The object that layers ask for the host's optional interfaces; may be null.
    virtual void setHostPlugin(PluginBase* plugin) noexcept = 0;

    // ---- History ----

    /// Always true.
    virtual bool getHistorySettings(HistorySettings& settings) noexcept = 0;

    /// Lists the history folder anew. The settings are not echoed back to the listener.
    virtual void setHistorySettings(const HistorySettings& settings) noexcept = 0;

    /// The host's project folder, in which the history gets a folder "kelm_history". An empty
    /// path changes nothing.
    virtual void setProjectPath(const CharString& path) noexcept = 0;

    /// Whether the history offers to open an image's scene. Set it before the window is made.
    virtual void setOpenSceneEnabled(bool enabled) noexcept = 0;

    /// The scene file of the last `HostCommand::OpenScene`; null before the first.
    virtual CharString getOpenSceneRequest() noexcept = 0;

    /// Whether the render ran to its end; tell it before `renderFinished`.
    virtual void setRenderCompleted(bool completed) noexcept = 0;

    // ---- Debug shading and test resolution ----

    /// `mode` is 0 isolate the selection, 1 lighting, 2 ambient occlusion, 3 wireframe, 4 normals,
    /// 5 UVs. `locked` goes with mode 0 and isolates the locked selection. Always true.
    virtual bool getDebugShading(int& mode, bool& on, bool& locked) noexcept = 0;

    /// `locked` overrides `mode`. The listener hears of it as of a change by the user.
    virtual void setDebugShading(int mode, bool on, bool locked) noexcept = 0;

    /// The size at which to render an image: scaled and rounded down while the test resolution is
    /// on, else the size given.
    virtual void applyTestResolution(int width, int height, int& scaledWidth,
                                     int& scaledHeight) noexcept = 0;

    /// Whether the user may change the test resolution.
    virtual void enableTestResolution(bool enable) noexcept = 0;

    /// `choice` is 0 to 6 for 10, 25, 50, 75, 110, 125 and 150 %.
    virtual void getTestResolution(int& choice, bool& on) noexcept = 0;

    /// The `value` of `setTestResolution` that `getTestResolution` reports as choice 0.
    static constexpr int kFirstTestResolution = 49;

    /// `value` is `kFirstTestResolution` plus the choice. The listener hears of it as of a change
    /// by the user.
    virtual void setTestResolution(int value, bool on) noexcept = 0;

    // ---- Coordinates, converted in place ----

    /// Between the pixels of the view and those of the image, at the present zoom and pan. Always
    /// true; the result may lie outside either.
    virtual bool viewToImage(int& x, int& y, Rounding rounding) noexcept = 0;
    virtual bool imageToView(int& x, int& y, Rounding rounding) noexcept = 0;

    /// Scales a distance by the zoom and by the view's size over the image's, on each axis.
    virtual void imageToScreenPixels(int& x, int& y, bool roundUp) noexcept = 0;

    // ---- The view's context menu and input events ----

    /// An object that is added twice is called twice. Remove it before destroying it; the last one
    /// added then takes its place in the order. The core never deletes one.
    virtual void addPopupMenuCallback(TUtils::CustomPopupMenuCallback* contributor) noexcept = 0;
    virtual void removePopupMenuCallback(TUtils::CustomPopupMenuCallback* contributor) noexcept = 0;
    virtual void addInputEventsListener(TUtils::InputEventsListener* listener) noexcept = 0;
    virtual void removeInputEventsListener(TUtils::InputEventsListener* listener) noexcept = 0;

    /// Shows or hides the notice that a new version is available.
    virtual void setOpenUpdateVisible(bool visible) noexcept = 0;
};

} // namespace kelm

extern "C" {

/// Makes a core, which runs all its threads on `threadManager`; that must outlive the core. Null
/// without a thread manager or without memory.
[[gnu::visibility("default")]] kelm::TovanKELM2Core*
newKELM2Core(TUtils::ThreadManager* threadManager) noexcept;

/// Stops the core's threads and destroys it, without a command to the host. Destroy its user
/// interface first, and let no other call be under way. Null is ignored.
[[gnu::visibility("default")]] void deleteKELM2Core(kelm::TovanKELM2Core* core) noexcept;
}
