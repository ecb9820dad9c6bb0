/*
 * Reads a rectangle of one channel into a caller's buffer, converted to the pixel format that the
 * query asks for. A query is checked in full first; after that the image is indexed without
 * further tests. One row reader then does the work: it cuts each row into runs, copies each run to
 * the stack, corrects it where that applies and hands it to `convertPixelRow`. Large reads of
 * colour channels split the rows among the shares of a pool job, which all use the same constant
 * reader and write to separate rows of the destination.
 */
#include "image/reading/channel_pixels.h"

#include "foundation/threads/thread_manager.h"
#include "image/reading/pixel_conversion.h"
#include "image/region_data.h"

#include <algorithm>
#include <array>

namespace TUtils {

namespace {

constexpr const char* kReadName = "TUtils::TNRegionData::getChannelPixels";

/// The longest run that a corrector sees, so that its copy fits on the stack.
constexpr int kMaxRunPixels = 4096;

// Counts pixels of the query, not of the image: a 256 × 256 read goes to the pool, a 255 × 256
// read (65280 pixels) stays on the calling thread.
constexpr std::int64_t kMinPixelsForPool = 65536;

using ScratchRun = std::array<Color, kMaxRunPixels>;

// Tests the far edges and the sizes separately, because the rectangle stores both and later code
// uses the sizes. The sums are made in 64 bits, so a huge width cannot wrap round and pass. An
// empty rectangle is accepted.
bool liesInside(const RegionRect& rect, int width, int height)
{
    return rect.x0 >= 0 && rect.y0 >= 0 && rect.x1 <= width && rect.y1 <= height &&
           rect.width >= 0 && rect.height >= 0 && std::int64_t{rect.x0} + rect.width <= width &&
           std::int64_t{rect.y0} + rect.height <= height;
}

ErrorChain checkQuery(const TNRegionData& image, const PixelQuery& query, std::size_t bufferSize)
{
    if (!liesInside(query.rect, image.getWidth(), image.getHeight()))
        return makeError(kReadName, kErrorRegionOutsideImage,
                         "Region is outside of the image size");

    // The rectangle is checked before this, so the pixel count is not negative when it is cast.
    // Dividing the buffer size avoids a product that could overflow: 100 bytes at 12 bytes a pixel
    // hold 8 pixels, so a query for 9 is refused.
    const std::size_t pixelSize = getPixelFormatSize(query.format);
    if (pixelSize > 0 && bufferSize / pixelSize < static_cast<std::size_t>(query.rect.pixelCount()))
        return makeError(kReadName, kErrorBufferTooSmall,
                         "Buffer size is not large enough to hold the result");

    // Has to precede the next test. `getChannelBuffer` compares the element size with that of the
    // type, so an unsupported type would otherwise be reported as a missing channel.
    const Channel* channel = image.getChannel(query.channel);
    if (channel && channel->buffer && getDataTypeSize(channel->type) == 0)
        return makeError(kReadName, kErrorUnsupportedChannelType,
                         "Input channel type %i is not supported", static_cast<int>(channel->type));

    // Null covers an index outside the table, a channel without a buffer and a buffer that does
    // not fit the image. `RowReader` relies on this and dereferences the result untested.
    if (!image.getChannelBuffer(query.channel))
        return makeError(
            kReadName, kErrorNoSuchChannel,
            "The specified color channel with index %i does not exist or has no storage",
            query.channel);
    return {};
}

// An empty list is how a channel opts out: alpha, flagged channels and anything but Color and Rgba
// are then read unchanged.
ColCorList correctorsFor(const Channel& channel, ColCorList offered)
{
    const bool isColor = channel.type == DataType::Color || channel.type == DataType::Rgba;
    const bool exempt = channel.alias == kAliasAlpha || channel.hasFlag(kChannelNotColorCorrected);
    return isColor && !exempt ? offered : ColCorList();
}

/// Converts the rows of a query that has been checked. Rows are counted from its top.
class RowReader {
public:
    RowReader(const TNRegionData& image, const PixelQuery& query, ColCorList channelCorrectors,
              void* buffer)
        : pixels(*image.getChannelBuffer(query.channel)),
          alpha(image.getColorBuffer(query.alphaChannel)),
          imageWidth(image.getWidth()),
          rect(query.rect),
          destination{buffer, query.format, query.order},
          correctors(channelCorrectors),
          applyMode(getApplyMode(query.mode)),
          readRow(
              chooseReader(image.getChannel(query.channel)->type, query.mode, !correctors.empty()))
    {}

