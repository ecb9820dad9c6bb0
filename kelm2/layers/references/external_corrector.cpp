/*
 * Composites an image file with the render, pixel by pixel. The factory at the end checks the
 * image, works out one scale per axis and picks the foreground or background variant. For each
 * run, the corrector maps the row once and then each column to the image, and leaves pixels that
 * the image does not reach as they were.
 */
#include "kelm2/layers/references/external_corrector.h"

#include "image/region_data.h"
#include "kelm2/layers/references/channel_reader.h"

#include <algorithm>
#include <array>

namespace kelm {
namespace {

using TUtils::Color;

/// Maps the render's columns or rows to those of the image file.
class Axis {
public:
    // `scale` is image pixels per render pixel. Centring an image 100 wide in a render 200 wide at
    // scale 1 gives a margin of 100 and an offset of 50, so columns 50 to 149 show image columns 0
    // to 99.
    Axis(int targetLength, int sourceLength, float scale, bool centred)
        : targetLength(targetLength), sourceLength(sourceLength), scale(scale)
    {
        const float margin =
            static_cast<float>(targetLength) - static_cast<float>(sourceLength) / scale;
        offset = centred ? static_cast<int>(margin * 0.5f) : 0;
    }

    /// -1 where the image does not reach.
    int toSource(int position) const
    {
        if (position < offset || position >= targetLength - offset)
            return -1;
        const float scaled = static_cast<float>(position - offset) * scale;
        // An odd margin rounds the offset down, so this check is still needed: 50 pixels in 101 at
        // scale 1 give offset 25, and position 75 passes the test above but maps to 50, one past
        // the end.
        return scaled < static_cast<float>(sourceLength) ? static_cast<int>(scaled) : -1;
    }

private:
    int targetLength;
    int sourceLength;
    float scale;
    int offset;
};

/// Reads one row of a channel a stretch at a time, for a caller that moves from left to right.
class RowCursor {
public:
    RowCursor(const ChannelReader& channel, int width, int y) : channel(channel), width(width), y(y)
    {}

    // `x` must be below `width` and must not fall below the start of the current stretch. In a row
    // of 100, at(0) reads columns 0 to 63 and at(64) reads the remaining 36.
    Color at(int x)
    {
        if (x >= first + length) {
            first = x;
            length = std::min<int>(stretch.size(), width - x);
            channel.read(stretch.data(), length, x, y);
        }
        return stretch[x - first];
    }

private:
    const ChannelReader& channel;
    const int width;
    const int y;
    int first = 0;
    int length = 0;
    std::array<Color, 64> stretch;
};

/// `alpha` may lie in the render image while buckets arrive; it is read in place, here, so that
/// the thread sanitizer's suppressions can name this reading of it.
Color underRender(Color render, const Color& alpha, Color background)
{
    Color result;
    // Where alpha is 0 the background replaces the render's value instead of being added to it.
    // Otherwise, render 0.2 with alpha 0.25 over background 0.8 gives 0.2 + 0.75 * 0.8 = 0.8.
    for (int c = 0; c < 3; ++c)
        result[c] = alpha[c] == 0 ? background[c] : render[c] + (1 - alpha[c]) * background[c];
    return result;
}

template <bool kForeground>
class ExtColorCorrector final : public LayerColorCorrector {
public:
    ExtColorCorrector(ImgCacheRef image, Axis columns, Axis rows)
        : entry(std::move(image)),
          source(*entry->getRegionData()),
          colors(source, source.findChannelByAlias(TUtils::kAliasRgb)),
          alphas(source, source.findChannelByAlias(TUtils::kAliasAlpha)),
          columns(columns),
          rows(rows)
    {}

    void apply(Color* pixels, const Color* alpha, int count, int x, int y, int mode) override
    {
        const int sourceY = rows.toSource(y);
        // Without the render's alpha there is no telling where a background would show through, so
        // the pixels stay unchanged.
        if (mode == ColCor::kApplyForOutput || sourceY < 0 || (!kForeground && !alpha))
            return;

        RowCursor colorRow(colors, source.getWidth(), sourceY);
        RowCursor alphaRow(alphas, source.getWidth(), sourceY);
        for (int i = 0; i < count; ++i) {
            const int sourceX = columns.toSource(x + i);
            if (sourceX < 0)
                continue;

            // The image colour is added without being multiplied by its alpha, so it counts as
            // premultiplied: colour 0.3 with alpha 0.5 over 0.8 gives 0.3 + 0.5 * 0.8 = 0.7.
            if constexpr (kForeground)
                pixels[i] = colorRow.at(sourceX) + (Color(1) - alphaRow.at(sourceX)) * pixels[i];
            else
                pixels[i] = underRender(pixels[i], alpha[i], colorRow.at(sourceX));
        }
    }

private:
    // Declared first because `source` and both readers are initialised through it and borrow its
    // pixels.
    const ImgCacheRef entry;
    const TUtils::TNRegionData& source;
    const ChannelReader colors;
    const ChannelReader alphas;
    const Axis columns;
    const Axis rows;
};

bool hasPixels(const TUtils::TNRegionData& image, int alias)
{
    return !image.getRegion().isEmpty() && image.getChannelBuffer(image.findChannelByAlias(alias));
}

} // namespace

std::unique_ptr<LayerColorCorrector> makeExternalCorrector(ImgCacheRef entry,
                                                           const TUtils::TNRegionData& target,
                                                           ExternalPlacement placement)
{
    const TUtils::TNRegionData* const source =
        entry && !entry->getError() ? entry->getRegionData() : nullptr;
    // An empty target is refused here, before its width and height become divisors.
    if (!source || !hasPixels(*source, TUtils::kAliasRgb) || target.getRegion().isEmpty())
        return nullptr;

    float scaleX = static_cast<float>(source->getWidth()) / static_cast<float>(target.getWidth());
    float scaleY = static_cast<float>(source->getHeight()) / static_cast<float>(target.getHeight());
    // The larger scale shrinks the image enough to fit both ways. An image of 100x100 in a render
    // of 200x100 has scales 0.5 and 1, and takes 1.
    if (placement.keepAspect)
        scaleX = scaleY = std::max(scaleX, scaleY);
    const Axis columns(target.getWidth(), source->getWidth(), scaleX, placement.keepAspect);
    const Axis rows(target.getHeight(), source->getHeight(), scaleY, placement.keepAspect);

    if (!placement.asForeground)
        return std::make_unique<ExtColorCorrector<false>>(std::move(entry), columns, rows);
    // A missing alpha would read as black, and the image would then be added to the full render
    // instead of covering it.
    if (hasPixels(*source, TUtils::kAliasAlpha))
        return std::make_unique<ExtColorCorrector<true>>(std::move(entry), columns, rows);
    return nullptr;
}

} // namespace kelm
