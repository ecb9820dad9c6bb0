// The curve canvas's undo history.
#pragma once

#include <QByteArray>
#include <QList>

class LocalizationManager;
class QDataStream;

namespace kelm {

enum class UndoAction : qint32 {
    None = 0,
    MovePoints = 3,
    MoveLeftTangent,
    MoveRightTangent,
    ResetCurve,
    ResetAllCurves,
    AddPoint,
    DeletePoints,
    SelectPoints,
    DeselectPoints,
    SelectRegion,
    LoadFile,
    ResetTangents = 15,
    ChangeType,
    LastState, ///< No step: the state at the moment of the first undo.
};

/// Keeps up to 20 steps, each a snapshot of the state just before its action.
class UndoClient {
public:
    explicit UndoClient(const LocalizationManager& localization) : localization(localization) {}
    virtual ~UndoClient() = default;

    /// Call it before the action; it drops the steps that were undone. With `merge`, repeats of the
    /// action until `closeMerge` make one step.
    void pushState(UndoAction action, bool merge = false);
    void closeMerge() { mergeOpen = false; }

    /// Forgets the step that was just pushed, whose action has changed nothing.
    void dropLastEntry();

    void undo();
    void redo();

    UndoAction getUndoAction() const;
    UndoAction getRedoAction() const;

    /// For the menu: the word for undo or redo, and the name of the step if there is one.
    QString getUndoText() const;
    QString getRedoText() const;

    void writeHistory(QDataStream& stream) const;
    void readHistory(QDataStream& stream);

protected:
    virtual void saveUndoState(QDataStream& stream) const = 0;
    virtual void restoreUndoState(QDataStream& stream) = 0;

    QString translate(const char* text) const;

    bool recording = true; ///< Off around a compound edit, which has pushed its one step.

private:
    using Entry = QPair<UndoAction, QByteArray>;

    Entry makeEntry(UndoAction action) const;
    void restoreEntry(int index);
    void forgetOldSteps();
    QString describe(const char* verb, UndoAction action) const;

    const LocalizationManager& localization;
    QList<Entry> entries;
    qint32 position = 0; ///< The steps before it are done, and the others undone.
    bool mergeOpen = false;
    bool merged = false; ///< The newest step has absorbed a repeat.
};

} // namespace kelm
