#include "foundation/streams/variable_buf_stream.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>

using TUtils::ErrorChain;
using TUtils::makeError;

namespace {

constexpr std::int64_t kMinGranule = 32;
constexpr float kMinGrowth = 1.25f;

/// More than any allocation can get, yet safe to round up.
constexpr std::int64_t kSizeLimit = std::int64_t(1) << 61;

} // namespace

PVariableBufStream::PVariableBufStream(std::int64_t granule, float growth)
    : granule(std::clamp(granule, kMinGranule, kSizeLimit)),
      growthFactor(growth == 0.0f || std::isnan(growth) ? 0.0f : std::max(growth, kMinGrowth))
{}

PVariableBufStream::~PVariableBufStream()
{
    std::free(data);
}

ErrorChain PVariableBufStream::Open()
{
    if (opened)
        return makeError("PVariableBufStream::Open", -1, "Stream already opened");

    opened = true;
    return {};
}

ErrorChain PVariableBufStream::Close()
{
    opened = false;
    return {};
}

ErrorChain PVariableBufStream::Write(const void* source, int count, int& written)
{
    written = 0;
    if (count <= 0 || !source)
        return {};

    const std::int64_t neededWithSpareByte = length + count + 1;
    if (neededWithSpareByte > capacity) {
        if (auto error = reallocate(neededWithSpareByte))
            return error;
    }

    std::memcpy(data + length, source, count);
    length += count;
    written = count;
    return {};
}

ErrorChain PVariableBufStream::Read(void*, int, int& read)
{
    read = 0;
    return {};
}

ErrorChain PVariableBufStream::Seek(std::int64_t target)
{
    if (target < 0 || target > capacity) {
        return makeError("PVariableBufStream::Seek", -1,
                         "Seek position = %" PRIi64 ", stream size = %" PRIi64, target, capacity);
    }

    length = target;
    return {};
}

ErrorChain PVariableBufStream::SeekOff(std::int64_t offset)
{
    return Seek(advanced(length, offset));
}

ErrorChain PVariableBufStream::SeekEnd(std::int64_t offset)
{
    return Seek(retreated(length, offset));
}

void PVariableBufStream::reset()
{
    std::free(data);
    data = nullptr;
    length = 0;
    capacity = 0;
    opened = false;
}

ErrorChain PVariableBufStream::reallocate(std::int64_t needed)
{
    const double grown = std::fmin(double(capacity) * growthFactor, double(kSizeLimit));
    const std::int64_t wanted =
        std::max({std::min(needed, kSizeLimit), std::int64_t(grown), length, std::int64_t(1)});
    const std::int64_t rounded = (wanted + granule - 1) / granule * granule;

    void* block = std::realloc(data, rounded);
    if (!block) {
        return makeError("PVariableBufStream::reallocate", -1,
                         "Could not reallocate sufficient memory: %" PRIi64, rounded);
    }

    data = static_cast<std::uint8_t*>(block);
    capacity = rounded;
    return {};
}
