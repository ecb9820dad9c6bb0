// Turns the samples of decoded TIFF rows into floats.
#pragma once

#include "imagelib/img_info.h"

#include <cstdint>
#include <span>

/// Reads rows of one kind of sample. A row starts on a byte.
class TIFFSampleReader {
public:
    /// Throws `Unsupported` for samples that have no value as a float.
    TIFFSampleReader(ImgSampleFormat format, int bits, bool bigEndianFile);

    /// Unsigned integers are scaled to 0 to 1, as the library scales bytes and words, and signed
    /// ones to -1 to 1.
    void readFloats(const std::uint8_t* row, std::span<float> samples) const
    {
        (this->*convertRow)(row, samples);
    }

    /// The bits of the sample at `index`.
    std::uint64_t readBits(const std::uint8_t* row, std::size_t index) const;

private:
    template <class Stored>
    void convertNative(const std::uint8_t* row, std::span<float> samples) const;
    void convertUnsigned(const std::uint8_t* row, std::span<float> samples) const;
    void convertSigned(const std::uint8_t* row, std::span<float> samples) const;

    using ConvertRow = void (TIFFSampleReader::*)(const std::uint8_t*, std::span<float>) const;
    ConvertRow chooseConversion(ImgSampleFormat format) const;

    const unsigned bits;
    const bool lowByteFirst; ///< Else the samples are packed with their highest bit first.
    const ConvertRow convertRow;
};
