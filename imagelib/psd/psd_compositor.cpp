/*
 * Draws a named group or layer onto a transparent canvas of the image's size. The flat list of
 * records becomes a tree whose nodes point into `psd.layers`, and the tree is composed from the
 * bottom up. A pass-through group draws its members straight onto the destination and hands its
 * opacity and mask down through linked `Coverage` objects, while any other group is first gathered
 * in a picture of its own. Composing changes the records, because clipped layers are hidden once
 * they are applied, so a `PSDFile` serves for one composition.
 */
#include "imagelib/psd/psd_compositor.h"

#include "imagelib/decoding/packed_pixels.h"
#include "imagelib/psd/psd_blend_modes.h"
#include "imagelib/psd/psd_colors.h"

#include <algorithm>

using TUtils::ImgErrorCode;
using TUtils::RegionRect;

namespace {

/// Bounds the recursion.
constexpr std::size_t kDeepestNesting = 256;

/// The same pattern for every dissolving layer, on every load and every platform.
class DissolveRandom {
public:
    /// From 0 to 1.
    float next()
    {
        // The state advances with each draw, so the pattern depends on the order in which pixels
        // are visited and on which of them draw.
        state = state * 214013 + 2531011;
        return static_cast<float>((state >> 16 & 0x7FFF) % 1001) * 0.001f;
    }

    /// Draws only for partial coverage.
    bool covers(float coverage) { return coverage == 1 || (coverage != 0 && coverage > next()); }

private:
    std::uint32_t state = 737893334;
};

// `record` points into the vector given to `buildTree`, which must not grow or shrink while the
// tree is in use.
struct LayerNode {
    PSDLayerRecord* record;
    std::vector<LayerNode> children; ///< From the bottom up.
};

/// The top-level records, from the bottom up.
std::vector<LayerNode> buildTree(std::vector<PSDLayerRecord>& layers)
{
    std::vector<LayerNode> roots;
    // The lists of the groups that are open, innermost last. Only the innermost one is inserted
    // into, so the nodes that hold the other lists do not move and these pointers stay valid.
    std::vector<std::vector<LayerNode>*> open{&roots};
    // Walking from the top down meets a group before its members and its end marker after them.
    // The order end, A, G, B in the file becomes the roots G and B, with A inside G.
    for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
        if (layer->section == PSDSection::GroupEnd) {
            // The root list stays open, so an end marker without a group is ignored.
            if (open.size() > 1)
                open.pop_back();
            continue;
        }

        std::vector<LayerNode>& siblings = *open.back();
        // Inserting at the front turns the walk from the top back into an order from the bottom
        // up.
        siblings.insert(siblings.begin(), {&*layer, {}});
        if (layer->section == PSDSection::Group)
            open.push_back(&siblings.front().children);
        if (open.size() > kDeepestNesting)
            throw ImgErrorCode::BadFormat;
    }
    return roots;
}

RegionRect unionRect(const RegionRect& a, const RegionRect& b)
{
    // An empty rectangle is left out rather than joined, so that its position cannot stretch the
    // bounds.
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() ? b : a;

    const RegionRect both(std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
                          std::max(a.y1, b.y1));
    if (!both.isValid())
        throw ImgErrorCode::BadFormat;
    return both;
}

// Hidden members count too, and nothing is cut to the image. The recursion is no deeper than
// `buildTree` allows.
RegionRect computePSDGroupBounds(const LayerNode& node)
{
    if (node.record->section != PSDSection::Group)
        return node.record->rect;

    RegionRect bounds;
    for (const LayerNode& child : node.children)
        bounds = unionRect(bounds, computePSDGroupBounds(child));
    return bounds;
}

// Goes row by row from the top left. The dissolve functions rely on this order for a repeatable
// pattern.
void forEachPixel(const RegionRect& rect, auto visit)
{
    if (rect.isEmpty())
        return;

    for (int y = rect.y0; y < rect.y1; ++y) {
        for (int x = rect.x0; x < rect.x1; ++x)
            visit(x, y);
    }
}

PSDPixel toBytes(const ImgPixel& pixel)
{
    const auto [red, green, blue, alpha] = pixel.rgba;
    return {truncateToByte(red), truncateToByte(green), truncateToByte(blue),
            truncateToByte(alpha)};
}

