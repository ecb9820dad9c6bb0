// The rectangle of an image that the host's renderer writes into.
#pragma once

#include "image/region_rect.h"
#include "image/samples/fragment.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace TUtils {

/// Which pixels of a bucket reach the image. With any other value none does.
enum class CoverageMode : std::int32_t {
    Mask = 1,  ///< Those that the coverage source covers replace the image's.
    Merge = 2, ///< Those with alpha are laid over the image.
};

/// The host's account of which pixels a render touches. Asked from several threads at once.
class CoverageSource {
public:
    virtual ~CoverageSource() = default;

    virtual CoverageMode getMode() const = 0;

    /// `x` and `y` are image coordinates.
    virtual float getCoverage(int x, int y) const = 0;
};

class OutputRegion : public FragmentManager {
public:
    virtual RegionRect getRegion() const = 0;

    /// Takes the corners of `rect`, and leaves the buffers as they are.
    virtual void setRegion(const RegionRect& rect) = 0;

    /// Has every channel store pixel (x, y), in image coordinates, from its samples. An empty
    /// list or a pixel outside the rectangle stores nothing.
    virtual void storePixel(int x, int y, const FragmentList& fragments) = 0;

    /// Clears every channel and takes back every fragment.
    virtual void clearBuffers() = 0;

    /// Takes back every fragment at once, keeping their memory for the next pass.
    virtual void resetFragments() = 0;

    /// Whether two neighbouring pixels differ enough to need more samples.
    virtual bool fragmentsDiffer(FragmentList& /*a*/, FragmentList& /*b*/, float /*weight*/)
    {
        return false;
    }

    /// Writes the rectangle and its pixels for another machine: 1 when done, 0 when `buffer` is
    /// too small. With a null `buffer`, the size that it must have. Always 0 for an image that
    /// would need more than an int holds.
    virtual int getBuffer(void* /*buffer*/, int /*bufferSize*/) const { return 0; }

    /// Reads what `getBuffer` wrote. It may allocate, so the image must be held for writing.
    virtual void setBuffer(const void* /*buffer*/, int /*bufferSize*/) {}
};

} // namespace TUtils
