/*
 * Decodes RGBE pictures into rows of float pixels. The position in one `ImgByteSource` carries the
 * state, so the order is fixed: header lines up to the blank one, the resolution line, then the
 * scan lines from first to last. Encoded scan lines may give way to flat pixels at any row, after
 * which the rest is read as flat. Inner functions throw a bare reason or code; `explainingFailure`
 * adds the message, and `decodeStream` returns the result as an error chain.
 */
#include "imagelib/formats/hdr_loader.h"

#include "foundation/streams/file_stream.h"
#include "foundation/text/numeric_locale_guard.h"
#include "imagelib/decoding/loader_support.h"
#include "imagelib/decoding/scratch.h"
#include "platform/simd.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

using TUtils::ErrorChain;
using TUtils::ImgErrorCode;

namespace {

// A longer line is handed out in pieces, each call going on where the last one stopped.
constexpr std::size_t kLongestLine = 126;

// Only scan lines of these widths can be run-length encoded.
constexpr int kLeastEncodedWidth = 8;
// The marker has 15 bits for the width, as the top bit of its third byte must be clear.
constexpr int kMostEncodedWidth = 0x7FFF;

/// A count above this starts a run; any other a literal.
constexpr int kLongestLiteral = 128;

/// What a mantissa is multiplied by: 2^(exponent - 136), and 0 for exponent 0.
constexpr auto rgbeExponentScale = [] {
    // Starting at 2^-135 for exponent 1 leaves entry 0 at zero. Exponent 129 gets 2^-7, so a
    // mantissa of 128 decodes to 1.0.
    std::array<float, 256> scales{};
    double scale = 0x1p-135;
    for (std::size_t exponent = 1; exponent < scales.size(); ++exponent, scale *= 2)
        scales[exponent] = static_cast<float>(scale);
    return scales;
}();

// Carries a string literal, so the pointer outlives the throw. It does not leave this file: either
// `explainingFailure` or `readRGBEHeader` catches it.
struct RGBEFormatError {
    const char* reason;
};

/// Runs `read`. When that fails, throws `failure` with the reason.
void explainingFailure(const ImgByteSource& source, ImgErrorCode failure, const auto& read)
{
    try {
        read();
    } catch (const RGBEFormatError& error) {
        throw ImgFailure{failure, std::string("RGBE bad file format: ") + error.reason};
    } catch (ImgErrorCode code) {
        // Lack of memory keeps its own code, since it says nothing about the file; other codes are
        // replaced by `failure`.
        if (code == ImgErrorCode::OutOfMemory)
            throw ImgFailure{code, "RGBE error: unable to allocate buffer space"};
        throw ImgFailure{failure, source.remaining() == 0
                                      ? "RGBE read error: the file ends at byte " +
                                            std::to_string(source.size())
                                      : std::string("RGBE read error: the file cannot be read")};
    }
}

/// One line with its terminator, or the first `kLongestLine` bytes of a longer one.
std::string readRGBELine(ImgByteSource& source)
{
    std::string line;
    while (line.size() < kLongestLine && !line.ends_with('\n')) {
        line += static_cast<char>(source.readByte());
        // A lone carriage return also ends a line. The byte after it is consumed if it is a line
        // feed, and otherwise put back for the next line.
        if (line.ends_with('\r')) {
            if (source.readByte() != '\n')
                source.skip(-1);
            break;
        }
    }
    return line;
}

void noteHeaderLine(const std::string& line, bool isFirst, RGBEHeaderInfo& details)
{
    // `sscanf` follows the locale's decimal separator. Under one that uses a comma, "GAMMA=2.2"
    // would be read as 2.
    const TUtils::CNumericLocaleGuard plainNumbers;
    if (isFirst && line.starts_with("#?")) {
        details.valid |= RGBEHeaderInfo::kHasProgramType;
        // Fifteen characters and the terminator just fill `programType`. The flag is set even if
        // no name follows the "#?".
        std::sscanf(line.c_str(), "#?%15[^ \t\n\v\f\r]", details.programType);
    } else if (std::sscanf(line.c_str(), "GAMMA=%g", &details.gamma) == 1) {
        details.valid |= RGBEHeaderInfo::kHasGamma;
    } else if (std::sscanf(line.c_str(), "EXPOSURE=%g", &details.exposure) == 1) {
        details.valid |= RGBEHeaderInfo::kHasExposure;
    } else if (line.starts_with("FORMAT=32-bit_rle_xyze")) {
        details.holdsXYZ = true;
    }
}

void readHeaderLines(ImgByteSource& source, RGBEHeaderInfo* details)
{
    // The line feed of a line that was cut just before it is not the blank line.
    bool wasCut = false;
    for (bool isFirst = true;; isFirst = false) {
        // `front()` below is valid because `readRGBELine` adds at least one byte before it can
        // return.
        const std::string line = readRGBELine(source);
        if (line.front() == '\n' && !wasCut)
            return;
        if (line.front() == '\0')
            throw RGBEFormatError{"no FORMAT specifier found"};

        if (details)
            noteHeaderLine(line, isFirst, *details);
        // After a line of exactly 126 characters, the next piece is just its line feed. That must
        // not end the header, and it clears the flag again.
        wasCut = !line.ends_with('\n') && !line.ends_with('\r');
    }
}

/// The first number counts the scan lines, whichever axis it names.
void parseResolution(const std::string& line, int& width, int& height)
{
    long long lines = 0;
    long long length = 0;
    // "-Y 512 +X 768" gives 512 lines of 768 pixels, and "+X 768 -Y 512" gives 768 lines of 512.
    // The signs are skipped, and 18 digits cannot overflow a long long.
    if (std::sscanf(line.c_str(), "%*cY %18lld %*cX %18lld", &lines, &length) != 2 &&
        std::sscanf(line.c_str(), "%*cX %18lld %*cY %18lld", &lines, &length) != 2)
        throw RGBEFormatError{"missing image size specifier"};

    using Limits = std::numeric_limits<int>;
    // Huge numbers saturate instead of wrapping round to a plausible size. Zero and negative ones
    // pass through to the caller.
    width = static_cast<int>(std::clamp<long long>(length, Limits::min(), Limits::max()));
    height = static_cast<int>(std::clamp<long long>(lines, Limits::min(), Limits::max()));
}

bool canBeEncoded(int width)
{
    return width >= kLeastEncodedWidth && width <= kMostEncodedWidth;
}

// The lower bound for one scan line: the marker, then two bytes for each run of up to 127 pixels
// in each of four planes. Width 1920 needs 16 runs a plane, so 4 + 4 * 2 * 16 = 132 bytes. Flat
// rows of such widths are longer, so the bound holds for them as well.
std::int64_t leastScanLineBytes(int width)
{
    return canBeEncoded(width) ? 4 + 4 * 2 * divideRoundingUp(width, kLongestLiteral - 1)
                               : 4 * std::int64_t{width};
}

/// Consumes the marker of an encoded scan line. False, with nothing consumed, before flat pixels.
bool readScanLineMarker(ImgByteSource& source, int width)
{
    const std::uint8_t* marker = source.take(4);
    // Without these values the four bytes are the first flat pixel and must be put back.
    if (marker[0] != 2 || marker[1] != 2 || marker[2] >= 128) {
        source.skip(-4);
        return false;
    }

    // The last two bytes repeat the width, so 1920 is stored as 0x07 0x80.
    if (loadBigEndian<std::uint16_t>(marker + 2) != width)
        throw RGBEFormatError{"wrong scanline width"};
    return true;
}

// Fills one component of a scan line. A count of 130 repeats the next byte twice; a count of 3
// copies the next three bytes.
void expandPlane(ImgByteSource& source, std::uint8_t* plane, int width)
{
    for (int x = 0; x < width;) {
        const int count = source.readByte();
        const int length = count > kLongestLiteral ? count - kLongestLiteral : count;
        // A length of 0 would never advance `x`, and a longer one than the rest of the row would
        // write past the plane.
        if (length == 0 || length > width - x)
            throw RGBEFormatError{"bad scanline data"};

        if (count > kLongestLiteral)
            std::fill_n(plane + x, length, source.readByte());
        else
            std::copy_n(source.take(length), length, plane + x);
        x += length;
    }
}

constexpr ImgPixel decodeRGBE(float red, float green, float blue, std::uint8_t exponent)
{
    const float scale = rgbeExponentScale[exponent];
    return {red * scale, green * scale, blue * scale, 1.0f};
}

// The four planes follow one another, `width` bytes each, so a pixel's components lie `width`
// apart. `planes` and `row` must not overlap, as `__restrict` promises the compiler.
KELM_WIDE_KERNEL
void decodePlanes(const std::uint8_t* __restrict planes, ImgPixel* __restrict row, int width)
{
    for (int x = 0; x < width; ++x)
        row[x] =
            decodeRGBE(planes[x], planes[width + x], planes[2 * width + x], planes[3 * width + x]);
}

void deliverRow(ImgBuffer& sink, int y, std::span<ImgPixel> pixels, bool holdsXYZ)
{
    if (holdsXYZ) {
        // Converts in place, so the caller's row no longer holds the decoded values afterwards.
        for (ImgPixel& pixel : pixels)
            pixel = linearFromXYZ(pixel.rgba[0], pixel.rgba[1], pixel.rgba[2]);
    }
    sink.setRunFloat(0, y, pixels);
}

/// Reads flat pixels from row `y` to the end of the image. A row that the file cuts short keeps
/// its whole pixels, and then the read fails.
void readRGBEPixels(ImgByteSource& source, ImgBuffer& sink, int y, ImgSize size, bool holdsXYZ)
{
    const Scratch<ImgPixel> row(size.width);
    for (; y < size.height; ++y) {
        // Asks only for whole pixels that are still there, so a cut row can be delivered before
        // the error is thrown.
        const auto width = static_cast<std::size_t>(source.wholeItemsLeft(size.width, 4));
        const std::uint8_t* bytes = source.take(4 * static_cast<std::int64_t>(width));
        const std::span pixels(row.data(), width);
        for (ImgPixel& pixel : pixels) {
            pixel = decodeRGBE(bytes[0], bytes[1], bytes[2], bytes[3]);
            bytes += 4;
        }
        deliverRow(sink, y, pixels, holdsXYZ);
        if (width < row.size())
            throw source.endCode;
    }
}

void readRGBEPixelsRLE(ImgByteSource& source, ImgBuffer& sink, ImgSize size, bool holdsXYZ)
{
    // Rows of these widths carry no marker, so their first pixel must not be tested for one.
    if (!canBeEncoded(size.width))
        return readRGBEPixels(source, sink, 0, size, holdsXYZ);

    const Scratch<std::uint8_t> planes(4 * size.width);
    const Scratch<ImgPixel> row(size.width);
    for (int y = 0; y < size.height; ++y) {
        // Rows before `y` are already delivered, and the bytes tested are back in the source, so
        // flat reading takes over at this very row.
        if (!readScanLineMarker(source, size.width))
            return readRGBEPixels(source, sink, y, size, holdsXYZ);

        for (int plane = 0; plane < 4; ++plane)
            expandPlane(source, &planes[plane * size.width], size.width);
        decodePlanes(planes.data(), row.data(), size.width);
        deliverRow(sink, y, row, holdsXYZ);
    }
}

void readHeader(ImgByteSource& source, int& width, int& height, RGBEHeaderInfo* details)
{
    // Clears what an earlier file may have left, since header lines set only the fields they name.
    if (details)
        *details = {};
    readHeaderLines(source, details);
    parseResolution(readRGBELine(source), width, height);
}

/// Fills `info` from the header, or throws `failure`.
std::pair<int, int> readSize(ImgByteSource& source, ImgInfo* info, ImgErrorCode failure,
                             RGBEHeaderInfo* details = nullptr)
{
    int width = 0;
    int height = 0;
    explainingFailure(source, failure, [&] { readHeader(source, width, height, details); });

    // Reached only when the header has parsed, so a failure leaves `info` as it was.
    fillImgInfo(info, width, height, 32, 4, 16);
    return {width, height};
}

ErrorChain decodeStream(const char* where, const char* path,
                        const std::function<void(ImgByteSource&)>& decode)
{
    // Declared outside the lambda so that it outlives the source reading from it.
    PFileStream file;
    if (auto error = file.OpenFile(path, PFileStream::kRead))
        return TUtils::wrapError(std::move(error), where,
                                 static_cast<int>(ImgErrorCode::CannotOpen),
                                 "Failed to open file %s", path ? path : "");

    return catchImgErrors(
        [&] {
            ImgByteSource source(file);
            decode(source);
        },
        where);
}

} // namespace

