// A linear map from one interval to another, as the curve editor stores its view ranges.
#pragma once

namespace TUtils {

/// Takes `firstIn`..`lastIn` to `firstOut`..`lastOut`. A view range takes pixels to curve values.
struct LinearMap {
    float firstOut = 0.0f;
    float lastOut = 0.0f;
    float firstIn = 0.0f;
    float lastIn = 0.0f;
    float scale = 0.0f; ///< Output units to one input unit.

    void updateScale() { scale = (lastOut - firstOut) / (lastIn - firstIn); }
};

} // namespace TUtils
