/*
 * Puts one channel of a render image in place of the pixels, scaled by the layer's tint. The
 * hidden name, alias and type say which channel is meant, while the element index only says where
 * it lies in the shown image. rebind goes from that identity to the index, and followChoice goes
 * the other way when the index property changes. Both write properties under a guard that
 * onPropertyChanged checks. makeCorrector looks the channel up again, since it may be given
 * another image.
 */
#include "kelm2/layers/references/render_element_layer.h"

#include "image/region_data.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/view/shown_image.h"
#include "kelm2/layers/color/linear_transform.h"
#include "kelm2/layers/layer_manager.h"
#include "kelm2/layers/references/channel_reader.h"
#include "kelm2/properties/reentry_guard.h"

#include <algorithm>
#include <cmath>

namespace kelm {
namespace {

using TUtils::Color;

constexpr float kNearlyOpaque = 0.99f;

class RERefContext final : public LayerColorCorrector {
public:
    // Factors of (1, 1, 1) give a deviation of 0, and apply then skips the scaling; (1, 0.5, 1)
    // gives 0.5 and scales.
    RERefContext(ChannelReader channel, Color factors)
        : channel(channel),
          factors{factors.r, factors.g, factors.b},
          scales(std::abs(factors.r - 1) + std::abs(factors.g - 1) + std::abs(factors.b - 1) >=
                 1e-6f)
    {}

