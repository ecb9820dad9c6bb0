/*
 * Reads what the history pane shows of a raw image file, without its full pixels. The parser hands
 * each wanted tag to a callback, which fills the caller's record and cuts the preview to the shape
 * of the image. Colour correction waits until parsing has ended, and then changes the picture that
 * the record already shares. A file that fails part way still leaves what was read before the
 * failure, corrected likewise.
 */
#include "imagefiles/loading/load_thumbnail.h"

#include "foundation/streams/file_stream.h"
#include "image/chunked_buffer.h"
#include "image/col_cor.h"
#include "image/color_spaces.h"
#include "imagefiles/loading/history_item_data.h"
#include "imagefiles/raw/ri_file.h"
#include "imagefiles/ri_file_callback.h"

#include <cmath>
#include <vector>

namespace kelm {

namespace {

using TUtils::Color;
using TUtils::RGB24;

/// Where a file records none.
constexpr int kPreviewColorSpace = TUtils::kColorSpaceLinearSrgb;

/// The columns or the rows of a preview that are kept.
struct Extent {
    int first;
    int count;
};

/// The middle `wanted` pixels of `length`; all of them unless that drops a whole pixel.
Extent keepMiddle(int length, float wanted)
{
    // Written as a negation so that NaN also keeps everything. Of 100 pixels, 99.5 wanted keeps
    // all 100, while 98.6 keeps 98 from pixel 1 on.
    if (!(wanted >= 1.0f && std::ceil(wanted) < static_cast<float>(length)))
        return {0, length};

    const auto count = static_cast<int>(wanted);
    return {(length - count) / 2, count};
}

Color toColor(RGB24 pixel)
{
    // Dividing by 256 here and multiplying by 256 in `toByte` is exact, so a colour that the
    // correction leaves alone returns as the same byte.
    return {pixel.r / 256.0f, pixel.g / 256.0f, pixel.b / 256.0f};
}

/// Clamped; NaN gives 0.
std::uint8_t toByte(float value)
{
    const float scaled = value * 256.0f;
    return static_cast<std::uint8_t>(scaled > 0.0f ? std::min(scaled, 255.0f) : 0.0f);
}

RGB24 toPixel(const Color& color)
{
    return {toByte(color.r), toByte(color.g), toByte(color.b)};
}

/// `picture` is the part of a preview that starts at column `x0` and row `y0`.
void correctPicture(RGB24Image& picture, ColCor* corrector, int colorSpace, int x0, int y0)
{
    constexpr int kMode = ColCor::kApplyForDisplay;
    const TUtils::ColCorSeries series({&corrector, 1}, kMode, false, colorSpace);

    const int width = picture.getWidth();
    std::vector<Color> colors(width);
    for (int y = 0; y < picture.getHeight(); ++y) {
        RGB24* const row = picture.getRow(y);
        std::transform(row, row + width, colors.begin(), toColor);
        // The position is that in the uncut preview, so a correction that depends on it lands
        // where it would without the cut.
        corrector->apply(colors.data(), nullptr, width, x0, y0 + y, kMode);
        std::transform(colors.begin(), colors.end(), row, toPixel);
    }
}

class RIFileCallback_LoadThumbnail final : public RIMetadataCallback {
public:
    RIFileCallback_LoadThumbnail(HistoryItemData& data, const PreviewCorrection& correction)
        : data(data), correction(correction)
    {}

    /// Once the whole file is read, since the colour space may come after the preview.
    void correctPreview() const
    {
        if (!preview || !correction)
            return;
        // The corrector is owned here for as long as it is in use; a null one leaves the preview
        // as stored.
        if (const std::shared_ptr<ColCor> corrector = correction(colorSpace))
            correctPicture(*preview, corrector.get(), colorSpace, previewX, previewY);
    }

    TagAction parseTag(const RITagHeader& tag) override
    {
        switch (tag.type) {
        case RITag::kResolution:
        case RITag::kPreview:
        case RITag::kSceneInfo:
        case RITag::kNote:
        case RITag::kTovanSettings:
        case RITag::kTovanRTSettings:
            return TagAction::kRead;
        default:
            return TagAction::kSkip;
        }
    }

