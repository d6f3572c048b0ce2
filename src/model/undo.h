#pragma once
// Undo: before a command changes the drawing it records what it is about to
// change (snapshots of the objects it modifies or deletes, the IDs of those it
// creates, the old layers of those it moves); Undo replays the newest record
// backwards. The records' data share one byte buffer used as a stack: undoing
// an entry moves the write position back to where its data began.
//
// Redo: while an entry is undone, every object it is about to restore,
// delete or move is captured as it is then, so Redo can put the drawing back
// as the command left it and hand the entry back to the undo list. A new
// record clears the redo list: what was undone before it cannot come back.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace vornik {

class TPZ_01Cmp2D;
class TGraphicObject;
class TObjectFinder;

// The change a record stands for; the numbers are stored nowhere but name the
// replay (see TUndoRedo::Undo).
enum TUndoKind : std::uint8_t {
    ukDelete = 0,
    ukTrimLines = 1,
    ukTrimLineArc = 2,
    ukTrimArcs = 3,
    ukFilletLines = 4,
    ukFilletLineArc = 5,
    ukFilletArcs = 6,
    ukBreak = 7,
    ukDivide = 8,
    ukJoin = 9,
    ukExtend = 10,
    ukReAddThenDelete = 11,
    ukEditPrimitive = 12,
    ukDeleteN = 13,
    ukRestoreN = 14,
    ukReAddDeletePairs = 15,
    ukDeleteThenReAdd = 16,
    ukDeleteN17 = 17,
    ukMoveToLayer = 18,
    ukSimplify = 19,
    ukCreate = 20,
    ukCopyToLayer = 21,
};

struct TUndoObj {
    std::uint8_t Kind = 0;
    std::int32_t Count = 0;     // number of IDs recorded
    std::int64_t Position = 0;  // where the entry's data begin in Data
    // Undone and redone together with the entry before it: one user step
    // that took several records (a circle replaced by an arc, then trimmed).
    bool Joined = false;
};

class TUndoRedo {
public:
    explicit TUndoRedo(TPZ_01Cmp2D& drawing) : drawing_(drawing) {}

    // Appends an entry and writes its data at the current position:
    // ukCreate: (ID, ID) per ID; ukMoveToLayer: ids holds (object ID, old
    // layer) pairs, written as such; any other kind: a snapshot (class index
    // and record) of each object as it is now, stopping at the first ID
    // without an object, where the class index -1 marks the end.
    // With `joinPrevious` the entry belongs to the same user step as the
    // newest one. Clears the redo list.
    void Record(std::uint8_t kind, std::span<const std::int32_t> ids, bool joinPrevious = false);
    // Replays the newest entry backwards and removes it. Nothing without
    // entries. A delete whose object is gone throws ECADListObjNotFound
    // "TCADCmp.DeleteObject: No object found" and ends this undo (the entry is
    // already removed). A snapshot of an unregistered class reports "Object
    // class not found. Object not load" and, like the end of the data, ends the replay.
    // Undoes one user step: the newest entry and those joined to it.
    void Undo();
    // Re-applies the user step undone last; nothing when there is none. A
    // redo whose objects are gone (the drawing was replaced meanwhile) skips them.
    void Redo();
    bool CanUndo() const { return !entries_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    // Frees the entries and the redo list; the data keep their content and position.
    void Clear() {
        entries_.clear();
        redo_.clear();
    }

    const std::vector<TUndoObj>& Entries() const { return entries_; }
    std::size_t Position() const { return position_; }
    // Reset and hide the entity info grid before each undo.
    std::function<void()> OnBeforeUndo;

    // One step of a redo: what the undo did to one object, reversed.
    struct TRedoAction {
        enum TOp : std::uint8_t { Restore, ReAdd, Delete, SetLayer };
        TOp Op = Restore;
        std::vector<std::uint8_t> Snapshot;  // Restore and ReAdd: class index and record
        std::int32_t ID = -1;                // Delete and SetLayer
        std::uint8_t Layer = 0;              // SetLayer
    };
    // An undone entry: its own data (handed back on redo) and the actions
    // that redo it, in the order the undo performed their opposites.
    struct TRedoEntry {
        TUndoObj Entry;
        std::vector<std::uint8_t> Data;
        std::vector<TRedoAction> Actions;
    };

private:
    class Replay;
    void UndoEntry(std::vector<TRedoEntry>& redoStep);
    void ReplayAction(const TRedoAction& action, const TObjectFinder& finder);
    TPZ_01Cmp2D& drawing_;
    std::vector<TUndoObj> entries_;
    // Per undone user step its entries, newest first as they were undone.
    std::vector<std::vector<TRedoEntry>> redo_;
    std::vector<std::uint8_t> data_;
    std::size_t position_ = 0;
};

}  // namespace vornik