bool readRGBEHeader(ImgByteSource& source, int& width, int& height, RGBEHeaderInfo* details)
{
    // After false, `details` may still hold what the lines before the failure set.
    try {
        readHeader(source, width, height, details);
        return true;
    } catch (const RGBEFormatError&) {
        return false;
    } catch (ImgErrorCode) {
        return false;
    }
}

ErrorChain LoadHDRFile(const char* path, ImgBuffer& sink, ImgInfo* info)
{
    return decodeStream("LoadHDRFile", path, [&](ImgByteSource& source) {
        RGBEHeaderInfo details;
        const auto [width, height] = readSize(source, info, ImgErrorCode::BadFormat, &details);
        if (width > 0 && height > 0) {
            // In doubles, since the largest sizes overflow an integer.
            const double scanLineBytes = double(leastScanLineBytes(width)) * height;
            // Checks the claimed size against the file before the sink is prepared. At 1920 by
            // 1080 at least 132 * 1080 = 142560 bytes must follow the header. The cap at 2^62
            // leaves room to add the position without overflow.
            requireImageData(width, height,
                             source.tell() + std::int64_t(std::min(scanLineBytes, 0x1p62)),
                             source.size(), source.endCode);
        }
        const ImgSize size(width, height);

        beginImage(sink, size);
        // From here on a format error counts as ReadFailed, whereas one in the header counted as
        // BadFormat.
        explainingFailure(source, ImgErrorCode::ReadFailed,
                          [&] { readRGBEPixelsRLE(source, sink, size, details.holdsXYZ); });
    });
}

ErrorChain LoadHDRHeader(const char* path, ImgInfo* info)
{
    return decodeStream("LoadHDRHeader", path, [&](ImgByteSource& source) {
        // Here even a malformed header is reported as ReadFailed, and the file's length is not
        // compared with the size, as no pixels are read.
        readSize(source, info, ImgErrorCode::ReadFailed);
    });
}
