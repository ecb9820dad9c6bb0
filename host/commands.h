// Answers the commands that the frame buffer sends.
#pragma once

#include "host/effects/post_effects.h"
#include "host/render/render_control.h"
#include "host/stored_state.h"
#include "host/windows.h"

#include <QObject>

namespace host {

/// A command can come on any thread and under the frame buffer's locks. So only those that need an
/// answer are served at once; the others are copied and queued to the event loop.
class Commands final : public kelm::HostListener, private QObject {
public:
    struct Parts {
        kelm::TovanKELM2Core& core;
        RenderControl& renders;
        PostEffects& effects;
        StoredState& state;
        Windows& windows;
        Log& log;
    };

    /// It is the core's listener for as long as it lives.
    explicit Commands(const Parts& parts);
    ~Commands() override;

    int command(int kind, int id, std::intptr_t a, std::intptr_t b) override;

private:
    void serveLater(kelm::HostCommand command, std::intptr_t a, const QString& fileName);
    void saveImage(kelm::SaveMode mode, QString fileName);
    void reportHistorySaveFailure();
    void openScene();
    void report(const kelm::ErrorChain& error);
    void reportText(const QString& text);

    const Parts host;
};

} // namespace host
