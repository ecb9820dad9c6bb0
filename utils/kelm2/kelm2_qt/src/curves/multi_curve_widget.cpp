/*
 * Lays out the channel list and the picker beside the canvas and keeps them in step. A selection
 * in the list becomes a bit mask for the canvas, and the canvas reports its active channels back
 * to the list. Showing reads the editor's state from the canvas's curves; hiding hands it to the
 * canvas and emits it as bytes. An event filter on the owner follows its size and theme changes.
 */
#include "utils/kelm2/kelm2_qt/src/curves/multi_curve_widget.h"

#include "foundation/localization/localization_manager.h"
#include "utils/kelm2/kelm2_qt/src/common/box_layouts.h"
#include "utils/kelm2/kelm2_qt/src/common/ui_context.h"
#include "utils/kelm2/kelm2_qt/src/curves/canvas/curve_canvas.h"
#include "utils/kelm2/kelm2_qt/src/curves/compact_list.h"
#include "utils/kelm2/kelm2_qt/src/curves/curve_pixel_picker.h"
#include "utils/kelm2/kelm2_qt/src/view/qt_render_view.h"

#include <QDataStream>
#include <QLabel>

namespace kelm {
namespace {

constexpr const char* kChannelNames[] = {"主要", "红", "绿", "蓝"};
constexpr double kShareOfOwner = 0.9;

QtRenderView* findRenderView(const QWidget& owner)
{
    // Null when the window has no such view; the picker is then disabled.
    return owner.window()->findChild<QtRenderView*>(QtRenderView::kObjectName);
}

} // namespace

TovanMultiCurveWidget::TovanMultiCurveWidget(QWidget& owner, const UIContext& ui,
                                             const LocalizationManager& localization)
    : owner(owner),
      canvas(new TovanQtCurveWidget(localization, owner)),
      channelList(new CompactList),
      picker(new CurvePixelPicker(*canvas, ui, localization, findRenderView(owner)))
{
    auto* const title = new QLabel(localization.translate("通道"));
    title->setStyleSheet("font-weight: bold");
    for (int channel = 0; channel < MultiCurveBezier::kChannelCount; ++channel)
        channelList->addListItem(localization.translate(kChannelNames[channel]), channel);
    channelList->setSelectionMode(QAbstractItemView::ExtendedSelection);

    const int gap = ui.scaled(4);
    QVBoxLayout* const column = createVBoxLayout(gap);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(channelList, 0, Qt::AlignHCenter);
    column->addSpacing(gap);
    column->addWidget(picker, 1);

    QHBoxLayout* const row = createHBoxLayout(gap);
    row->addLayout(column);
    row->addWidget(canvas, 1);
    setLayout(row);

    connect(channelList, &QListWidget::itemSelectionChanged, this,
            &TovanMultiCurveWidget::onSelectedChannelChanged);
    connect(canvas, &TovanQtCurveWidget::curveDataChanged, this,
            &TovanMultiCurveWidget::curveDataChanged);
    connect(canvas, &TovanQtCurveWidget::curveChannelsChanged, this,
            &TovanMultiCurveWidget::onActiveChannelsChanged);
    owner.installEventFilter(this);
}

void TovanMultiCurveWidget::setCurveData(const MultiCurveBezier& curves)
{
    canvas->updateCurveData(curves, false);
}

void TovanMultiCurveWidget::setHistograms(const MultiCurveBezier& curves)
{
    canvas->setHistograms(curves);
}

void TovanMultiCurveWidget::resizeEvent(QResizeEvent* /*event*/)
{
    fitToOwner();
}

void TovanMultiCurveWidget::showEvent(QShowEvent* /*event*/)
{
    fitToOwner();
    restoreUiState();
}

void TovanMultiCurveWidget::hideEvent(QHideEvent* /*event*/)
{
    // Switched off first, which ends a running marker drag, so that the state below is not saved
    // in the middle of one.
    picker->setActive(false);
    canvas->curvesEdited();
    emitUiState();
}

bool TovanMultiCurveWidget::eventFilter(QObject* /*watched*/, QEvent* event)
{
    if (event->type() == QEvent::Resize)
        fitToOwner();
    else if (event->type() == CurveThemeUpdateEvent::eventType())
        canvas->applyThemePreset();
    return false;
}

void TovanMultiCurveWidget::onSelectedChannelChanged()
{
    int mask = 0;
    // Each selected row sets the bit of its channel number: rows 0 and 2 give 1 | 4 = 5, and no
    // selection gives 0.
    for (int row = 0; row < channelList->count(); ++row)
        mask |= channelList->item(row)->isSelected() << channelList->getValue(row);
    canvas->updateCurveChannel(mask, false);
}

void TovanMultiCurveWidget::onActiveChannelsChanged(int channelsMask)
{
    {
        // Without the blocker, each setSelected could call onSelectedChannelChanged, which would
        // send a half-updated mask back to the canvas.
        const QSignalBlocker quiet(channelList);
        for (int row = 0; row < channelList->count(); ++row)
            channelList->item(row)->setSelected(channelsMask & 1 << channelList->getValue(row));
    }
    Q_EMIT channelsChanged(channelsMask);
}

void TovanMultiCurveWidget::fitToOwner()
{
    // An owner 1000 high allows 900, but a size hint of 950 would win, so the editor is never
    // limited below its hint.
    const int height =
        std::max(static_cast<int>(kShareOfOwner * owner.height()), sizeHint().height());
    setMaximumHeight(height);
    canvas->setMaximumHeight(height);
    canvas->setViewRange(canvas->getScene().view.getRange());
}

void TovanMultiCurveWidget::emitUiState()
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    canvas->saveUiState(stream);
    // restoreUiState reads in this same order, so a field added on one side needs its match on the
    // other.
    stream << picker->getSizeRow();

    SharedArray<std::uint8_t> state(bytes.size());
    std::copy_n(bytes.constData(), state.size(), state.data());
    // The canvas gets the state too, because restoreUiState reads it from the canvas's curves.
    canvas->setUiState(state);
    Q_EMIT uiStateChanged(state);
}

void TovanMultiCurveWidget::restoreUiState()
{
    const SharedArray<std::uint8_t> state = canvas->getScene().curves.getUiState();
    // No state has come with these curves, so the view and the size stay as they are.
    if (state.empty())
        return;

    QDataStream stream(
        QByteArray(reinterpret_cast<const char*>(state.data()), static_cast<int>(state.size())));
    int sizeRow = 0;
    canvas->restoreUiState(stream);
    // A stream that ends early leaves 0 here, which selects the first size.
    stream >> sizeRow;
    picker->setSizeRow(sizeRow);
}

} // namespace kelm
