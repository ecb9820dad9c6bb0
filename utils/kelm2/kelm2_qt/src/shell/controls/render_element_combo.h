// The combo box that chooses the channel which the view shows.
#pragma once

#include "kelm2/core/view/render_view_observer.h"
#include "utils/kelm2/kelm2_qt/src/common/gui_dispatcher.h"

#include <QComboBox>

namespace kelm {

class RenderView;

/// GUI thread only. An item's data is its channel.
class RenderElementCombo final : public QComboBox, private RenderViewObserver {
public:
    /// Borrows `renderView`, which outlives the widget.
    RenderElementCombo(RenderView& renderView, QWidget* parent);
    ~RenderElementCombo() override;

private:
    void onChannelsChanged() override;
    void onShownChannelChanged(int oldChannel, int newChannel) override;

    void updateRenderElements();
    void selectShownChannel();
    void showChannelAt(int index);

    RenderView& renderView;
    bool updating = false; ///< The selection follows the model, and must not be sent back to it.
    GuiDispatcher dispatcher;
};

} // namespace kelm
