// The listener interface of the post-effects manager.
#pragma once

#include "foundation/observed.h"

namespace TUtils {
class PostEffect;
}

namespace kelm {

class KELMPostEffectsManagerObserver : public BaseObserver<KELMPostEffectsManagerObserver> {
public:
    /// The input or the settings of `effect` changed, and a run has been asked for. Comes on the
    /// thread that asked, under the layer manager's lock.
    virtual void effectInputChanged(const TUtils::PostEffect& /*effect*/) {}
};

} // namespace kelm
