#include "utils/kelm2/kelm2_qt/src/shell/controls/render_element_combo.h"

#include "kelm2/core/view/render_view.h"
#include "utils/kelm2/kelm2_qt/src/common/qt_text.h"
#include "utils/kelm2/kelm2_qt/src/common/scoped_bool_restore.h"

#include <algorithm>

namespace kelm {

namespace {

constexpr int kWidthInCharacters = 23;
constexpr int kMaxVisibleItems = 25;

/// `QComboBox::AdjustToMinimumContentsLength`, which a build without Qt's deprecated names cannot
/// name: as wide as the minimum contents length, with room for an icon only when an item has one.
constexpr auto kAdjustToMinimumContentsLength =
    static_cast<QComboBox::SizeAdjustPolicy>(QComboBox::AdjustToContentsOnFirstShow + 1);

} // namespace

RenderElementCombo::RenderElementCombo(RenderView& renderView, QWidget* parent)
    : QComboBox(parent), renderView(renderView)
{
    setMinimumContentsLength(kWidthInCharacters);
    setSizeAdjustPolicy(kAdjustToMinimumContentsLength);
    setMaxVisibleItems(kMaxVisibleItems);
    connect(this, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &RenderElementCombo::showChannelAt);

    // The image may be older than the window.
    attach(renderView);
    updateRenderElements();
}

RenderElementCombo::~RenderElementCombo()
{
    detach();
}

void RenderElementCombo::onChannelsChanged()
{
    dispatcher.run([this] { updateRenderElements(); });
}

void RenderElementCombo::onShownChannelChanged(int /*oldChannel*/, int /*newChannel*/)
{
    dispatcher.run([this] { selectShownChannel(); });
}

void RenderElementCombo::updateRenderElements()
{
    Table<ChannelListItem> channels;
    const int shownIndex = renderView.getChannelList(channels);

    const ScopedBoolRestore following(updating);
    clear();
    for (const auto& [name, channel] : channels) {
        addItem(toQString(name), channel);
        setItemData(count() - 1, toQString(name), Qt::ToolTipRole);
    }
    setCurrentIndex(shownIndex);
}

/// Asks the model, which may have gone on to another channel since a queued hook.
void RenderElementCombo::selectShownChannel()
{
    const ScopedBoolRestore following(updating);
    setCurrentIndex(std::max(findData(renderView.getShownChannel()), 0));
}

void RenderElementCombo::showChannelAt(int index)
{
    if (!updating)
        renderView.setShownChannel(itemData(index).toInt());
}

} // namespace kelm
