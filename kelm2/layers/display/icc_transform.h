// The Little CMS transform from linear light to an ICC output profile.
#pragma once

#include "foundation/vocabulary.h"
#include "image/color.h"

#include <memory>

namespace kelm {

/// Immutable, so any number of threads may apply it at once.
class DCIccSlot {
public:
    struct Settings {
        CharString path;
        int renderingIntent = 0; ///< As Little CMS numbers them.
        bool blackPointCompensation = false;
    };

    /// TOVAN_KELM_ICC_FILE names the profile when `settings.path` is empty, and only then: a named
    /// profile that does not open gives no transform.
    explicit DCIccSlot(const Settings& settings);

    /// The file that was tried: the one named, or the environment's.
    const CharString& getPath() const { return path; }

    /// Why that file gives no transform; empty when it gives one, or when no file is named.
    const CharString& getProblem() const { return problem; }

    /// Converts from linear sRGB. Without a usable profile it leaves the pixels alone.
    void apply(TUtils::Color* pixels, int count) const;

private:
    struct TransformRelease {
        void operator()(void* handle) const;
    };

    CharString path;
    CharString problem;
    std::unique_ptr<void, TransformRelease> transform;
};

} // namespace kelm