    bool setResolution(int width, int height, float /*pixelAspect*/) override
    {
        data.imageWidth = width;
        data.imageHeight = height;
        return true;
    }

    bool setSceneInfo(const RISceneInfo& sceneInfo) override
    {
        data.renderTimeMs = sceneInfo.renderTime;
        data.scenePath = sceneInfo.name.ptr();
        colorSpace = sceneInfo.getColorSpace().value_or(kPreviewColorSpace);
        return true;
    }

    bool setNote(const char* text) override
    {
        if (text)
            data.note = text;
        return true;
    }

    // Only the presence of the settings matters, so the stream is left unread.
    bool setTovanSettings(PStream& /*stream*/) override
    {
        data.hasRendererSettings = true;
        return true;
    }

    bool setPreview(const TUtils::ChunkedBuffer& pixels, int count, int width, int height) override
    {
        // A preview whose size contradicts its pixel count is dropped without refusing the file.
        // The product is taken in 64 bits, so that huge sizes cannot overflow into a match.
        if (width <= 0 || height <= 0 || std::int64_t{width} * height != count)
            return true;

        const auto [columns, rows] = cutToImageShape(width, height);
        auto picture = std::make_shared<RGB24Image>();
        if (!picture->resize(columns.count, rows.count))
            return false;

        for (int y = 0; y < rows.count; ++y) {
            // The source index counts whole rows of the uncut preview: with 22 rows cut off a
            // width of 100, the first pixel read is 2200.
            const std::int64_t first = std::int64_t{rows.first + y} * width + columns.first;
            pixels.readRun(picture->getRow(y), first, columns.count);
        }
        // Kept here as well because `data` holds the same picture as const, and `correctPreview`
        // still has to write to it.
        preview = picture;
        previewX = columns.first;
        previewY = rows.first;
        data.thumbnail = std::move(picture);
        return true;
    }

private:
    /// The columns and the rows.
    std::pair<Extent, Extent> cutToImageShape(int width, int height) const
    {
        Extent columns{0, width};
        Extent rows{0, height};
        // Without a resolution read so far there is no shape to cut to, and a height of 0 must not
        // become a divisor.
        if (data.imageWidth == 0 || data.imageHeight == 0)
            return {columns, rows};

        const float imageAspect = float(data.imageWidth) / float(data.imageHeight);
        const float previewAspect = float(width) / float(height);
        // A 1920 x 1080 image with a 100 x 100 preview wants 56.25 rows, so 56 are kept from row
        // 22 on.
        if (imageAspect > previewAspect)
            rows = keepMiddle(height, float(width) / imageAspect);
        else if (imageAspect < previewAspect)
            columns = keepMiddle(width, float(height) * imageAspect);
        return {columns, rows};
    }

    HistoryItemData& data;
    // Borrowed, like `data`; both must outlive the callback.
    const PreviewCorrection& correction;
    int colorSpace = kPreviewColorSpace;

    /// The part of the preview that `data` holds, and where it starts.
    std::shared_ptr<RGB24Image> preview;
    int previewX = 0;
    int previewY = 0;
};

} // namespace

bool loadThumbnail(TUtils::TextRef path, HistoryItemData& data, const PreviewCorrection& correction,
                   TUtils::ErrorChain* failure)
{
    const auto fail = [&](TUtils::ErrorChain error) {
        if (failure)
            *failure = std::move(error);
    };
    // Clears what an earlier call may have left in `failure`.
    fail({});

    RIFile file;
    if (auto error = file.open(path)) {
        fail(std::move(error));
        return false;
    }

    // Dropped only after the file has opened, so a failed open leaves the record untouched.
    data.thumbnail.reset();
    RIFileCallback_LoadThumbnail callback(data, correction);
    const TUtils::ErrorChain error = file.ParseFile(callback);
    fail(error);
    file.Close().ignore();
    callback.correctPreview();

    data.fileSize = PFileStream::getFileSizeByName(path);
    data.renderTimeText = formatRenderTime(data.renderTimeMs);
    // A thumbnail from a file that broke off later stays in `data`, yet the answer is false.
    return data.thumbnail && error.code() == 0;
}

} // namespace kelm