/// What a layer or group lets through, linked to the pass-through groups around it.
struct Coverage {
    // `passThrough` is kept as a bare pointer to a `Coverage` in a calling function, which has to
    // outlive this one.
    Coverage(const PSDFile& psd, const PSDLayerRecord& record, const Coverage* passThrough)
        : opacity(record.opacity * kByteScale), mask(psd, record), outer(passThrough)
    {}

    float opacityWithPassThrough() const
    {
        // A layer at 0.5 inside a pass-through group at 0.5 is blended at 0.25.
        float product = opacity;
        for (const Coverage* group = outer; group; group = group->outer)
            product *= group->opacity;
        return product;
    }

    float maskWithPassThrough(int x, int y) const
    {
        float product = mask.at(x, y);
        for (const Coverage* group = outer; group; group = group->outer)
            product *= group->mask.at(x, y);
        return product;
    }

    /// For a layer whose own opacity and mask have gone into its alpha.
    void dropOwn()
    {
        opacity = 1;
        mask = {};
    }

    float opacity;
    PSDMaskValues mask;
    const Coverage* outer;
};

void dissolveLayer(PSDPicture& layer, Coverage& coverage)
{
    DissolveRandom random;
    // Covers the whole layer, even what lies outside the image, so the pattern is tied to the
    // layer's corner.
    forEachPixel(layer.rect, [&](int x, int y) {
        std::uint8_t& alpha = layer.at(x, y)[3];
        alpha =
            random.covers(alpha * kByteScale * coverage.opacity * coverage.mask.at(x, y)) ? 255 : 0;
    });
    coverage.dropOwn();
}

/// The pattern runs over all of `bounds`, of which `group` holds the part inside the image.
void dissolveGroup(PSDPicture& group, const RegionRect& bounds, Coverage& coverage)
{
    DissolveRandom random;
    forEachPixel(bounds, [&](int x, int y) {
        // The draw must come before the test of the position, because pixels outside the image use
        // up random numbers as well. Pixels that are kept retain their alpha, unlike those of
        // `dissolveLayer`, which become opaque.
        if (!random.covers(coverage.mask.at(x, y) * coverage.opacity) && group.rect.contains(x, y))
            group.at(x, y)[3] = 0;
    });
    coverage.dropOwn();
}

void blendInto(PSDPicture& destination, const PSDPicture& layer, std::uint32_t key,
               const Coverage& coverage)
{
    const PSDBlendFunction blend = findPSDBlendFunction(key);
    const float opacity = coverage.opacityWithPassThrough();
    forEachPixel(layer.rect.intersection(destination.rect), [&](int x, int y) {
        ImgPixel source = toFloats(layer.at(x, y));
        source.rgba[3] = source.rgba[3] * opacity * coverage.maskWithPassThrough(x, y);

        PSDPixel& pixel = destination.at(x, y);
        pixel = toBytes(blend(toFloats(pixel), source));
    });
}

/// Changes the colour of `base` and keeps its alpha.
void applyClippedLayer(const PSDFile& psd, const PSDLayerRecord& record, PSDPicture& base,
                       const PSDMaskValues& baseMask)
{
    const PSDPicture layer = loadPSDLayerPixels(psd, record);
    const Coverage coverage(psd, record, nullptr);
    const PSDBlendFunction blend = findPSDBlendFunction(record.blendKey);

    forEachPixel(layer.rect.intersection(base.rect), [&](int x, int y) {
        PSDPixel& pixel = base.at(x, y);
        ImgPixel backdrop = toFloats(pixel);
        // The base's mask is applied only to this copy of the backdrop. The base itself gets its
        // mask later, when it is blended or dissolved.
        backdrop.rgba[3] *= baseMask.at(x, y);
        ImgPixel source = toFloats(layer.at(x, y));
        source.rgba[3] = source.rgba[3] * coverage.mask.at(x, y) * coverage.opacity;

        // Three components are copied, so the clipped layer cannot widen the base's shape.
        std::copy_n(toBytes(blend(backdrop, source)).begin(), 3, pixel.begin());
    });
}

