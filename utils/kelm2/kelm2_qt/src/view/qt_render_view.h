// Shows the display image and turns pointer input into pan and zoom.
#pragma once

#include "kelm2/core/api/popup_menu.h"
#include "kelm2/core/view/regions_gen_manager.h"
#include "kelm2/core/view/render_view_observer.h"
#include "kelm2/history/history_observer.h"
#include "kelm2/properties/property_observer.h"
#include "utils/kelm2/kelm2_qt/src/common/gui_dispatcher.h"
#include "utils/kelm2/kelm2_qt/src/view/display_buffers.h"
#include "utils/kelm2/kelm2_qt/src/view/qt_painter.h"
#include "utils/kelm2/kelm2_qt/src/view/view_gestures.h"

#include <QTimer>
#include <QWidget>

namespace kelm {

/// Every input event is offered to the host's plug-ins first. GUI thread only, except for the
/// observer hooks, which come on any thread.
class QtRenderView final : public QWidget,
                           private PropertyObserver,
                           private RenderViewObserver,
                           private HistoryObserver,
                           private RegionsGenManagerObserver,
                           private TUtils::PopupMenuOwnerWindow {
    Q_OBJECT

public:
    static constexpr const char* kObjectName = "tovan_kelm_renderview";

    /// Borrows `members`, which outlives the widget.
    explicit QtRenderView(CoreMembers& members, QWidget* parent = nullptr);

    /// Stops the core's update threads; the host starts them again for its next window.
    ~QtRenderView() override;

    /// While on, a square of that many image pixels follows the pointer, and the pixel under it is
    /// announced even when the pixel information is locked.
    void setPickedPixel(bool on, int width, int height);

    void updatePixelInfo();

    using QWidget::setCursor;

Q_SIGNALS:
    /// The core's update threads began to work, and all have finished. Sent on the GUI thread.
    void updateStarted();
    void updateEnded();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void onPropertyChanged(PropertyOwner* owner, Property* property) override;
    void onViewChanged() override { queueRepaint(); }
    void onRenderRegionEnabled(bool) override { queueRepaint(); }
    void onRenderRegionChanged(const NormRect& oldRegion, const NormRect& newRegion) override;
    void onDisplayImageReady(const DisplayImage& image, const ViewState& state) override;
    void onUpdateStarted() override;
    void onUpdateEnded() override;
    void onCompareModeChanged(CompareMode oldMode, CompareMode newMode) override;
    void onRegionStarted(const RegionRecord& bucket, const char*) override { queueRepaint(bucket); }
    void onRegionFinished(const RegionRecord& bucket) override { queueRepaint(bucket); }
    void onRegionsCleared() override { queueRepaint(); }
    void setCursor(TUtils::CursorKind kind) override;

    void queueRepaint();
    void queueRepaint(const RegionRecord& bucket);
    bool isPicking() const { return pointerInside && !pickerSize.isEmpty(); }

    /// Focus, enter and leave events; true when a plug-in has consumed it.
    bool offerCrossing(QEvent& event);
    void showContextMenu(QPoint position);
    void panByKey(Point direction, bool fast);

    CoreMembers& members;
    QtPainter painterSettings;
    DisplayBuffers buffers;
    RegionOverlay regionOverlay;
    ViewGestures gestures;

    QTimer pixelInfoTimer;
    Size pickerSize;
    bool pointerInside = false;
    GuiDispatcher gui;
};

} // namespace kelm
