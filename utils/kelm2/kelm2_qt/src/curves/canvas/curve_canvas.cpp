/*
 * Holds one scene of curves, channels and view, and keeps what is derived from it in step. New
 * curves go through curvesEdited and a new visible range through setViewRange; both refresh the
 * samples and pick distances and ask for a repaint. The save and restore pairs write channels,
 * range, curves and history to a stream and read them back in the same order. The theme preset is
 * one value for all widgets, and a widget takes it over in applyThemePreset.
 */
#include "utils/kelm2/kelm2_qt/src/curves/canvas/curve_canvas.h"

#include "foundation/streams/buf_stream.h"
#include "foundation/streams/variable_buf_stream.h"
#include "utils/kelm2/kelm2_qt/src/curves/canvas/curve_editing.h"
#include "utils/kelm2/kelm2_qt/src/curves/canvas/curve_painter.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace kelm {
namespace {

constexpr int kSmallestSide = 100;
constexpr int kSamplesPerColumn = 4; // With fewer, the nearest sample makes the line wobble.
constexpr int kAllChannelBits = (1 << MultiCurveBezier::kChannelCount) - 1;

/// GUI thread only.
int themePreset = kNoPreset;

} // namespace

TovanQtCurveWidget::TovanQtCurveWidget(const LocalizationManager& localization, QWidget& owner)
    : UndoClient(localization), owner(owner)
{
    QSizePolicy policy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    // Without this, layouts would not ask heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumSize(kSmallestSide, kSmallestSide);
    setFocusPolicy(Qt::WheelFocus);
    setMouseTracking(true);
    applyThemePreset();
}

void TovanQtCurveWidget::updateCurveData(const MultiCurveBezier& data, bool emitChange)
{
    // The pick belongs to the old curves, so it goes before they are replaced.
    forgetPick();
    scene.curves.copyFrom(data);
    editModifiedChannels();
    curvesEdited(emitChange);
}

void TovanQtCurveWidget::updateCurveChannel(int channelMask, bool emitChange)
{
    // Bits beyond the known channels are dropped. An empty mask keeps the channels shown so far,
    // and fitView is called in either case.
    channelMask &= kAllChannelBits;
    if (channelMask != 0 && std::exchange(scene.channelMask, channelMask) != channelMask) {
        forgetPick();
        if (emitChange)
            Q_EMIT curveChannelsChanged(channelMask);
    }
    fitView();
}

void TovanQtCurveWidget::editModifiedChannels()
{
    const auto modified = static_cast<int>(scene.curves.getModifiedChannelsMask());
    updateCurveChannel(modified != 0 ? modified : 1 << MultiCurveBezier::kMaster, true);
}

void TovanQtCurveWidget::setHistograms(const MultiCurveBezier& source)
{
    scene.curves.copyHistograms(source);
    update();
}

void TovanQtCurveWidget::curvesEdited(bool emitChange)
{
    // Tangents come first, so that the sampling and the listeners find them up to date.
    scene.curves.updateTangents();
    updatePickDistances();
    update();
    if (emitChange)
        Q_EMIT curveDataChanged(scene.curves);
}

void TovanQtCurveWidget::forgetPick()
{
    scene.pick.reset();
    scene.hoveredChannel.reset();
    scene.marker.reset();
    if (entryPopup)
        entryPopup->close();
}

void TovanQtCurveWidget::fitView()
{
    if (scene.channelMask != 0)
        setViewRange(getFittingRange(scene));
}

void TovanQtCurveWidget::setViewRange(const Box2d& range)
{
    scene.view.setRange(range, rect(), *this);
    updatePickDistances();
    update();
}

/// Also samples the shown curves for painting.
void TovanQtCurveWidget::updatePickDistances()
{
    const CurveView& view = scene.view;
    // A graph 300 pixels wide gets 1200 samples over the visible range. Hidden channels are left
    // out here, but get their hit distances below.
    for (const int channel : scene.shownChannels())
        scene.curve(channel).setSampling(kSamplesPerColumn * view.graph.width(), view.x.firstValue,
                                         view.x.lastValue);

    // A width of 450 and a factor of 1 give 4 pixels, unless the point size is larger.
    const double pixels =
        std::max<double>(scaledPixelSize(selectedPointSize),
                         std::floor(view.graph.width() * 0.01 * selectDistanceFactor));
    // Brings y distances to the measure of x. With 0.01 values to a pixel in x and 0.02 in y it is
    // 0.5, so one pixel up counts 0.02 * 0.5 = 0.01, the same as one across.
    const double aspect = std::abs(view.x.valuesPerPixel() / view.y.valuesPerPixel());
    for (int channel = 0; channel < MultiCurveBezier::kChannelCount; ++channel) {
        scene.curve(channel).setHitTolerance(static_cast<float>(pixels * view.x.valuesPerPixel()));
        scene.curve(channel).setHitScale({1, static_cast<float>(aspect)});
    }
}

