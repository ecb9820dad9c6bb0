// The host's life: it starts the frame buffer, renders, and takes everything down in order.
#pragma once

#include "foundation/threads/thread_pool.h"
#include "host/commands.h"
#include "host/frame_buffer_library.h"
#include "host/light_transfer.h"
#include "host/object_picker.h"

namespace host {

/// Needs a Qt application object.
class Application final : private kelm::UIListener {
public:
    Application(const FrameBufferLibrary& library, const Options& options);

    /// Returns the process's exit status when the user, or the options, have ended the program.
    int run();

private:
    kelm::ErrorChain start(StoredState& state);
    kelm::ErrorChain openWindow();
    void onRenderEnded(const kelm::ErrorChain& error);
    void fail(const QString& reason);
    static void leave();

    void windowActivated() override { log.add("The window was activated"); }
    void windowHidden() override { log.add("The window was hidden"); }

    const FrameBufferLibrary& library;
    const Options& options;
    bool failed = false;
    bool firstRender = true;

    // Destroyed from the bottom up: what the core borrows stands above it.
    Log log;
    Scene scene;
    const Channels channels;
    const std::unique_ptr<TUtils::ThreadManager> pool = TUtils::newWinThreadManager();
    PostEffects effects{*pool, log};
    LightTransfer plugin{scene};

    const std::unique_ptr<kelm::TovanKELM2Core, decltype(library.deleteCore)> core;
    std::unique_ptr<kelm::KELM2QTUIInterface, decltype(library.deleteUI)> ui;
    Windows windows{log};
};

} // namespace host