    void apply(Color* pixels, const Color*, int count, int x, int y, int) override
    {
        channel.read(pixels, count, x, y);
        if (scales && count > 0)
            scaleColors(components(pixels), count, factors);
    }

private:
    const ChannelReader channel;
    const std::array<float, 3> factors;
    const bool scales;
};

bool hasRenderElementLayer(const LayerManager& manager)
{
    const auto guard = manager.lockTree();
    return manager.findLayerByClass(layer_class::kRenderElement) != nullptr;
}

} // namespace

LayerRef_RenderElement::LayerRef_RenderElement(LayerManager& manager, const CharString& name)
    : LayerWithBlendBase(manager, name)
{
    element = addInt({"re_index", "Element", PROPERTY_INT_COMBO}, 0);
    channelName = addString({"re_internal_name", "REName", PROPERTY_NOT_IN_PANEL}, SK_TEXT);
    channelAlias =
        addInt({"re_internal_alias", "REAlias", PROPERTY_NOT_IN_PANEL}, TUtils::kAliasRgb);
    channelType = addInt({"re_internal_type", "REType", PROPERTY_NOT_IN_PANEL},
                         static_cast<int>(TUtils::DataType::Color));
    tint.addTo(*this, "颜色");

    // The first element of a composite replaces the image, and the others add to it.
    if (hasRenderElementLayer(manager))
        setBlendMode(BlendMode::Add);

    RenderImageManagerObserver::attach(manager.getHookRelay());
    RenderViewObserver::attach(manager.getHookRelay());
    // With no name stored yet, the default alias and type lead a new layer to the RGB channel,
    // whose identity it then takes over.
    rebind();
}

LayerRef_RenderElement::~LayerRef_RenderElement()
{
    RenderViewObserver::detach();
    RenderImageManagerObserver::detach();
}

std::unique_ptr<LayerColorCorrector>
LayerRef_RenderElement::makeCorrector(const TUtils::TNRegionData& image)
{
    const int index = findChannelIn(image);
    // Rather the image below than nothing but black; but a missing light adds nothing to a mix of
    // lights, which would otherwise count the render's lights once more.
    const bool replacesImage = getBlendMode() == BlendMode::Normal && getOpacity() >= kNearlyOpaque;
    const bool isLight = channelAlias->getValue() == TUtils::kAliasLight;
    // Null leaves the image below visible. At an opacity of 0.5, or with another blend mode, a
    // missing channel still gets a corrector.
    if (!image.getChannel(index) && replacesImage && !isLight)
        return nullptr;
    return std::make_unique<RERefContext>(ChannelReader(image, index), tint.getProduct());
}

void LayerRef_RenderElement::onPropertyChanged(Property* property)
{
    // The writes in rebind and followChoice come back through here and must not start another
    // round.
    if (ReentryGuard::isSet(this))
        return;

    // Null stands for all properties at once, so the stored identity decides. After a change of
    // the element alone, the index decides.
    if (!property)
        rebind();
    else if (property == element)
        followChoice();
}

void LayerRef_RenderElement::onSetupDone(bool /*sizeChanged*/, bool channelsChanged)
{
    if (channelsChanged)
        rebind();
}

void LayerRef_RenderElement::onShownImageChanged()
{
    // Binding announces a change, for which the host would run its post effects again.
    const ShownImage image(getMembers().renderView);
    if (image.get() != boundImage || findStoredChannel(image.get()) != element->getValue())
        return rebind();

    // A new image may lie where the old one did.
    fillElementList(image.get());
    updateCaption();
}

void LayerRef_RenderElement::rebind()
{
    // Declared before the hold and so destroyed after it: whatever the hold does at its end still
    // finds the guard set.
    const ReentryGuard guard(this);
    const PropertyNotifyHold hold(*this);
    const ShownImage image(getMembers().renderView);

    boundImage = image.get();
    element->setValue(findStoredChannel(image.get()));

    // A channel that only shares the alias stands in for the chosen one, and does not replace it.
    if (channelName->getValue().empty())
        storeIdentity(image.get());
    // The order matters: the list has a missing entry only if the value is already kMissing, and
    // the caption takes its text from the list.
    fillElementList(image.get());
    updateCaption();
}

void LayerRef_RenderElement::followChoice()
{
    const ReentryGuard guard(this);
    const PropertyNotifyHold hold(*this);
    const ShownImage image(getMembers().renderView);

    storeIdentity(image.get());
    fillElementList(image.get());
    updateCaption();
}

int LayerRef_RenderElement::findChannelIn(const TUtils::TNRegionData& image) const
{
    const int index = element->getValue();
    const TUtils::Channel* const chosen = image.getChannel(index);
    const CharString name = channelName->getValue();
    // An index from the shown image may hit another channel here. If index 4 was chosen under one
    // name and channel 4 of this image has a different name, the search by identity takes over.
    if (chosen && (name.empty() || chosen->name == name))
        return index;
    return findStoredChannel(&image);
}

int LayerRef_RenderElement::findStoredChannel(const TUtils::TNRegionData* image) const
{
    if (!image)
        return kMissing;

    // Every light shares the alias, so a light stands in for no other.
    const int alias = channelAlias->getValue();
    const int byAlias = alias == TUtils::kAliasLight ? kMissing : image->findChannelByAlias(alias);
    // The name goes first, and the alias is tried only if that fails. Either way alias and type
    // must match too, so a channel of the same name but another type is passed over.
    for (const int index : {image->findChannelByName(channelName->getValue()), byAlias}) {
        const TUtils::Channel* const channel = image->getChannel(index);
        if (channel && channel->alias == alias &&
            static_cast<int>(channel->type) == channelType->getValue())
            return index;
    }
    return kMissing;
}

void LayerRef_RenderElement::storeIdentity(const TUtils::TNRegionData* image)
{
    // An index without a channel, such as kMissing, leaves the old identity alone, so that a later
    // image can still bring the channel back.
    if (const TUtils::Channel* channel = image ? image->getChannel(element->getValue()) : nullptr) {
        channelName->setValue(channel->name);
        channelAlias->setValue(channel->alias);
        channelType->setValue(static_cast<int>(channel->type));
    }
}

void LayerRef_RenderElement::fillElementList(const TUtils::TNRegionData* image)
{
    std::vector<PropertyEnumDesc> items;
    if (image) {
        image->enumVisibleChannels([&items](const TUtils::Channel& channel, int index) {
            items.push_back({index, channel.name});
        });
    }

    if (element->getValue() == kMissing)
        items.push_back(
            {kMissing, CharString(translate("Missing element")) + " " + channelName->getValue()});
    // Only reached when the image is absent or has no visible channels, and the value is not
    // kMissing.
    if (items.empty())
        items.push_back({PropertyEnumItem::kHeading, "No elements available"});
    element->setEnumItems(items);
}

void LayerRef_RenderElement::updateCaption()
{
    const int index = element->getValue();
    const std::vector<PropertyEnumItem> items = element->getEnumItems();
    const auto item = std::ranges::find(items, index, &PropertyEnumItem::value);
    // kMissing can be in the list as well, but its label there is not the caption wanted for the
    // layer.
    if (item != items.end() && index != kMissing)
        return setName(item->label);

    const CharString missing = channelName->getValue();
    setName(CharString(translate("Missing render element")) + (missing.empty() ? "" : " ") +
            missing);
}

} // namespace kelm
