/*
 * Reads the headers field by field, in stored order, through a FieldReader that remembers the
 * first failure. Once something has failed, later reads and checks do nothing, so a read method
 * can run straight through and ask for the result at its end. The version is checked as soon as it
 * is read, because it decides which fields follow.
 */
#include "imagefiles/resume/resume_headers.h"

#include "image/region_rect.h"
#include "imagefiles/stream_io.h"

namespace TUtils {
namespace {

// Takes up the space of values that are read and dropped, so that the next field starts at the
// right place.
template <std::size_t kCount>
using UnusedValues = std::array<std::int32_t, kCount>;

/// Reads one field after another and keeps the first failure, after which it reads no more.
class FieldReader {
public:
    FieldReader(PStream& stream, const char* where) : stream(stream), where(where) {}

    // The fold runs from left to right, so the order of the arguments is the order in the file.
    // Fields after a failure keep their old values.
    template <class... Fields>
    void read(Fields&&... fields)
    {
        ((error = error ? error : stream.ReadValue(fields)), ...);
    }

    void requireVersion(int version, int oldest, int newest)
    {
        // Tested only while there is no error, so that a failed read is not reported as a bad
        // version.
        if (!error && (version < oldest || version > newest))
            error = makeError(where, -1, "Cannot read header version %d", version);
    }

    /// True when all is well so far.
    bool require(bool possible, const char* what)
    {
        if (!error && !possible)
            error = makeError(where, -1, "Invalid %s", what);
        return !error;
    }

    template <class T>
    void readTable(Table<T>& table, int count)
    {
        // Compared with the rest of the file before the table is reserved: a count of 1000
        // four-byte values needs 4000 more bytes, or no memory is requested.
        const std::int64_t size = count * std::int64_t{sizeof(T)};
        if (require(size <= bytesLeft(stream) && table.reserve(count, true), "count"))
            error = readBytes(stream, table.data(), size);
    }

    ErrorChain result(const char* message = "Error reading header") const
    {
        return error ? wrapError(error, where, error.code(), "%s", message) : error;
    }

private:
    PStream& stream;
    const char* where;
    ErrorChain error;
};

} // namespace

ErrorChain ProgressiveResumingHeader::read(PStream& stream)
{
    FieldReader fields(stream, "TUtils::ProgressiveResumingHeader::read");
    fields.read(version);
    fields.requireVersion(version, 1, 3);
    fields.read(flags);
    // Version 1 stores no size; the defaults of 0 then go through the check below.
    if (version >= 2)
        fields.read(width, height, pixelAspect);
    fields.require(RegionRect(0, 0, width, height).isValid(), "resolution");
    return fields.result();
}

ErrorChain TNProgChannelInfo::read(PStream& stream)
{
    FieldReader fields(stream, "TUtils::TNProgChannelInfo::read");
    // The stored 64 bytes need not contain a zero. `name` has 65, and its last one is never
    // written, so the text is terminated in any case.
    std::array<char, kStoredNameSize> storedName{};
    fields.read(index, type, alias, flags, storedName);
    // The type comes from the file as a bare number, and later code picks sizes and conversions by
    // it.
    fields.require(type >= DataType::None && type <= DataType::Rgba, "data type");
    std::ranges::copy(storedName, name.begin());
    return fields.result("Error reading channel info");
}

ErrorChain RTImageBufferBaseResumeHeader::read(PStream& stream)
{
    FieldReader fields(stream, "TUtils::RTImageBufferBaseResumeHeader::read");
    std::int32_t version = 0;
    fields.read(version);
    fields.requireVersion(version, 1, 3);
    fields.read(UnusedValues<3>());
    if (version >= 2)
        fields.read(xOffset, yOffset);
    if (version == 3)
        fields.read(UnusedValues<1>());

    // No colour buffer is larger than this, and the coordinates of its pixels must not wrap.
    constexpr int kLargestOffset = std::numeric_limits<int>::max() - 0xFFFF;
    // Only the upper end is limited: 2147483647 - 65535 = 2147418112. Negative offsets pass.
    fields.require(xOffset <= kLargestOffset && yOffset <= kLargestOffset, "offset");
    return fields.result();
}

ErrorChain ColorBuffersPoolResumeHeader::read(PStream& stream)
{
    FieldReader fields(stream, "TUtils::ColorBuffersPoolResumeHeader::read");
    fields.read(version);
    fields.requireVersion(version, 1, 3);
    fields.read(UnusedValues<4>(), filterRadius);
    // In version 1 both sides stay 0, and readPixels turns such a pool away by its version.
    if (version >= 2)
        fields.read(width, height);
    return fields.result();
}

ErrorChain CarriedChannels::read(PStream& stream, const ColorBuffersPoolResumeHeader& pool)
{
    FieldReader fields(stream, "TUtils::ProgressiveColorBuffer::ResumingHeader::read");
    // Pools before version 3 store no version here. The value then stays 1 and fails the check
    // below, so only pools of version 3 get past it.
    std::int32_t version = 1;
    if (pool.version >= 3)
        fields.read(version);
    fields.requireVersion(version, 4, 4);

    std::int64_t dataSize = 0;
    std::int32_t channelCount = 0;
    fields.read(dataSize, UnusedValues<1>(), channelCount);
    // Both tables are read with the same count, so a position valid in one is valid in the other.
    fields.readTable(indices, channelCount);
    fields.readTable(types, channelCount);
    return fields.result("Error reading channels info");
}

ErrorChain ColorBlockHeader::read(PStream& stream)
{
    FieldReader fields(stream, "TUtils::RTBufferColors::ResumeHeader::read");
    fields.read(version);
    fields.requireVersion(version, 3, 4);
    // The two counts are passed on unchecked; RTBufferColors::readBlock compares them with what it
    // expects.
    fields.read(flags, entryCount, channelCount);
    return fields.result();
}

} // namespace TUtils
