// The managers that make up the frame buffer, as each of them and the window reach the others.
#pragma once

#include "kelm2/core/api/host_listener.h"

#include <atomic>
#include <cstdint>
#include <optional>

class LocalizationManager;
class PluginBase;

namespace TUtils {
class ThreadManager;
}

namespace kelm {

class ActionProperties;
class History;
class ImageAnalysisManager;
class ImgCacheManager;
class KELMPostEffectsManager;
class LayerManager;
class PopupMenusManager;
class ProgressManager;
class PropertyOwnerManager;
class RegionsGenManager;
class RenderImageManager;
class RenderView;
class SharedOutputSettings;
class TovanKELM2Core;
class UserPreferences;

/// The window of a core, as the core reaches it.
class CoreWindow {
public:
    /// Destroys the window's whole UI object, on the GUI thread; the core goes next. Any thread.
    virtual void destroyBeforeCore() noexcept = 0;

protected:
    ~CoreWindow() = default;
};

/// Lives exactly as long as its core. The managers are listed in the order in which they are
/// built: a constructor or destructor may use only those above its own.
struct CoreMembers {
    TovanKELM2Core& core;
    TUtils::ThreadManager& threadManager;
    LocalizationManager& localization;
    SharedOutputSettings& outputSettings; ///< The core's, which history images are given.

    PropertyOwnerManager& sceneProperties; ///< Of the owners that are saved with the scene.
    UserPreferences& userPreferences;
    ImgCacheManager& imgCache;
    LayerManager& layerManager;
    History& history;
    RegionsGenManager& regionsGen;
    RenderImageManager& renderImage;
    RenderView& renderView;
    ActionProperties& actions;
    PopupMenusManager& popupMenus;
    ProgressManager& progress;
    KELMPostEffectsManager& postEffects;
    ImageAnalysisManager& imageAnalysis;

    /// The host's. Either may be null, and may change at any time: read it afresh for each use.
    std::atomic<HostListener*> hostListener = nullptr;
    std::atomic<PluginBase*> hostPlugin = nullptr;

    /// The host's answer, or nothing when no listener is set; a listener that throws has answered
    /// 0. The host may call back into the core, so hold no lock that its operations take.
    std::optional<int> sendToHost(HostCommand command, std::intptr_t a = 0,
                                  std::intptr_t b = 0) const noexcept;

    /// Marks, for its lifetime, the calling thread as inside a call from this core into the host:
    /// a command, or a hook of the window's listener.
    class [[nodiscard]] HostCall {
    public:
        explicit HostCall(const CoreMembers& members);
        ~HostCall();

        HostCall(const HostCall&) = delete;
        HostCall& operator=(const HostCall&) = delete;

        const CoreMembers& members;
        const HostCall* const outer;
    };

    /// Whether the calling thread is inside a `HostCall` of this core, from which the host may be
    /// calling back.
    bool isCallingHost() const noexcept;

    /// The UI object that the core destroys before itself, if the host has not; null without one.
    std::atomic<CoreWindow*> window = nullptr;
};

} // namespace kelm