    int getRowCount() const { return rect.isEmpty() ? 0 : rect.height; }

    void readRows(int first, int end) const
    {
        for (int row = first; row < end; ++row)
            (this->*readRow)(row);
    }

private:
    using ReadRow = void (RowReader::*)(int row) const;

    // Chosen once per query, so that the row loops need no test of the type. Rgba takes the
    // correcting path even when the list is empty.
    static ReadRow chooseReader(DataType type, MappingMode mode, bool corrected)
    {
        const bool raw = mode == MappingMode::RawVectors;
        switch (type) {
        case DataType::Float:
            return &RowReader::readPlain<float>;
        case DataType::Int:
            return &RowReader::readPlain<std::int32_t>;
        case DataType::Vector2:
            return raw ? &RowReader::readPlain<Vector2> : &RowReader::readPlain<DisplayVector2>;
        case DataType::Vector:
            return raw ? &RowReader::readPlain<Vector> : &RowReader::readPlain<DisplayVector>;
        case DataType::Rgba:
            return &RowReader::readRgba;
        default:
            return corrected ? &RowReader::readCorrected : &RowReader::readPlain<Color>;
        }
    }

    // Rectangles are counted from the image's first pixel. In an image 1920 wide, with the
    // rectangle at (100, 50), row 2 and column 3 give 52 * 1920 + 103 = 99943.
    std::int64_t indexOf(int row, int column) const
    {
        return (std::int64_t{rect.y0} + row) * imageWidth + rect.x0 + column;
    }

    /// Buckets may be writing the image meanwhile, so every run is copied out of it first, and only
    /// the copying takes part in that race.
    template <typename Pixel>
    void copyRun(Pixel* run, int row, int column, int length) const
    {
        // The default case of `chooseReader` reads types as Color that may have another element
        // size. Those runs become zeros instead of being copied into a run of the wrong size.
        if (pixels.getElementSize() == sizeof(Pixel))
            pixels.readRun(run, indexOf(row, column), length);
        else
            std::fill_n(run, length, Pixel{});
    }

    /// Null without an alpha channel.
    const Color* copyAlphaRun(ScratchRun& run, int row, int column, int length) const
    {
        // `getColorBuffer` gives null for an index outside the table or a channel that is not
        // three floats. Passing the null on makes the pixels opaque.
        if (!alpha)
            return nullptr;

        alpha->readColorRun(run.data(), indexOf(row, column), length);
        return run.data();
    }

    // Rows are packed without padding: with a rectangle 100 wide, row 2 and column 3 are pixel 203
    // of the destination.
    PixelDestination destinationOf(int row, int column) const
    {
        return destination.advancedBy(std::int64_t{row} * rect.width + column);
    }

    // The pixel type selects the overload of `convertPixelRow`. The display vectors have the
    // layout of their bases, so the same bytes are copied and only the conversion differs. A row
    // of 10000 pixels is read as 4096, 4096 and 1808.
    template <typename Pixel>
    void readPlain(int row) const
    {
        std::array<Pixel, kMaxRunPixels> run;
        ScratchRun alphas;
        for (int column = 0, length = 0; column < rect.width; column += length) {
            length = std::min(kMaxRunPixels, rect.width - column);
            copyRun(run.data(), row, column, length);
            convertPixelRow(run.data(), copyAlphaRun(alphas, row, column, length),
                            destinationOf(row, column), length);
        }
    }

    void readCorrected(int row) const
    {
        ScratchRun colors;
        ScratchRun alphas;
        for (int column = 0, length = 0; column < rect.width; column += length) {
            length = std::min(kMaxRunPixels, rect.width - column);
            copyRun(colors.data(), row, column, length);
            correctAndConvert(colors.data(), copyAlphaRun(alphas, row, column, length), length, row,
                              column);
        }
    }

