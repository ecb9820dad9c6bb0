#include "foundation/streams/mem_stream.h"

#include <algorithm>
#include <cinttypes>

using TUtils::ErrorChain;
using TUtils::makeError;

ErrorChain PMemStream::Open()
{
    if (opened)
        return makeError("PMemStream::Open", -1, "Stream already opened");

    position = 0;
    opened = true;
    return {};
}

ErrorChain PMemStream::Close()
{
    opened = false;
    return {};
}

ErrorChain PMemStream::Write(const void* source, int count, int& written)
{
    written = chain.write(position, source, count);
    position += written;
    size = std::max(size, position);

    if (written < count)
        return makeError("PMemStream::Write", -1, "Could not allocate %i bytes",
                         chain.getBlockSize());
    return {};
}

ErrorChain PMemStream::Read(void* destination, int count, int& read)
{
    read = static_cast<int>(std::clamp<std::int64_t>(count, 0, size - position));
    chain.read(position, destination, read);
    position += read;
    return {};
}

ErrorChain PMemStream::Seek(std::int64_t target)
{
    if (target < 0 || target > size) {
        return makeError("PMemStream::Seek", -1,
                         "Seek position = %" PRIi64 ", stream size = %" PRIi64, target, size);
    }

    position = target;
    return {};
}

ErrorChain PMemStream::SeekOff(std::int64_t offset)
{
    return Seek(advanced(position, offset));
}

ErrorChain PMemStream::SeekEnd(std::int64_t offset)
{
    return Seek(advanced(size, offset));
}
