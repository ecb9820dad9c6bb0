// An interactive render: the whole image again and again, each pass less noisy than the last.
#pragma once

#include "host/render/render.h"

namespace host {

/// Goes on until it is ended.
class InteractiveRender final : public Render {
public:
    using Render::Render;

    /// Starts over with another scene, which may have another size, and the present region.
    void restart(const Scene& newScene);

    void togglePause() { paused = !paused; }

private:
    kelm::ImageSetup describeImage() const override;
    kelm::ErrorChain openOutput() override { return context.core.beginOutputFile(); }
    void work() override;
    void renderPass(int pass);

    std::atomic<bool> paused = false;
};

} // namespace host
