// Steps from one tag of a raw image file to the next.
#pragma once

#include "foundation/streams/stream.h"
#include "imagefiles/raw/raw_format.h"

#include <limits>

/// A step costs one seek and one read. Its user refuses a tag shorter than its own header, which
/// would not move the cursor forward.
class RITagCursor {
public:
    explicit RITagCursor(PStream& stream) : stream(stream), fileSize(stream.GetSize())
    {
        // A stream that does not know its size ends with a read error instead.
        if (fileSize < 0)
            fileSize = std::numeric_limits<std::int64_t>::max();
    }

    /// Where the next tag starts.
    std::int64_t offset() const { return next; }

    /// Negative when the last tag runs past the end of the file.
    std::int64_t remaining() const { return fileSize - next; }

    /// Where the tag that the file ends inside begins, once `hasTag` is false; -1 when the file
    /// ends after a whole tag.
    std::int64_t cutTagOffset() const
    {
        if (remaining() == 0)
            return -1;
        return remaining() > 0 ? next : last;
    }

    /// False also for a header that is cut short.
    bool hasTag() const { return remaining() >= RITagHeader::kSize; }

    TUtils::ErrorChain seek() { return stream.Seek(next); }

    /// After `seek`. Leaves the stream at the tag's payload.
    TUtils::ErrorChain read(RITagHeader& tag)
    {
        auto error = stream.ReadValue(tag);
        if (!error) {
            last = next;
            next += tag.size;
        }
        return error;
    }

private:
    PStream& stream;
    std::int64_t fileSize;
    std::int64_t next = sizeof(RIFileHeader);
    std::int64_t last = -1;
};
