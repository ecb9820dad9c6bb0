// The sums that a progressive render has accumulated, and how they become pixels.
#pragma once

#include "imagefiles/resume/resume_headers.h"
#include "platform/memory.h"

#include <vector>

namespace TUtils {

class LargeBufferReader;

/// One block of sums. Its per-entry records and pending bits serve only the renderer, and are
/// read and dropped.
class RTBufferColors {
public:
    /// The block must hold `width` x `height` entries. Only `withRecords` may it hold records.
    ErrorChain load(PStream& stream, std::int64_t width, std::int64_t height, bool withRecords);

    const std::int32_t* getSampleCounts() const { return as<std::int32_t>(sampleCounts); }
    const float* getWeights() const { return as<float>(weights); }

    bool hasChannel(int index, int elementSize) const;

    template <class T>
    const T* getChannel(int index) const
    {
        return as<T>(channels[static_cast<std::size_t>(index)].sums);
    }

private:
    struct ChannelSums {
        int elementSize = 0;
        platform::LargeBlock sums;
    };

    template <class T>
    static const T* as(const platform::LargeBlock& array)
    {
        return reinterpret_cast<const T*>(array.get());
    }

    ErrorChain readBlock(PStream& stream, std::int64_t width, std::int64_t height,
                         bool withRecords);
    ErrorChain readEntryArrays(LargeBufferReader& arrays, const ColorBlockHeader& header,
                               bool withRecords);
    ErrorChain readChannel(PStream& stream, LargeBufferReader& arrays, std::int64_t entryCount);

    platform::LargeBlock sampleCounts;
    platform::LargeBlock weights;
    std::vector<ChannelSums> channels;
};

/// Without a filter there is one entry for each pixel. With radius r each pixel has a window of
/// (2r + 1) x (2r + 1) consecutive entries, whose averages add up to its sums.
class ProgressiveColorBuffer {
public:
    /// After it has succeeded, every carried channel can be resolved.
    ErrorChain load(PStream& stream, const ColorBuffersPoolResumeHeader& pool);

    const CarriedChannels& getCarriedChannels() const { return carried; }

    /// Makes row `y` the one that `resolveRow` works on.
    void selectRow(int y);

    /// Writes the row's pixels, of the channel's data type, for the carried channel at `position`.
    void resolveRow(int position, std::byte* pixels) const;

private:
    ErrorChain loadBuffers(PStream& stream, const ColorBuffersPoolResumeHeader& pool);
    ErrorChain checkCarriedChannels() const;

    std::int64_t centreEntry(int x) const;
    bool isEmptyPixel(int x) const;
    void gatherSums(const float* sums, int components, float* row) const;
    void resolveFloats(const float* sums, int components, float* row) const;
    void resolveIds(int index, std::int32_t* row) const;

    int width = 0;
    int radius = 0;
    std::int64_t windowArea = 1;
    CarriedChannels carried;
    RTBufferColors colors;

    std::int64_t rowStart = 0;      ///< The first entry of the selected row.
    std::vector<float> reciprocals; ///< Of its pixels' weights; 0 for a weight of 0.
};

} // namespace TUtils
