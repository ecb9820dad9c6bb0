// The pixel store of one channel: equal chunks of memory that each hold whole rows.
#pragma once

#include "foundation/error_chain.h"
#include "image/color.h"
#include "platform/memory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class PStream;

namespace TUtils {

/// Whether buffers of `bytes` in all can be filled at once. Each alone may be granted its pages,
/// which exist only once they are touched, and filling them all would then kill the host.
bool fitsInMemory(double bytes);

/// Holds at most 2^31 - 1 elements. It has no lock: threads may read and write different elements
/// side by side, but not while the layout changes.
///
/// Operations on runs cross chunks as needed, and do nothing when a run leaves the buffer.
class ChunkedBuffer {
public:
    /// The chunk size of channels, before it is cut down to whole rows.
    static constexpr std::int64_t kChunkLimit = 0x2000000;

    /// Frees every chunk. Later ones have `bytesPerChunk` bytes, raised to 64 and cut down to
    /// whole elements.
    void setLayout(int bytesPerElement, std::int64_t bytesPerChunk);

    /// Grows to at least `count` elements; a new chunk starts as zeros. False, with nothing
    /// changed, without a layout, for an impossible count and when memory runs out.
    [[nodiscard]] bool reserve(std::int64_t count);

    /// Makes room for `count` elements in chunks of about `wishBytes` that never split
    /// a row of `rowWidth` elements. Chunks of a similar size are reused as they are. Fails like
    /// `reserve`.
    [[nodiscard]] bool resize(std::int64_t count, int bytesPerElement, std::int64_t wishBytes,
                              int rowWidth);

    /// Frees every chunk and keeps the layout.
    void release();

    bool isAllocated() const { return !chunks.empty(); }
    std::int64_t size() const { return used; }
    std::int64_t capacity() const { return std::int64_t{getChunkCount()} * perChunk; }
    int getElementSize() const { return elementSize; }
    int getElementsPerChunk() const { return perChunk; }
    std::int64_t getChunkBytes() const { return std::int64_t{perChunk} * elementSize; }
    int getChunkCount() const { return static_cast<int>(chunks.size()); }

    bool holdsRun(std::int64_t first, std::int64_t count) const
    {
        return first >= 0 && count >= 0 && count <= used - first;
    }

    /// Whether an image of this size fits, with each of its rows inside one chunk.
    bool holdsRows(int width, int height) const;

    /// The address of an element below `size()`. The rest of its row follows it.
    template <typename T = std::byte>
    T* element(std::int64_t index)
    {
        return reinterpret_cast<T*>(locate(index).address);
    }

    template <typename T = std::byte>
    const T* element(std::int64_t index) const
    {
        return reinterpret_cast<const T*>(locate(index).address);
    }

    /// Calls `visit(address, elementCount)` for each contiguous piece of a run, in order.
    template <typename Visit>
    void forEachPiece(std::int64_t first, std::int64_t count, Visit visit)
    {
        walk<std::byte>(first, count, visit);
    }

    template <typename Visit>
    void forEachPiece(std::int64_t first, std::int64_t count, Visit visit) const
    {
        walk<const std::byte>(first, count, visit);
    }

    /// Copies from another buffer; nothing when its elements have another size.
    void copyElements(std::int64_t first, const ChunkedBuffer& source, std::int64_t sourceFirst,
                      std::int64_t count);

    /// Copies the first `count` elements into one flat block.
    void copyAllTo(void* destination, std::int64_t count) const { readRun(destination, 0, count); }

    void readRun(void* destination, std::int64_t first, std::int64_t count) const;
    void writeRun(const void* source, std::int64_t first, std::int64_t count);

    /// Reads the first three floats of each element of a colour, vector or RGBA buffer; nothing
    /// from one with smaller elements.
    void readColorRun(Color* destination, std::int64_t first, std::int64_t count) const;

    /// Fills a run from a stream. A short read is an error, and so is a run that leaves the
    /// buffer. `elementsRead` counts the whole elements that arrived, also on failure.
    ErrorChain read(PStream& stream, std::int64_t first, std::int64_t count,
                    std::int64_t& elementsRead);

    /// The mirror of `read`.
    ErrorChain write(PStream& stream, std::int64_t first, std::int64_t count,
                     std::int64_t& elementsWritten) const;

private:
    struct Place {
        std::byte* address;
        int leftInChunk;
    };

    Place locate(std::int64_t index) const
    {
        const auto position = static_cast<std::uint32_t>(index);
        const auto chunkLength = static_cast<std::uint32_t>(perChunk);
        const std::uint32_t offset = position % chunkLength;
        return {chunks[position / chunkLength].get() +
                    std::size_t{offset} * static_cast<std::size_t>(elementSize),
                static_cast<int>(chunkLength - offset)};
    }

    template <typename Byte, typename Visit>
    void walk(std::int64_t first, std::int64_t count, Visit& visit) const
    {
        if (!holdsRun(first, count))
            return;

        while (count > 0) {
            const Place place = locate(first);
            const auto length = static_cast<int>(std::min<std::int64_t>(count, place.leftInChunk));
            visit(static_cast<Byte*>(place.address), length);
            first += length;
            count -= length;
        }
    }

    std::vector<platform::LargeBlock> chunks;
    int used = 0;
    int perChunk = 0;
    int elementSize = 0;
};

} // namespace TUtils
