// Makes and moves curve points by clicking into the image.
#pragma once

#include "image/color.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class LocalizationManager;
class QToolButton;

namespace kelm {

class CompactList;
class QRgbColorSwatch;
class QtRenderView;
class TovanQtCurveWidget;
struct UIContext;

/// The picker's button, size list and swatch. While it is on it watches the render view: a left
/// press takes the point at the canvas's marker, a vertical drag moves that, and Ctrl with the
/// wheel changes the size. From the first press on, the window's keys go to the canvas.
class CurvePixelPicker final : public QWidget {
    Q_OBJECT

public:
    /// Borrows the first three. Without a render view the button is disabled.
    CurvePixelPicker(TovanQtCurveWidget& canvas, const UIContext& ui,
                     const LocalizationManager& localization, QtRenderView* renderView);
    ~CurvePixelPicker() override;

    void setActive(bool on);

    /// `color` is what enters the curves, and `dcCorrected` how that would look on the display.
    void onPixelSelectedChanged(TUtils::Color color, TUtils::Color dcCorrected);

    int getSizeRow() const;
    void setSizeRow(int row);

Q_SIGNALS:
    /// The side of the square to sample, in pixels; 0 while the picker is off.
    void sampleSizeChanged(int size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// These answer whether the event is consumed.
    bool filterRenderViewEvent(QEvent& event);
    bool redirectKey(QObject& receiver, QEvent& event);

    void beginDrag(QPoint globalPosition);
    void endDrag();
    void announceSize();

    TovanQtCurveWidget& canvas;
    const QPointer<QtRenderView> renderView;
    const QCursor pickerCursor;
    QToolButton* const button;
    CompactList* const sizeList;
    QRgbColorSwatch* const swatch;

    bool active = false;
    bool takesKeys = false;
    bool redirecting = false; ///< While a key that the canvas passes on goes up to the window.
    std::optional<QPoint> dragOrigin; ///< On the screen.
};

} // namespace kelm
