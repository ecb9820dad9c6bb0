// Owns the image of the current render, which the host fills while everything else reads it.
#pragma once

#include "foundation/observed.h"
#include "foundation/vocabulary.h"
#include "kelm2/core/api/image_setup.h"
#include "kelm2/core/read_write_lock.h"
#include "kelm2/core/render/render_image_observer.h"
#include "kelm2/core/view/render_view_observer.h"
#include "kelm2/history/history_observer.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>

class RawImageManager;

namespace TUtils {
class ProgressCallback;
class TNRegionData;
} // namespace TUtils

namespace kelm {

struct CoreMembers;
struct OutputSettings;
struct ResumeSettings;

/// Whatever changes the image's layout takes the write lock; pixels are written and read under
/// the read lock, so render threads wait neither for each other nor for the display.
///
/// `TovanKELM2Core` documents the operations that it forwards here.
class RenderImageManager final : public Observed<RenderImageManagerObserver>,
                                 private HistoryObserver,
                                 private RenderViewObserver {
public:
    /// What a setup or resize found different: everything, when there was no image before.
    struct Changes {
        bool size = true;
        bool channels = true;
        bool image = true; ///< The old image is gone.
    };

    /// What a host operation changes, which decides when its caller may make it.
    enum class Reach {
        Files,  ///< The output files.
        Layout, ///< The image's layout as well, under the write lock.
    };

    /// What a host operation needs to have come before it.
    enum class Needs {
        Nothing,
        Setup,      ///< A `setupImage` or `resizeImage`.
        Unfinished, ///< A setup that no `renderFinished` has ended since.
        Buckets,    ///< A render that takes buckets: set up, its output file open after a resume,
                    ///< and not finished.
    };

    /// Marks, for its lifetime, the calling thread as inside the host operation `name` of this
    /// core. From within such an operation the frame buffer calls into the host (its log, its
    /// resume handler, the history's and the window's commands), and the host may call back on
    /// the same thread; `checkCaller` refuses what would change the image, its files or the
    /// render from under the operation. `name` must be a literal.
    class [[nodiscard]] Operation {
    public:
        Operation(const RenderImageManager& manager, const char* name);
        ~Operation();

        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;

        const RenderImageManager& manager;
        const char* const name;
        const Operation* const outer; ///< Of this or another core, further out on the thread.
    };

    explicit RenderImageManager(CoreMembers& members);
    ~RenderImageManager() override;

    /// Joins and leaves the observers of the history and of the render view.
    void connectObservers();
    void disconnectObservers();

    void setupImage(const ImageSetup& setup);
    Changes resizeImage(int newWidth, int newHeight, const TUtils::ChannelList* channels);
    void renderFinished();

    /// Refuses a bucket whose channel at some index differs in name or type from the image's
    /// there. It may have fewer channels than the image, and more, which are left out.
    ErrorChain putRegion(const TUtils::TNRegionData& bucket);
    void putPixels(const float* color1, const float* color2, const Rect& rect, int channel1,
                   int channel2);
    void updateRect(const RegionRecord& region);

    ErrorChain resumeImageFile(const ResumeSettings& settings);
    ErrorChain beginOutputFile(const OutputSettings& settings);
    ErrorChain saveOutputFile();
    ErrorChain closeOutputFile(bool close, int reason);

    /// For the operations on the output files that do not concern the image.
    RawImageManager& getOutputFile() { return *outputFile; }

    /// Null when the calling thread may make the host operation `name` now. It may not from within
    /// an `Operation` of this core on the same thread, where it would pull the image or the files
    /// from under that one; nor change the layout while it holds the image from `lockForReading`,
    /// since it would wait for itself; nor make it before what it `needs`.
    ErrorChain checkCaller(const char* name, Reach reach, Needs needs = Needs::Nothing) const;

    /// Tells the host what no call of its own returns: a mistake of its own, or a failure of the
    /// history's. In the render's log when it lent one, else on the standard error. Any thread.
    void tellHost(const ErrorChain& error) const;

    /// Takes a read lock and returns the image, or null. Unlock in either case.
    TUtils::TNRegionData* lockForReading();
    void unlockForReading();

    bool hasImage() const;

    /// Whether the image is one that the host has not saved and the history has not stored. No
    /// file may replace it in the view.
    bool hasUnsavedRender() const;

    /// Clears the pixels and keeps the image.
    void eraseImage();

    /// Frees the image. Waits for its readers, so the caller must not be one.
    void dropImage();

    /// The history file that holds the image of this render, which may have been dropped since;
    /// empty when the history has stored none since the setup or the last erase.
    CharString getHistoryFile() const;

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    const TUtils::ChannelList* getChannelList() const { return channelList; }

private:
    void onImageSaved(const TUtils::TNRegionData* image, const CharString& fileName) override;
    void setHistoryFile(const CharString& fileName);
    void onLoadImageFile(const CharString& fileName) override;

    /// Under the write lock: keeps the image when it fits, else replaces it. A negative size is
    /// refused as one too large for memory is, and leaves no image.
    Changes fitImage(int newWidth, int newHeight, const TUtils::ChannelList* channels);

    /// Outside the lock: tells the observers, and makes the output files for the new image.
    void finishSetup(Changes changes, bool rawAlongsideExr);

    bool wantsAutoSave() const;

    /// Under the read lock: a copy of the image as it is between two buckets, for a save that
    /// writes it while buckets go on arriving. Null when there is no room for one.
    std::unique_ptr<TUtils::TNRegionData> takePicture() const;

    /// Where the host is in the sequence of a render's calls.
    enum class Stage {
        None,     ///< No image was set up yet.
        SetUp,    ///< Set up or resized.
        Resumed,  ///< `resumeImageFile` named the output file, which `beginOutputFile` has yet to
                  ///< open.
        Open,     ///< Taking buckets.
        Finished, ///< Since `renderFinished`.
    };

    ErrorChain checkStage(const char* name, Needs needs) const;

    CoreMembers& members;

    // Of the last setup; used only by the host's main thread.
    std::uint32_t setupFlags = 0;
    OutputFileParams outputFileParams;
    bool rawFileBeside = false;     ///< `ImageSetup::rawAlongsideExr`.
    bool filesKeptByResize = false; ///< Until the next resume makes them anew.
    int colorSpaceIndex = 0;

    std::atomic<int> width = 0;
    std::atomic<int> height = 0;
    std::atomic<const TUtils::ChannelList*> channelList = nullptr;
    std::atomic<Stage> stage = Stage::None;

    /// Lent by the host from `resumeImageFile` to the end of the render.
    std::atomic<TUtils::ProgressCallback*> log = nullptr;

    mutable ReadWriteLock lock;
    std::unique_ptr<TUtils::TNRegionData> regionData; ///< Guarded by `lock`.

    /// Under the read lock: held shared while a bucket is copied into the image, and alone while a
    /// save takes its picture of it.
    mutable std::shared_mutex deliveryLock;
    std::unique_ptr<RawImageManager> outputFile;
    std::atomic<bool> unsavedRender = false;

    mutable std::mutex historyFileLock; ///< A leaf.
    CharString historyFile;             ///< Guarded by `historyFileLock`.
};

} // namespace kelm
