// The graph in which the four curves are edited.
#pragma once

#include "image/color.h"
#include "utils/kelm2/kelm2_qt/src/curves/canvas/curve_backdrop.h"
#include "utils/kelm2/kelm2_qt/src/curves/canvas/curve_theme.h"
#include "utils/kelm2/kelm2_qt/src/curves/canvas/undo_client.h"

#include <QPointer>
#include <QWidget>

namespace kelm {

/// It edits a copy of the curves. GUI thread only.
class TovanQtCurveWidget final : public QWidget, public UndoClient, private CurveTheme {
    Q_OBJECT
    Q_PROPERTY(QColor backgroundColor MEMBER backgroundColor)
    Q_PROPERTY(int frameMargin MEMBER frameMargin)
    Q_PROPERTY(uint drawBehaviorFlags MEMBER drawBehaviorFlags)
    Q_PROPERTY(int selectDistanceFactor MEMBER selectDistanceFactor)
    Q_PROPERTY(int defaultThemePreset READ getDefaultThemePreset WRITE setDefaultThemePreset)
    Q_PROPERTY(QColor gridColor MEMBER gridColor)
    Q_PROPERTY(QColor axisTextColor MEMBER axisTextColor)
    Q_PROPERTY(QFont graphFont MEMBER graphFont)
    Q_PROPERTY(int xOriginAxisThickness MEMBER xOriginAxisThickness)
    Q_PROPERTY(int yOriginAxisThickness MEMBER yOriginAxisThickness)
    Q_PROPERTY(QColor xOriginAxisColor MEMBER xOriginAxisColor)
    Q_PROPERTY(QColor yOriginAxisColor MEMBER yOriginAxisColor)
    Q_PROPERTY(int curveWidth MEMBER curveWidth)
    Q_PROPERTY(QColor masterCurveColor MEMBER masterCurveColor)
    Q_PROPERTY(QColor redCurveColor MEMBER redCurveColor)
    Q_PROPERTY(QColor greenCurveColor MEMBER greenCurveColor)
    Q_PROPERTY(QColor blueCurveColor MEMBER blueCurveColor)
    Q_PROPERTY(int histogramAlpha MEMBER histogramAlpha)
    Q_PROPERTY(QColor selectedPointColor MEMBER selectedPointColor)
    Q_PROPERTY(float selectedPointSize MEMBER selectedPointSize)
    Q_PROPERTY(QColor pointColor MEMBER pointColor)
    Q_PROPERTY(float pointSize MEMBER pointSize)
    Q_PROPERTY(QColor selectedRegionColor MEMBER selectedRegionColor)
    Q_PROPERTY(int selectedRegionFrameThickness MEMBER selectedRegionFrameThickness)
    Q_PROPERTY(QColor controlPointColor MEMBER controlPointColor)
    Q_PROPERTY(float controlPointSize MEMBER controlPointSize)
    Q_PROPERTY(QColor tangentColor MEMBER tangentColor)
    Q_PROPERTY(int tangentWidth MEMBER tangentWidth)

public:
    /// Borrows both; `owner` gets a `CurveThemeUpdateEvent` when the theme preset changes.
    TovanQtCurveWidget(const LocalizationManager& localization, QWidget& owner);

    const CurveScene& getScene() const { return scene; }

    /// Copies the curves and edits those that are not default, or else the master. Both fit the
    /// view.
    void updateCurveData(const MultiCurveBezier& data, bool emitChange);

    /// An empty mask keeps the edited channels.
    void updateCurveChannel(int channelMask, bool emitChange);

    void setHistograms(const MultiCurveBezier& source);

    /// Ends every change of the curves: brings all that depends on them up to date.
    void curvesEdited(bool emitChange = true);

    void fitView();
    void setViewRange(const Box2d& range);

    /// The edited channels, the view and the undo history.
    void saveUiState(QDataStream& stream) const;
    void restoreUiState(QDataStream& stream);
    void setUiState(SharedArray<std::uint8_t> state) { scene.curves.setUiState(std::move(state)); }

    /// Selects the point, and moves it as one undo step.
    void movePoint(int channel, int index, Vector2d position);

    /// Puts the marker where the first edited curve maps `color`.
    void updateSelectedPixel(TUtils::Color color);

    /// The pixel picker's drag: it takes or adds the point at the marker, moves it `offset` pixels
    /// down, and leaves it smooth. False when there is no marker, and then no drag.
    bool beginMarkerDrag();
    void dragMarkerBy(int offset);
    void endMarkerDrag();

    /// Only the first preset that is set this way counts.
    static int getDefaultThemePreset();
    void setDefaultThemePreset(int preset);
    void applyThemePreset();

    int heightForWidth(int width) const override;

Q_SIGNALS:
    void curveDataChanged(const kelm::MultiCurveBezier& data);
    void curveChannelsChanged(int channelMask);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    /// What the buttons and modifier keys make a pointer movement do.
    struct Mode {
        bool panning = false;
        bool dragging = false;
        bool selectingRegion = false;
        bool rightDrag = false;
        Qt::KeyboardModifiers modifiers;

        bool operator==(const Mode&) const = default;
    };

    void saveUndoState(QDataStream& stream) const override;
    void restoreUndoState(QDataStream& stream) override;
    void saveView(QDataStream& stream) const;
    void restoreView(QDataStream& stream);
    void editModifiedChannels();
    /// Once points are replaced or removed: the pick, the hovered curve and the marker lay on the
    /// curves as they were.
    void forgetPick();
    void updatePickDistances();
    void selectThemePreset(int preset);

    // The pointer.
    void updateInteractionMode(Qt::KeyboardModifiers modifiers);
    void releaseAxisLock();
    bool applyAxisLock(QPointF& position, QPointF reference);
    void hover(QPoint position);
    void dragZoom(QPointF position);
    void dragPickedTo(QPointF target);
    void finishRegionSelection();
    void deselectAll();
    bool addPointAtMarker(std::optional<int> channel);
    TUtils::Bezier::EditFlags getEditFlags() const;

    // Commands.
    bool editShownCurves(const std::function<bool(BezierFunction&)>& edit);
    void setSelectedPointsType(PointType type);
    void resetSelectedTangents();
    void deleteSelectedPoints();
    void selectAll(bool withEnds);
    void resetCurves(std::optional<int> channel);
    void openPointEntryPopup();
    void showPointContextMenu(QPoint globalPosition);
    void showGeneralContextMenu(QPoint globalPosition);
    void loadCurveFile();
    void saveCurveFile();

    QWidget& owner;
    CurveScene scene;
    HistogramPainter histograms;

    Mode mode;
    Qt::MouseButtons buttons;
    QPoint lastPointer;
    std::optional<Qt::Orientation> axisLock;
    bool snapToGrid = false;
    std::optional<QPointF> markerDragOrigin;
    QPointer<QWidget> entryPopup;
};

} // namespace kelm
