/*
 * Keeps the undo history as a list of serialized snapshots and a position that splits it into done
 * and undone steps. Pushing cuts off the undone tail and stores the state before the action; undo
 * and redo move the position and load the snapshot found there. What a snapshot contains is up to
 * the subclass, through saveUndoState and restoreUndoState.
 */
#include "utils/kelm2/kelm2_qt/src/curves/canvas/undo_client.h"

#include "foundation/localization/localization_manager.h"

#include <QDataStream>

namespace kelm {
namespace {

constexpr int kMaxSteps = 20;

constexpr struct {
    UndoAction action;
    const char* name;
} kActionNames[] = {
    {UndoAction::MovePoints, "move selected point(s)"},
    {UndoAction::MoveLeftTangent, "move left tangent"},
    {UndoAction::MoveRightTangent, "move right tangent"},
    {UndoAction::ResetCurve, "reset curve"},
    {UndoAction::ResetAllCurves, "reset all curves"},
    {UndoAction::AddPoint, "add point"},
    {UndoAction::DeletePoints, "delete point(s)"},
    {UndoAction::SelectPoints, "select point(s)"},
    {UndoAction::DeselectPoints, "deselect point(s)"},
    {UndoAction::SelectRegion, "region selection"},
    {UndoAction::LoadFile, "load from file"},
    {UndoAction::ResetTangents, "reset tangents"},
    {UndoAction::ChangeType, "change point(s) type"},
};

} // namespace

void UndoClient::pushState(UndoAction action, bool merge)
{
    if (!recording)
        return;

    // Only a push that asked for merging leaves the run open, so a repeat joins the newest step
    // and keeps its older snapshot.
    merged = merge && mergeOpen && getUndoAction() == action;
    mergeOpen = merge;
    if (merged)
        return;

    forgetOldSteps();
    entries = entries.mid(0, position++) << makeEntry(action);
}

void UndoClient::dropLastEntry()
{
    // A merged repeat has no entry of its own; removing one here would lose the earlier change it
    // joined.
    if (recording && !merged && position > 0)
        entries = entries.mid(0, --position);
}

void UndoClient::undo()
{
    forgetOldSteps();
    if (position == 0)
        return;

    // Three steps done mean position 3 and entries 0 to 2: the current state becomes entry 3, and
    // entry 2 is restored. Redo at position 2 then loads entry 3.
    if (position == entries.size())
        entries << makeEntry(UndoAction::LastState);
    restoreEntry(--position);
}

void UndoClient::redo()
{
    if (getRedoAction() != UndoAction::None)
        restoreEntry(++position);
}

UndoAction UndoClient::getUndoAction() const
{
    // At position 0 this asks for index -1, for which value() yields a default pair, hence None.
    return entries.value(position - 1).first;
}

UndoAction UndoClient::getRedoAction() const
{
    return position + 1 < entries.size() ? entries[position].first : UndoAction::None;
}

QString UndoClient::getUndoText() const
{
    return describe("撤消", getUndoAction());
}

QString UndoClient::getRedoText() const
{
    return describe("重做", getRedoAction());
}

void UndoClient::writeHistory(QDataStream& stream) const
{
    stream << entries << position;
}

void UndoClient::readHistory(QDataStream& stream)
{
    stream >> entries >> position;
    // Keeps the next push from joining a step that was read in.
    closeMerge();
}

QString UndoClient::translate(const char* text) const
{
    return localization.translate(text);
}

UndoClient::Entry UndoClient::makeEntry(UndoAction action) const
{
    QByteArray snapshot;
    QDataStream stream(&snapshot, QIODevice::WriteOnly);
    saveUndoState(stream);
    return {action, snapshot};
}

void UndoClient::restoreEntry(int index)
{
    closeMerge();
    QDataStream stream(entries[index].second);
    restoreUndoState(stream);
}

/// Not done when a step is pushed, since that one may yet be dropped.
void UndoClient::forgetOldSteps()
{
    // Removing the first entry shifts the others down by one, so the position moves along.
    for (; position > kMaxSteps; --position)
        entries.removeFirst();
}

QString UndoClient::describe(const char* verb, UndoAction action) const
{
    for (const auto& entry : kActionNames) {
        if (entry.action == action)
            return translate(verb) + ' ' + translate(entry.name);
    }
    return translate(verb);
}

} // namespace kelm
