// Carries the renderer's progress from the host to the window.
#pragma once

#include "foundation/observed.h"
#include "foundation/vocabulary.h"

#include <atomic>

namespace kelm {

/// The hooks come on whichever thread of the host reports. Values are the host's, unchecked.
class ProgressManagerObserver : public BaseObserver<ProgressManagerObserver> {
public:
    virtual void onProgressEnabled(bool /*enabled*/) {}
    virtual void onProgressValue(float /*value*/) {}
    virtual void onProgressText(const CharString& /*text*/) {}
    virtual void onProgressTextAndValue(const CharString& /*text*/, float /*value*/) {}
};

/// Keeps nothing but the enabled state, with which a window that is made later starts.
class ProgressManager : public Observed<ProgressManagerObserver> {
public:
    bool isEnabled() const { return enabled; }

    void setProgressEnabled(bool enable)
    {
        enabled = enable;
        notify(&ProgressManagerObserver::onProgressEnabled, enable);
    }

    void setProgressValue(float value) { notify(&ProgressManagerObserver::onProgressValue, value); }

    void setProgressText(const CharString& text)
    {
        notify(&ProgressManagerObserver::onProgressText, text);
    }

    void setProgressTextAndValue(const CharString& text, float value)
    {
        notify(&ProgressManagerObserver::onProgressTextAndValue, text, value);
    }

private:
    std::atomic<bool> enabled = false;
};

} // namespace kelm