/// Hides each layer that it applies, so that none is composed again.
void applyPSDClippedLayers(PSDFile& psd, const PSDLayerRecord& baseRecord, PSDPicture& base,
                           const PSDMaskValues& baseMask)
{
    // `baseRecord` must be an element of `psd.layers`, since its index comes from its address.
    const auto firstAbove = static_cast<std::size_t>(&baseRecord - psd.layers.data()) + 1;
    for (PSDLayerRecord& record : std::span(psd.layers).subspan(firstAbove)) {
        // The first record that is not clipped ends the run. A hidden clipped one is skipped
        // without ending it.
        if (!record.clipping)
            return;
        if (record.visible)
            applyClippedLayer(psd, record, base, baseMask);
        record.visible = false;
    }
}

void compositePSDLayer(PSDFile& psd, const PSDLayerRecord& record, PSDPicture& destination,
                       const Coverage* passThrough)
{
    if (!record.visible)
        return;

    PSDPicture layer = loadPSDLayerPixels(psd, record);
    Coverage coverage(psd, record, passThrough);
    // Clipped layers come before dissolving, which would replace the alpha they blend against and
    // drop the mask that they are given.
    applyPSDClippedLayers(psd, record, layer, coverage.mask);
    if (record.blendKey == kPSDDissolveKey)
        dissolveLayer(layer, coverage);
    blendInto(destination, layer, record.blendKey, coverage);
}

void compositePSDGroup(PSDFile& psd, const LayerNode& group, PSDPicture& destination,
                       const Coverage* passThrough)
{
    const PSDLayerRecord& record = *group.record;
    if (group.children.empty() || !record.visible || record.opacity == 0)
        return;

    const auto compositeChildren = [&](PSDPicture& target, const Coverage* around) {
        for (const LayerNode& child : group.children) {
            if (child.record->section == PSDSection::Group)
                compositePSDGroup(psd, child, target, around);
            else
                compositePSDLayer(psd, *child.record, target, around);
        }
    };

    Coverage coverage(psd, record, passThrough);
    // The members blend with what is already in `destination`, and each of them multiplies in this
    // group's opacity and mask through `coverage`.
    if (record.blendKey == kPSDPassThroughKey)
        return compositeChildren(destination, &coverage);

    const RegionRect bounds = computePSDGroupBounds(group);
    PSDPicture picture(bounds.intersection(destination.rect));
    // The members get no outer coverage here. It is applied once, when the finished picture is
    // blended below.
    compositeChildren(picture, nullptr);
    if (record.blendKey == kPSDDissolveKey) {
        // Dissolving visits all of `bounds`, which can reach far beyond the image, so the area is
        // checked before the loop.
        checkPSDArea(psd, bounds);
        dissolveGroup(picture, bounds, coverage);
    }
    blendInto(destination, picture, record.blendKey, coverage);
}

/// There is nothing below for a blend mode to act on.
void showOnItsOwn(PSDLayerRecord& record)
{
    // A pass-through group becomes a normal one here and is gathered in its own picture. Dissolve
    // stays, as it needs no backdrop.
    record.visible = true;
    if (record.blendKey != kPSDDissolveKey)
        record.blendKey = kPSDNormalKey;
}

} // namespace

PSDPicture composePSDGroup(PSDFile& psd, const PSDName& name)
{
    const std::vector<LayerNode> roots = buildTree(psd.layers);
    // Searches the top level only. Of several groups with the same name, the lowest is taken.
    const auto group = std::ranges::find_if(roots, [&](const LayerNode& node) {
        return node.record->section == PSDSection::Group && node.record->name == name;
    });
    if (group == roots.end())
        throw ImgErrorCode::ReadFailed;

    PSDPicture canvas(psd.header.rect());
    showOnItsOwn(*group->record);
    compositePSDGroup(psd, *group, canvas, nullptr);
    return canvas;
}

PSDPicture composePSDSingleLayer(PSDFile& psd, const PSDName& name)
{
    const auto layer = std::ranges::find(psd.layers, name, &PSDLayerRecord::name);
    if (layer == psd.layers.end())
        throw ImgErrorCode::ReadFailed;
    if (layer->rect.intersection(psd.header.rect()) != layer->rect)
        return loadPSDMergedPixels(psd);

    PSDPicture canvas(psd.header.rect());
    showOnItsOwn(*layer);
    // A group or end marker can carry the name too, and then nothing is drawn.
    if (layer->section == PSDSection::Layer)
        compositePSDLayer(psd, *layer, canvas, nullptr);
    return canvas;
}