    // Splits each pixel into a colour and its own alpha, so the query's alpha channel is not used
    // here. The alpha is spread over a grey Color because the conversion takes the average.
    void readRgba(int row) const
    {
        constexpr int kPiecePixels = 512;
        std::array<ColorRgba, kPiecePixels> piece;
        ScratchRun colors;
        ScratchRun alphas;
        for (int column = 0, length = 0; column < rect.width; column += length) {
            length = std::min(kMaxRunPixels, rect.width - column);
            for (int done = 0, part = 0; done < length; done += part) {
                part = std::min(kPiecePixels, length - done);
                copyRun(piece.data(), row, column + done, part);
                for (int i = 0; i < part; ++i) {
                    colors[done + i] = piece[i].color;
                    alphas[done + i] = Color(piece[i].alpha);
                }
            }
            correctAndConvert(colors.data(), alphas.data(), length, row, column);
        }
    }

    void correctAndConvert(Color* colors, const Color* alphas, int length, int row,
                           int column) const
    {
        // Runs on the stack copies, so the image keeps its values, and before the conversion,
        // while the colours are still floats. The position passed is that in the image, not in the
        // rectangle.
        applyCorrectors(correctors, colors, alphas, length, rect.x0 + column, rect.y0 + row,
                        applyMode);
        convertPixelRow(colors, alphas, destinationOf(row, column), length);
    }

    const ChunkedBuffer& pixels;
    const ChunkedBuffer* const alpha;
    const int imageWidth;
    const RegionRect rect;
    const PixelDestination destination;
    const ColCorList correctors;
    const int applyMode;
    // Initialised from `correctors`, so it must stay declared after it.
    const ReadRow readRow;
};

/// Reads a colour channel on the pool, in bands that differ by one row at most.
class Copy_RDCT_3FLOAT final : public MultiThreaded {
public:
    explicit Copy_RDCT_3FLOAT(const RowReader& rowReader) : reader(rowReader) {}

    using MultiThreaded::run;

    int run(std::atomic<int>& /*stop*/, std::atomic<int>& /*shareProgress*/, int shareIndex,
            int shareCount) override
    {
        // 64 bits, since rows times shares may exceed an int. Each band ends where the next
        // begins, so no row is missed or read twice: 10 rows in 4 shares give 0–2, 2–5, 5–7 and
        // 7–10.
        const std::int64_t rows = reader.getRowCount();
        reader.readRows(static_cast<int>(rows * shareIndex / shareCount),
                        static_cast<int>(rows * (shareIndex + 1) / shareCount));
        return 0;
    }

private:
    const RowReader& reader;
};

} // namespace

ErrorChain makeStoppedReadError(int stopCode)
{
    return makeError(kReadName, stopCode, "The thread pool did not convert every row");
}

ErrorChain TNRegionData::getChannelPixels(const PixelQuery& query, std::span<std::byte> buffer,
                                          ThreadManager* threads, bool beginAndEnd) const
{
    if (auto error = checkQuery(*this, query, buffer.size()))
        return error;

    const Channel& channel = channels[query.channel];
    const ColCorList correctors = correctorsFor(channel, query.callbacks);
    const bool onPool =
        threads && channel.type == DataType::Color && query.rect.pixelCount() >= kMinPixelsForPool;

    // Declared before the reader, so it lives until every row has been read. When the caller has
    // begun the series itself it gets an empty list, yet the reader still applies the correctors.
    const ColCorSeries series(beginAndEnd ? correctors : ColCorList(), getApplyMode(query.mode),
                              onPool, setupValue);
    const RowReader reader(*this, query, correctors, buffer.data());
    if (!onPool) {
        reader.readRows(0, reader.getRowCount());
        return {};
    }

    const int stopCode = Copy_RDCT_3FLOAT(reader).run(threads);
    return stopCode == 0 ? ErrorChain() : makeStoppedReadError(stopCode);
}

bool TNRegionData::getChannelPixelsToBuffer(const PixelQuery& query,
                                            std::span<std::byte> buffer) const
{
    // An `ErrorChain` tests true when it holds an error, hence the negation; the reason for a
    // failure is dropped.
    return !getChannelPixels(query, buffer);
}

} // namespace TUtils
