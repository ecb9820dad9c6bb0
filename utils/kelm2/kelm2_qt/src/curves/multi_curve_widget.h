// The curve editor: the channel list and the pixel picker beside the canvas.
#pragma once

#include "kelm2/properties/curves/multi_curve_bezier.h"

#include <QWidget>

class LocalizationManager;

namespace kelm {

class CompactList;
class CurvePixelPicker;
class TovanQtCurveWidget;
struct UIContext;

/// Its own state (view, edited channels, undo history, picker size) travels inside the curve set:
/// it is handed out when the editor hides, and read again when one is shown. GUI thread only.
class TovanMultiCurveWidget final : public QWidget {
    Q_OBJECT

public:
    /// Borrows all three. The editor fits into `owner`, and picks from the render view in its
    /// window.
    TovanMultiCurveWidget(QWidget& owner, const UIContext& ui,
                          const LocalizationManager& localization);

    void setCurveData(const MultiCurveBezier& curves);
    void setHistograms(const MultiCurveBezier& curves);

    CurvePixelPicker& getPicker() const { return *picker; }

Q_SIGNALS:
    void curveDataChanged(const kelm::MultiCurveBezier& data);
    void channelsChanged(int channelsMask);
    void uiStateChanged(const TUtils::SharedArray<std::uint8_t>& buffer);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onSelectedChannelChanged();
    void onActiveChannelsChanged(int channelsMask);
    void fitToOwner();
    void emitUiState();
    void restoreUiState();

    QWidget& owner;
    TovanQtCurveWidget* const canvas;
    CompactList* const channelList;
    CurvePixelPicker* const picker;
};

} // namespace kelm
