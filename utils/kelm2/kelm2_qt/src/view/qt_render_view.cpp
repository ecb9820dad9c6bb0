/*
 * Joins the core's render view to a Qt widget. Observer hooks, which may arrive on other threads,
 * store a new image or pass a repaint to the GUI dispatcher, and the paint event then draws all
 * layers from the state of that moment. Pointer state lives in the gestures, which the overlay,
 * the picker square and the pixel information read from here.
 */
#include "utils/kelm2/kelm2_qt/src/view/qt_render_view.h"

#include "kelm2/core/core_members.h"
#include "kelm2/core/preferences/user_preferences.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/history/history.h"
#include "utils/kelm2/kelm2_qt/src/common/drawing.h"
#include "utils/kelm2/kelm2_qt/src/view/view_overlays.h"

#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>

namespace kelm {
namespace {

constexpr std::chrono::milliseconds kPixelInfoPeriod(33);

TUtils::RGB24 toRGB24(const QColor& color)
{
    return {static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
            static_cast<std::uint8_t>(color.blue())};
}

} // namespace

QtRenderView::QtRenderView(CoreMembers& members, QWidget* parent)
    : QWidget(parent),
      members(members),
      painterSettings(this, members.localization),
      regionOverlay(members),
      gestures(members, *this, regionOverlay)
{
    setObjectName(kObjectName);
    setFocusPolicy(Qt::ClickFocus);
    // Without tracking, Qt reports moves only while a button is held, and hovering over handles or
    // split lines would go unnoticed.
    setMouseTracking(true);

    // Mouse moves start this timer when it is idle, so a stream of moves gives one update per 33
    // ms, and the last move still gets its own.
    pixelInfoTimer.setSingleShot(true);
    pixelInfoTimer.setInterval(kPixelInfoPeriod);
    pixelInfoTimer.callOnTimeout(this, &QtRenderView::updatePixelInfo);

    PropertyObserver::attach(members.userPreferences);
    RenderViewObserver::attach(members.renderView);
    HistoryObserver::attach(members.history);
    RegionsGenManagerObserver::attach(members.regionsGen);
}

QtRenderView::~QtRenderView()
{
    // Hooks use the buffers and the dispatcher, so the observers must be gone before those fields
    // are destroyed.
    PropertyObserver::detach();
    RenderViewObserver::detach();
    HistoryObserver::detach();
    RegionsGenManagerObserver::detach();
    members.renderView.enableUpdateThreads(false);
}

void QtRenderView::setPickedPixel(bool on, int width, int height)
{
    // Off is stored as an empty size, which is what isPicking tests; the width and height passed
    // along are then ignored.
    pickerSize = on ? Size{width, height} : Size{};
    update();
    if (on)
        updatePixelInfo();
}

void QtRenderView::updatePixelInfo()
{
    RenderView& view = members.renderView;
    if (isPicking() || !view.isPixelInfoLocked())
        view.setPixelInfoPosition(view.viewToNorm(gestures.getLastPosition()));
    if (isPicking())
        update();
}

bool QtRenderView::event(QEvent* event)
{
    // A style sheet announces itself before it has reached the palette.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        members.renderView.setBackgroundColor(toRGB24(palette().color(QPalette::Window)));
    return offerCrossing(*event) || QWidget::event(event);
}

void QtRenderView::paintEvent(QPaintEvent* event)
{
    QElapsedTimer timer;
    timer.start();

    QPainter painter(this);
    // Later layers cover earlier ones. The timing text comes last, when the timer has run through
    // all the other drawing.
    buffers.paint(painter, members.renderView.getViewRect());
    paintBucketMarkers(painter, members);
    regionOverlay.paint(painter, gestures.getRegionActivity());
    paintSplitLines(painter, members, {width(), height()});
    if (isPicking())
        paintPickerSquare(painter, members, gestures.getLastPosition(), pickerSize);
    paintTimingText(painter, members, event->rect(), timer);
}

void QtRenderView::resizeEvent(QResizeEvent* event)
{
    members.renderView.setViewSize(width(), height());
    QWidget::resizeEvent(event);
}

void QtRenderView::onPropertyChanged(PropertyOwner* owner, Property* /*property*/)
{
    const UserPreferences& preferences = members.userPreferences;
    if (owner == &preferences.renderView || owner == &preferences.renderRegion)
        queueRepaint();
}

void QtRenderView::onRenderRegionChanged(const NormRect& oldRegion, const NormRect& newRegion)
{
    if (members.userPreferences.renderView.updateAllOnRenderRegion->getValue())
        return queueRepaint();

    // Both areas are needed, the old one to erase and the new one to draw. They are worked out
    // inside the lambda because the overlay belongs to the GUI thread, from copies of the two
    // regions.
    gui.run([=, this] {
        update(regionOverlay.regionRepaintRect(oldRegion));
        update(regionOverlay.regionRepaintRect(newRegion));
    });
}

void QtRenderView::onDisplayImageReady(const DisplayImage& image, const ViewState& state)
{
    // Storing comes first, so that the paint asked for next finds the new image.
    buffers.present(image, state);
    queueRepaint();
}

void QtRenderView::onUpdateStarted()
{
    gui.post([this] { Q_EMIT updateStarted(); });
}

void QtRenderView::onUpdateEnded()
{
    gui.post([this] { Q_EMIT updateEnded(); });
}

void QtRenderView::onCompareModeChanged(CompareMode /*oldMode*/, CompareMode /*newMode*/)
{
    // The mode decides which split lines can be hovered, so hover and cursor are worked out again
    // without waiting for a mouse move.
    gui.run([this] {
        const QPoint pointer = mapFromGlobal(QCursor::pos());
        gestures.refreshSplitHover({pointer.x(), pointer.y()});
        update();
    });
}

void QtRenderView::setCursor(TUtils::CursorKind kind)
{
    switch (kind) {
    case TUtils::CursorKind::CrossHair:
        return QWidget::setCursor(Qt::CrossCursor);
    case TUtils::CursorKind::Move:
        return QWidget::setCursor(Qt::SizeAllCursor);
    default:
        return QWidget::setCursor(Qt::ArrowCursor);
    }
}

void QtRenderView::queueRepaint()
{
    gui.run([this] { update(); });
}

void QtRenderView::queueRepaint(const RegionRecord& bucket)
{
    // Rounds outwards and adds a pixel on each side: a bucket shown from 10 to 20 repaints 9 to
    // 21.
    gui.run([this, pixels = sortRect(bucket.rect)] {
        const Rect shown = members.renderView.imageRectToView(pixels, Rounding::Down, Rounding::Up);
        update(toQRect(shown).adjusted(-1, -1, 1, 1));
    });
}

} // namespace kelm