void TovanQtCurveWidget::saveView(QDataStream& stream) const
{
    const auto [min, max] = scene.view.getRange();
    stream << scene.channelMask << min.x << min.y << max.x << max.y;
}

void TovanQtCurveWidget::restoreView(QDataStream& stream)
{
    int channelMask = 0;
    Box2d range;
    stream >> channelMask >> range.min.x >> range.min.y >> range.max.x >> range.max.y;
    updateCurveChannel(channelMask, true);
    // Has to come last, since updateCurveChannel fits the view and would undo the saved range.
    setViewRange(range);
}

void TovanQtCurveWidget::saveUiState(QDataStream& stream) const
{
    saveView(stream);
    writeHistory(stream);
}

void TovanQtCurveWidget::restoreUiState(QDataStream& stream)
{
    restoreView(stream);
    readHistory(stream);
}

void TovanQtCurveWidget::saveUndoState(QDataStream& stream) const
{
    PVariableBufStream curves;
    // A growing buffer fails only without memory, and a record cut short is refused when read.
    scene.curves.writeNative(curves).ignore();
    // writeBytes puts the length first, which is how restoreUndoState reads its QByteArray.
    stream.writeBytes(reinterpret_cast<const char*>(curves.bytes().data()), curves.bytes().size());
    saveView(stream);
}

void TovanQtCurveWidget::restoreUndoState(QDataStream& stream)
{
    QByteArray bytes;
    stream >> bytes;

    forgetPick();
    if (PBufStream curves; !curves.assign(bytes.constData(), bytes.size()))
        scene.curves.readNative(curves);
    restoreView(stream);
    curvesEdited();
}

int TovanQtCurveWidget::getDefaultThemePreset()
{
    return themePreset;
}

void TovanQtCurveWidget::setDefaultThemePreset(int preset)
{
    // Takes effect just while no preset is set, so an earlier choice stands.
    if (themePreset == kNoPreset && preset >= 0)
        selectThemePreset(preset);
}

void TovanQtCurveWidget::selectThemePreset(int preset)
{
    themePreset = preset;
    // Delivered later by the event loop, which also deletes the event, so the owner has not
    // reacted yet when this returns.
    QCoreApplication::postEvent(&owner, new CurveThemeUpdateEvent);
}

void TovanQtCurveWidget::applyThemePreset()
{
    if (themePreset < 0)
        return;

    // A sheet sets just the properties it names; the others have to fall back to their defaults,
    // not keep the last theme's values.
    static_cast<CurveTheme&>(*this) = {};
    if (themePreset == kWindowTheme || themePreset == kLevelsTheme)
        setStyleSheet(themePreset == kLevelsTheme ? kEmbeddedCurveStyleSheet : "");

    // A style sheet sets properties only while polishing, and this one may not have changed.
    style()->unpolish(this);
    style()->polish(this);
    fitView();
}

int TovanQtCurveWidget::heightForWidth(int width) const
{
    // Square up to the maximum height: 300 wide with a maximum of 200 gives 200.
    return std::min(width, maximumHeight());
}

void TovanQtCurveWidget::resizeEvent(QResizeEvent* /*event*/)
{
    // The same range in a new rectangle: the pixel positions and the number of samples follow the
    // size.
    setViewRange(scene.view.getRange());
}

void TovanQtCurveWidget::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setFont(graphFont);
    painter.fillRect(rect(), backgroundColor);
    drawGrid(painter, scene.view, *this);

    CurvePainter curves(painter, scene, *this);
    const std::vector<int> channels = scene.shownChannels();
    painter.setRenderHint(QPainter::Antialiasing);
    histograms.drawHistograms(painter, scene, *this);
    curves.drawIdentityLine();
    // Backwards, so that the first shown channel ends up on top.
    std::for_each(channels.rbegin(), channels.rend(),
                  [&](int channel) { curves.drawCurve(channel); });
    curves.drawMarker();

    painter.setRenderHint(QPainter::Antialiasing, false);
    curves.drawRubberBand();
}

} // namespace kelm
