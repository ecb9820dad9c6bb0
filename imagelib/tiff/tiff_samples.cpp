/*
 * Converts rows of integer or floating-point samples to floats. The constructor settles the byte
 * order and picks one conversion for the format and width, so `readFloats` makes no such choice
 * per sample. Common widths are copied straight from memory, while other integers pass through
 * `readBits`, which also serves palette lookups.
 */
#include "imagelib/tiff/tiff_samples.h"

#include "imagelib/decoding/byte_order.h"
#include "imagelib/decoding/packed_pixels.h"
#include "imagelib/img_error.h"
#include "platform/simd.h"

#include <half.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>

using TUtils::ImgErrorCode;

// Both the direct copies and `hasLowByteFirst` take the machine's order to be low byte first.
static_assert(std::endian::native == std::endian::little);

namespace {

/// libtiff brings samples of 2, 3, 4 and 8 bytes into the machine's order and leaves the rest.
bool hasLowByteFirst(int bits, bool bigEndianFile)
{
    // A 16-bit sample of a big-endian file is already swapped, but a 48-bit one still has its
    // highest byte first and is read bit by bit.
    return bits % 8 == 0 && (!bigEndianFile || bits <= 32 || bits == 64);
}

template <class Stored>
KELM_WIDE_KERNEL void convertSamples(const std::uint8_t* __restrict row, float* __restrict samples,
                                     std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        Stored stored;
        // A row need not be aligned for `Stored`, so the bytes are copied instead of read through
        // a cast pointer.
        std::memcpy(static_cast<void*>(&stored), row + i * sizeof stored, sizeof stored);
        if constexpr (std::is_same_v<Stored, std::uint8_t>)
            samples[i] = static_cast<float>(stored) * kByteScale;
        else if constexpr (std::is_same_v<Stored, std::uint16_t>)
            samples[i] = scaleWord(stored);
        else
            samples[i] = static_cast<float>(stored);
    }
}

} // namespace

// `chooseConversion` reads the member `bits`, which must therefore be declared before
// `convertRow`.
TIFFSampleReader::TIFFSampleReader(ImgSampleFormat format, int bits, bool bigEndianFile)
    : bits(static_cast<unsigned>(bits)),
      lowByteFirst(hasLowByteFirst(bits, bigEndianFile)),
      convertRow(chooseConversion(format))
{}

TIFFSampleReader::ConvertRow TIFFSampleReader::chooseConversion(ImgSampleFormat format) const
{
    if (format == ImgSampleFormat::Float) {
        if (bits == 16)
            return &TIFFSampleReader::convertNative<Imath::half>;
        if (bits == 32)
            return &TIFFSampleReader::convertNative<float>;
        if (bits == 64)
            return &TIFFSampleReader::convertNative<double>;
        throw ImgErrorCode::Unsupported;
    }

    const bool isSigned = format == ImgSampleFormat::Signed;
    // One signed bit would make the largest value 0 and lead to a division by zero. A negative
    // width has become a huge unsigned number and fails the upper limit.
    if (bits < (isSigned ? 2 : 1) || bits > 64)
        throw ImgErrorCode::Unsupported;

    if (isSigned)
        return &TIFFSampleReader::convertSigned;
    if (bits == 8)
        return &TIFFSampleReader::convertNative<std::uint8_t>;
    if (bits == 16)
        return &TIFFSampleReader::convertNative<std::uint16_t>;
    return &TIFFSampleReader::convertUnsigned;
}

std::uint64_t TIFFSampleReader::readBits(const std::uint8_t* row, std::size_t index) const
{
    std::size_t position = index * bits;
    if (lowByteFirst)
        return loadLittleEndian<std::uint64_t>(row + position / 8, static_cast<int>(bits / 8));

    std::uint64_t value = 0;
    // Takes what each byte offers, highest bits first. For the second 12-bit sample, `position`
    // starts at 12: the low 4 bits of byte 1 come first, then all 8 of byte 2.
    for (unsigned wanted = bits; wanted > 0;) {
        const auto available = static_cast<unsigned>(8 - position % 8);
        const unsigned taken = std::min(wanted, available);
        value = value << taken | (row[position / 8] >> (available - taken) & ((1u << taken) - 1));
        position += taken;
        wanted -= taken;
    }
    return value;
}

template <class Stored>
void TIFFSampleReader::convertNative(const std::uint8_t* row, std::span<float> samples) const
{
    convertSamples<Stored>(row, samples.data(), samples.size());
}

void TIFFSampleReader::convertUnsigned(const std::uint8_t* row, std::span<float> samples) const
{
    // 12 bits give 4095. The division is done in double, as a float cannot hold wide integers
    // exactly.
    const auto largest = static_cast<double>(~std::uint64_t{0} >> (64 - bits));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(static_cast<double>(readBits(row, i)) / largest);
}

void TIFFSampleReader::convertSigned(const std::uint8_t* row, std::span<float> samples) const
{
    const unsigned unusedBits = 64 - bits;
    const std::int64_t largest = std::numeric_limits<std::int64_t>::max() >> unusedBits;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Moving the sample to the top and back extends its sign. With 4 bits, 1111 becomes -1 and
        // 1000 becomes -8, which is raised to -7 so that the result stays at -1.
        const auto value = static_cast<std::int64_t>(readBits(row, i) << unusedBits) >> unusedBits;
        samples[i] = static_cast<float>(static_cast<double>(std::max(value, -largest)) /
                                        static_cast<double>(largest));
    }
}
