// The distribution of one channel's input values, drawn behind its curve.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>

namespace TUtils {

using IntHashMap = std::unordered_map<std::int32_t, std::int32_t>;

} // namespace TUtils

namespace kelm {

struct CurveHistogram {
    /// The number of samples in each bucket that has any; a sample x falls into bucket
    /// floor(x / `bucketWidth`). Copies share the map, so once it is in a curve set it is
    /// replaced and never changed.
    std::shared_ptr<TUtils::IntHashMap> buckets = std::make_shared<TUtils::IntHashMap>();

    float min = std::numeric_limits<float>::max();
    float max = std::numeric_limits<float>::lowest();
    std::int32_t peak = 0; ///< The largest count of a bucket.
    float bucketWidth = 1.0f / 256;
};

} // namespace kelm
