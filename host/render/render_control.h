// Starts, restarts and ends the host's renders.
#pragma once

#include "host/render/interactive_render.h"

#include <QObject>

namespace host {

/// Main thread only.
class RenderControl : private QObject {
public:
    /// `onEnded` hears of the end of every render, with its error if it had one.
    RenderControl(RenderContext context, Scene& scene,
                  std::function<void(const kelm::ErrorChain&)> onEnded);
    ~RenderControl() override { stop(); }

    /// Both end a running render first.
    void startBuckets();
    void startInteractive();

    void stop();

    // These concern an interactive render, and do nothing without one.

    /// Starts over with the present settings. A burst of calls restarts once.
    void refresh();
    void fitToView();
    void togglePause();

    /// Selects the object at a pixel of the last render, for the isolating debug shading.
    void selectObjectAt(int x, int y);

private:
    void start(std::unique_ptr<Render> next);
    void finish(const kelm::ErrorChain& earlierError);
    InteractiveRender* getInteractive() const;

    /// The scene as the frame buffer's test resolution and debug shading have it.
    const Scene& prepareScene(QSize size, bool interactive);

    RenderContext context;
    Scene& scene;
    const std::function<void(const kelm::ErrorChain&)> onEnded;

    std::unique_ptr<Render> render;
    int takes = 0;
    int pickedObject;
    QSize interactiveSize;
    bool refreshQueued = false;
};

} // namespace host
