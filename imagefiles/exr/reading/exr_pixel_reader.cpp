#include "imagefiles/exr/reading/exr_pixel_reader.h"

#include "imagefiles/file_channels.h"

#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>

#include <algorithm>
#include <new>

using TUtils::ChunkedBuffer;
using TUtils::Color;
using TUtils::DataType;

namespace {

constexpr int kValueSize = sizeof(float);

/// A channel on its way from the file to the sink.
struct Target {
    Target(const ExrInputChannel& channel, int index)
        : channel(&channel),
          index(index),
          type(channel.getDeliveredType()),
          isAlpha(channel.getAlias() == TUtils::kAliasAlpha)
    {}

    int getPixelSize() const { return TUtils::getDataTypeSize(type); }

    const ExrInputChannel* channel;
    int index;
    DataType type;
    bool isAlpha;
    ChunkedBuffer pixels;
};

/// Repeats the first value of each pixel in its other two.
void spreadAlpha(std::byte* pixels, int count)
{
    for (Color& pixel : std::span(reinterpret_cast<Color*>(pixels), count))
        pixel.g = pixel.b = pixel.r;
}

/// Collects channels and reads them together.
class PixelPass {
public:
    explicit PixelPass(Imf::InputFile& file)
        : file(file),
          origin(file.header().dataWindow().min),
          width(file.header().dataWindow().size().x + 1),
          height(file.header().dataWindow().size().y + 1)
    {}

    std::int64_t getBytesWith(const Target& target) const
    {
        return (pixelSize + target.getPixelSize()) * getPixelCount();
    }

    void add(Target target)
    {
        pixelSize += target.getPixelSize();
        targets.push_back(std::move(target));
    }

    /// Leaves the pass empty.
    void run(const ExrPixelSink& deliver)
    {
        if (targets.empty())
            return;

        const int chunkRows = chooseChunkRows();
        allocate(chunkRows);
        for (int row = 0; row < height; row += std::min(chunkRows, height - row))
            readRows(row, std::min(chunkRows, height - row));

        for (Target& target : targets) {
            if (target.isAlpha)
                target.pixels.forEachPiece(0, getPixelCount(), spreadAlpha);
            deliver(target.index, target.pixels);
            target.pixels.release();
        }

        targets.clear();
        pixelSize = 0;
    }

private:
    std::int64_t getPixelCount() const { return std::int64_t{width} * height; }

    /// The same for all targets, so that one frame buffer serves a chunk of each.
    int chooseChunkRows() const
    {
        const int widest =
            std::ranges::max_element(targets, {}, &Target::getPixelSize)->getPixelSize();
        const std::int64_t rows = ChunkedBuffer::kChunkLimit / (std::int64_t{width} * widest);
        return static_cast<int>(std::clamp<std::int64_t>(rows, 1, height));
    }

    void allocate(int chunkRows)
    {
        for (Target& target : targets) {
            const int size = target.getPixelSize();
            target.pixels.setLayout(size, std::int64_t{chunkRows} * width * size);
            if (!target.pixels.reserve(getPixelCount()))
                throw std::bad_alloc();
        }
    }

    void readRows(int firstRow, int rowCount)
    {
        Imf::FrameBuffer frameBuffer;
        for (Target& target : targets)
            addSlices(frameBuffer, target, firstRow, rowCount);

        file.setFrameBuffer(frameBuffer);
        file.readPixels(origin.y + firstRow, origin.y + firstRow + rowCount - 1);
    }

    /// Packs the components that are present, as far as the pixel has room.
    void addSlices(Imf::FrameBuffer& frameBuffer, Target& target, int firstRow, int rowCount) const
    {
        const Imf::PixelType type = target.type == DataType::Int ? Imf::UINT : Imf::FLOAT;
        const std::size_t stride = target.getPixelSize();
        const std::size_t room = target.isAlpha ? kValueSize : stride;
        const std::byte* firstPixel = target.pixels.element(std::int64_t{firstRow} * width);
        const Imath::V2i corner(origin.x, origin.y + firstRow);

        std::size_t offset = 0;
        for (const TUtils::CharString& name : target.channel->components) {
            if (name.empty() || offset == room)
                continue;

            frameBuffer.insert(name.ptr(),
                               Imf::Slice::Make(type, firstPixel + offset, corner, width, rowCount,
                                                stride, stride * width));
            offset += kValueSize;
        }
    }

    Imf::InputFile& file;
    Imath::V2i origin;
    int width;
    int height;
    std::vector<Target> targets;
    std::int64_t pixelSize = 0; ///< Of all targets together.
};

} // namespace

void readExrPixels(Imf::InputFile& file, std::span<const ExrInputChannel> channels,
                   const ExrPixelSink& deliver, std::int64_t budget)
{
    PixelPass pass(file);
    for (int index = 0; index < std::ssize(channels); ++index) {
        if (!hasPixelsInFile(channels[index].info.flags))
            continue;

        Target target(channels[index], index);
        if (pass.getBytesWith(target) > budget)
            pass.run(deliver);
        pass.add(std::move(target));
    }
    pass.run(deliver);
}
