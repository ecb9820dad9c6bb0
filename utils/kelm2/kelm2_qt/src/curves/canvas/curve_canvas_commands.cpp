// The curve canvas's keys, menus and files.
#include "utils/kelm2/kelm2_qt/src/curves/canvas/curve_canvas.h"

#include "utils/kelm2/kelm2_qt/src/common/file_dialogs.h"
#include "utils/kelm2/kelm2_qt/src/common/qt_text.h"
#include "utils/kelm2/kelm2_qt/src/curves/canvas/curve_editing.h"
#include "utils/kelm2/kelm2_qt/src/curves/canvas/point_entry_popup.h"

#include <QKeyEvent>
#include <QMenu>

#include <iterator>

namespace kelm {
namespace {

constexpr const char* kFileFilters = "Tovan bezier curves (*.bcurve);;Photoshop curves (*.acv)";
// The trailing ";;" lets kFileFilters be appended, since Qt separates the filters of a file dialog
// with it. The entry must stay first in the joined string, to be the one the load dialog starts
// with.
constexpr const char* kAllFormatsFilter = "All Supported Formats (*.bcurve *.acv );;";

/// In the order of `PointType`.
constexpr const char* kPointTypeNames[] = {"线型", "贝兹", "Bezier-smooth", "曲线"};
// The point menu turns an index into this table straight into a PointType, so a missing or surplus
// name would offer the wrong type or none.
static_assert(std::size(kPointTypeNames) == static_cast<std::size_t>(PointType::Count),
              "kPointTypeNames needs one name for each PointType");

/// It deletes itself when it closes.
QMenu* makeContextMenu(QWidget* parent)
{
    auto* const menu = new QMenu(parent);
    // The menus are shown with popup(), which returns at once, so no caller is left to delete
    // them. The parent takes care of a menu that is still open when the canvas goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    return menu;
}

// setChecked emits toggled but not triggered, and the menu handlers hang on triggered. Marking the
// current state here therefore does not run the action.
void makeCheckable(QAction* action, bool checked)
{
    action->setCheckable(true);
    action->setChecked(checked);
}

} // namespace

/// The keys that the canvas does not use go on to its parents, so that the window's keys work
/// while it has the focus.
void TovanQtCurveWidget::keyPressEvent(QKeyEvent* event)
{
    // updateInteractionMode compares the whole set of modifiers with Shift or Alt, so a leftover
    // keypad flag would make Alt with a keypad key count as neither.
    updateInteractionMode(event->modifiers() & ~Qt::KeypadModifier);

    const int key = event->key();
    // Control is tested before the plain keys, so Ctrl+1 or Ctrl+Delete goes on to the parents
    // instead of editing points. Other modifiers may be held as well: Ctrl+Shift+Z also undoes.
    if (event->modifiers() & Qt::ControlModifier) {
        if (key == Qt::Key_A)
            selectAll(true);
        else if (key == Qt::Key_Y)
            redo();
        else if (key == Qt::Key_Z)
            undo();
        else
            event->ignore();
    } else if (key >= Qt::Key_1 && key <= Qt::Key_4) {
        // The digit keys have consecutive codes, so Key_1 gives 0, the first PointType, and Key_4
        // gives 3, the last one.
        setSelectedPointsType(static_cast<PointType>(key - Qt::Key_1));
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        openPointEntryPopup();
    } else if (key == Qt::Key_Delete) {
        deleteSelectedPoints();
    } else {
        event->ignore();
    }
}

void TovanQtCurveWidget::keyReleaseEvent(QKeyEvent* event)
{
    // Letting go of a key can change the mode in the middle of a drag: without Alt the axis lock
    // ends, and without Shift a pan with the left button does.
    updateInteractionMode(event->modifiers() & ~Qt::KeypadModifier);
}

/// True when `edit` answered true for any curve.
bool TovanQtCurveWidget::editShownCurves(const std::function<bool(BezierFunction&)>& edit)
{
    // Gathered with |= and not with ||, which would skip the edit on the remaining curves once one
    // has answered true.
    bool any = false;
    for (const int channel : scene.shownChannels())
        any |= edit(scene.curve(channel));
    return any;
}

// The member hides the free function of the same name, so the call inside the lambda needs its
// kelm:: qualifier.
void TovanQtCurveWidget::setSelectedPointsType(PointType type)
{
    pushState(UndoAction::ChangeType);
    if (editShownCurves(
            [type](BezierFunction& curve) { return kelm::setSelectedPointsType(curve, type); }))
        curvesEdited();
}

void TovanQtCurveWidget::resetSelectedTangents()
{
    pushState(UndoAction::ResetTangents);
    if (editShownCurves(kelm::resetSelectedTangents))
        curvesEdited();
}

void TovanQtCurveWidget::deleteSelectedPoints()
{
    pushState(UndoAction::DeletePoints, true);
    // The entry has to be pushed while the points still exist, before it is known whether any will
    // go. When none was removed there is nothing to undo, so it is taken back.
    if (!editShownCurves(kelm::deleteSelectedPoints))
        return dropLastEntry();

    // The picked index may now lie past the end or mean another point, so the pick has to go
    // before curvesEdited brings the dependent parts up to date.
    forgetPick();
    curvesEdited();
}

void TovanQtCurveWidget::selectAll(bool withEnds)
{
    // Only the selection changes, not the shape of a curve, hence a repaint in place of
    // curvesEdited.
    for (const int channel : scene.shownChannels())
        selectAllPoints(scene.curve(channel), withEnds);
    update();
}

/// One curve, or all four.
void TovanQtCurveWidget::resetCurves(std::optional<int> channel)
{
    pushState(channel ? UndoAction::ResetCurve : UndoAction::ResetAllCurves);
    forgetPick();
    scene.curves.resetChannel(channel.value_or(MultiCurveBezier::kAllChannels));
    // Resetting a single channel leaves the choice of edited channels alone; only a full reset
    // makes it anew.
    if (!channel)
        editModifiedChannels();
    curvesEdited();
}

void TovanQtCurveWidget::movePoint(int channel, int index, Vector2d position)
{
    pushState(UndoAction::MovePoints);

    BezierFunction& curve = scene.curve(channel);
    // setSelectionPosition acts on the selection of the curve, so the point must be the only one
    // selected there.
    curve.clearSelection();
    curve.setSelection(index, PointSelection::Centre);
    curve.setSelectionPosition(position.x, position.y, getEditFlags());

    // A typed position can lie far outside the view. This widens the view to take in the point,
    // and leaves it alone when the point is well inside.
    setViewRange(getRangeAroundSelection(scene));
    curvesEdited();
}

/// For the picked point, or else the only selected one.
void TovanQtCurveWidget::openPointEntryPopup()
{
    std::vector<CurvePick> selected;
    for (const int channel : scene.shownChannels()) {
        for (int n = 0; n < scene.curve(channel).getSelectedCount(); ++n)
            selected.push_back({channel, scene.curve(channel).getSelectedIndex(n)});
    }
    if (!scene.pick && selected.size() != 1)
        return;

    const CurvePick target = scene.pick ? *scene.pick : selected.front();
    const Vector2d position = scene.curve(target.channel).getPoint(target.index).centre;
    // entryPopup is a QPointer and turns null when the popup is deleted, so this closes only one
    // that still exists. At most one entry popup belongs to the canvas at a time.
    if (entryPopup)
        entryPopup->close();
    // The target is captured by value: the pick may change or vanish while the user types, and the
    // typed position must still go to the point whose position was shown.
    entryPopup = new QPointEntryPopup(this, position, [this, target](Vector2d typed) {
        movePoint(target.channel, target.index, typed);
    });

    const QRect box = scene.view.placeBeside(scene.view.toPixel(position), entryPopup->sizeHint());
    entryPopup->move(mapToGlobal(box.topLeft()));
    entryPopup->show();
}

// Needs a picked point. The check mark shows the type of that point, while a choice applies to all
// selected points on the shown curves; the press of the right button has selected the picked one
// as well.
void TovanQtCurveWidget::showPointContextMenu(QPoint globalPosition)
{
    QMenu* const menu = makeContextMenu(this);
    for (int index = 0; index < std::ssize(kPointTypeNames); ++index) {
        const auto type = static_cast<PointType>(index);
        QAction* const action = menu->addAction(translate(kPointTypeNames[index]), this,
                                                [this, type] { setSelectedPointsType(type); });
        makeCheckable(action, scene.pickedPoint().type == type);
    }
    menu->addSeparator();
    menu->addAction(translate("重设切线"), this, &TovanQtCurveWidget::resetSelectedTangents);
    menu->addSeparator();
    menu->addAction(translate("移除"), this, &TovanQtCurveWidget::deleteSelectedPoints);
    menu->popup(globalPosition);
}

void TovanQtCurveWidget::showGeneralContextMenu(QPoint globalPosition)
{
    // Copied, because moving the pointer off the canvas into the menu clears the hovered channel.
    // The label and the reset action then still mean the same curve.
    const std::optional<int> hovered = scene.hoveredChannel;
    const QString resetText =
        hovered ? translate("重置") + ' ' + MultiCurveBezier::getChannelName(*hovered)
                : translate("全重置");

    QMenu* const menu = makeContextMenu(this);
    QMenu* const themes = menu->addMenu(translate("主题"));
    themes->addAction(translate("默认"), this, [this] { selectThemePreset(kWindowTheme); });
    themes->addAction(translate("色阶"), this, [this] { selectThemePreset(kLevelsTheme); });
    menu->addSeparator();
    menu->addAction(translate("全放大"), this, &TovanQtCurveWidget::fitView);
    menu->addSeparator();
    menu->addAction(getUndoText(), this, [this] { undo(); })
        ->setEnabled(getUndoAction() != UndoAction::None);
    menu->addAction(getRedoText(), this, [this] { redo(); })
        ->setEnabled(getRedoAction() != UndoAction::None);
    menu->addSeparator();

    // Queued, so that the menu has finished before a dialog's event loop can delete it.
    connect(menu->addAction(translate("载入")), &QAction::triggered, this,
            &TovanQtCurveWidget::loadCurveFile, Qt::QueuedConnection);
    connect(menu->addAction(translate("保存")), &QAction::triggered, this,
            &TovanQtCurveWidget::saveCurveFile, Qt::QueuedConnection);
    menu->addAction(resetText, this, [this, hovered] { resetCurves(hovered); });
    menu->addSeparator();
    menu->addAction(translate("仅选择内部"), this, [this] { selectAll(false); });
    menu->addAction(translate("全选"), this, [this] { selectAll(true); });
    menu->addSeparator();
    // Takes effect with the next movement of a dragged point. Handles are not snapped.
    makeCheckable(
        menu->addAction(translate("对齐网格"), this, [this] { snapToGrid = !snapToGrid; }),
        snapToGrid);
    menu->popup(globalPosition);
}

void TovanQtCurveWidget::loadCurveFile()
{
    pushState(UndoAction::LoadFile);

    // Turns null if the canvas is deleted while the dialog is open. It has to be tested before any
    // member is touched.
    const QPointer<QWidget> alive(this);
    const QString path = askOpenFileName(this, translate("Select curve file to load"), {},
                                         QString(kAllFormatsFilter) + kFileFilters);
    if (!alive || path.isEmpty())
        return;

    // Read into a separate object, so a file that fails halfway leaves the edited curves as they
    // were, and the undo entry can simply be dropped.
    MultiCurveBezier loaded;
    if (const auto error = loaded.loadFromFile(toCharString(path))) {
        dropLastEntry();
        return showWarning(this, translate("Curve import failed"),
                           toQString(getErrorMessages(error)));
    }
    updateCurveData(loaded, true);
}

void TovanQtCurveWidget::saveCurveFile()
{
    const QPointer<QWidget> alive(this);
    // Without the combined filter of the load dialog, each choice here names a single format.
    const QString path =
        askSaveFileName(this, translate("Select curve file to save"), {}, kFileFilters);
    if (!alive || path.isEmpty())
        return;

    if (const auto error = scene.curves.saveToFile(toCharString(path)))
        showWarning(this, translate("Curve export failed"), toQString(getErrorMessages(error)));
}

} // namespace kelm
