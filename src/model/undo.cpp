/*
 * Carries out undo and redo for a drawing. Record appends one entry's bytes to the shared buffer
 * at position_. Undo pops the newest user step, and for each entry UndoEntry runs a Replay over
 * that entry's slice, choosing its sequence of restores, deletes and re-adds by Kind. While
 * replaying, Replay captures each live object it is about to change as a TRedoAction; Redo later
 * performs those actions in reverse through ReplayAction and pushes the entry's bytes back.
 * RestoreFrom changes the live object in place from a snapshot.
 */
#include "model/undo.h"

#include <algorithm>
#include <unordered_map>

#include "config/reporting.h"
#include "geometry/exceptions.h"
#include "model/class_registry.h"
#include "model/drawing.h"
#include "model/primitives.h"

namespace vornik {

namespace {

// Class index that Record writes for an ID without an object; Snapshot reads it as the end of the
// data.
constexpr std::int16_t kNoObject = -1;

// How many control points a restore copies one by one; 0: the whole set.
int FixedPointCount(const TPrimitive2D& p) {
    // The casts are tried in this order, so a type matching several gets the first count; 0 leaves
    // RestoreFrom to pick by type below.
    if (dynamic_cast<const TPunto2D*>(&p)) return 1;
    if (dynamic_cast<const TArcLike*>(&p)) return 4;
    if (dynamic_cast<const TLine2D*>(&p) || dynamic_cast<const TCerchio2D*>(&p) ||
        dynamic_cast<const TEllipse2D*>(&p) || dynamic_cast<const TFrame2D*>(&p))
        return 2;
    return 0;
}

// Clears the live points and appends all of the snapshot's, so the live count becomes the
// snapshot's.
void RefillPoints(TPrimitive2D& live, const TPrimitive2D& snap) {
    std::span<const TPoint2D> points = snap.ControlPoints.Points();
    live.ControlPoints.Clear();
    live.ControlPoints.GrowTo(static_cast<int>(points.size()));
    live.ControlPoints.AddPoints(points);
}

// The live object takes the snapshot's control points and model
// transformation (as pending); direction, precision, text and flags stay.
void RestoreFrom(TGraphicObject& live, const TGraphicObject& snapshot) {
    auto* lp = dynamic_cast<TPrimitive2D*>(&live);
    const auto* sp = dynamic_cast<const TPrimitive2D*>(&snapshot);
    if (lp && sp) {
        if (int fixed = FixedPointCount(*lp); fixed > 0) {
            // Only the first min(fixed, snapshot count, live count) points are overwritten, and
            // none are added or removed; e.g. fixed 4, snapshot 4, live 3 copies 3.
            int n = std::min<int>(fixed, std::min(sp->ControlPoints.Count(), lp->ControlPoints.Count()));
            for (int i = 0; i < n; ++i) lp->ControlPoints.SetPoint(i, sp->ControlPoints.Get(i));
        } else if (dynamic_cast<TPolyline2D*>(lp)) {
            RefillPoints(*lp, *sp);
        } else if (auto* curve = dynamic_cast<TCurve2D*>(lp)) {
            curve->BeginUseProfilePoints();
            RefillPoints(*lp, *sp);
            curve->EndUseProfilePoints();
        }
    }
    // Runs for every pair of 2D objects whether or not points were restored; a primitive with no
    // fixed count that is neither polyline nor curve keeps its points.
    auto* l2 = dynamic_cast<TObject2D*>(&live);
    const auto* s2 = dynamic_cast<const TObject2D*>(&snapshot);
    if (l2 && s2) {
        l2->ClearTransform();
        l2->SetPendingTransform(s2->GetModelTransform());
    }
}

}  // namespace

// Finds objects by ID. The drawing walks its list for every ID; a record of
// many objects (a transform of a whole drawing) looks them up in a map
// built in one walk instead. The map is only for steps that neither add nor
// delete objects.
class TObjectFinder {
public:
    TObjectFinder(const TPZ_01Cmp2D& drawing, std::size_t lookups) : drawing_(drawing) {
        // Below 32 lookups no map is built and Find asks the drawing for each ID; e.g. a restore
        // of 1000 objects walks the list once instead of 1000 times.
        if (lookups < 32) return;
        map_.reserve(static_cast<std::size_t>(drawing.ObjectsCount()));
        // For a repeated ID, emplace keeps the first object found.
        drawing.Objects.ForEach([&](TGraphicObject& o) { map_.emplace(o.ID, &o); });
        built_ = true;
    }
    TGraphicObject* Find(std::int32_t id) const {
        if (!built_) return drawing_.GetObject(id);
        auto it = map_.find(id);
        return it == map_.end() ? nullptr : it->second;
    }

private:
    const TPZ_01Cmp2D& drawing_;
    std::unordered_map<std::int32_t, TGraphicObject*> map_;
    bool built_ = false;
};

// Reads one entry's data in order and performs its steps. Every step
// returns false when it found no object to work on, which ends the replay.
class TUndoRedo::Replay {
public:
    // With `capture`, every object about to change is captured for redo.
    Replay(TPZ_01Cmp2D& drawing, std::span<const std::uint8_t> data,
           std::vector<TRedoAction>* capture = nullptr, const TObjectFinder* finder = nullptr)
        : drawing_(drawing),
          r_(data, "TUndoRedo.Undo: Invalid undo data."),
          capture_(capture),
          finder_(finder) {}

    std::unique_ptr<TGraphicObject> Snapshot() {
        // Returns nullptr at the end of the data, at the -1 marker or for an unregistered class
        // (after a warning); each of these ends the caller's step.
        if (r_.AtEnd()) return nullptr;
        std::int16_t index = r_.ReadI16();
        if (index == kNoObject) return nullptr;
        const TGraphicClass* cls = nullptr;
        try {
            cls = &PZ_00FindClassByIndex(index);
        } catch (const EKernixException&) {
            if (drawing_.Messages)
                drawing_.Messages->Message(MessageKind::Warning, "", std::string(kMsgClassNotFound));
            return nullptr;
        }
        return ReadGraphicObject(*cls, r_, TStreamContext{kCurrentFileVersion, drawing_.Messages});
    }

    bool Restore() {
        auto snap = Snapshot();
        if (!snap) return false;
        // A snapshot whose object is gone is skipped but still returns true, so the replay goes on
        // with the next step.
        if (TGraphicObject* live = finder_ ? finder_->Find(snap->ID) : drawing_.GetObject(snap->ID)) {
            // Captured before RestoreFrom, so redo gets the object as it stood before this undo.
            Capture(TRedoAction::Restore, *live);
            RestoreFrom(*live, *snap);
        }
        return true;
    }
    bool Delete() {
        auto snap = Snapshot();
        if (!snap) return false;
        // The snapshot is read only to consume its bytes and learn the ID.
        DeleteLive(snap->ID);
        return true;
    }
    void DeleteLive(std::int32_t id) {
        // A ReAdd is captured only when the object exists; DeleteObject is called either way.
        if (TGraphicObject* live = drawing_.GetObject(id)) Capture(TRedoAction::ReAdd, *live);
        drawing_.DeleteObject(id);
    }
    bool ReAdd() {
        auto snap = Snapshot();
        if (!snap) return false;
        try {
            // A block reference finds its source block among the drawing's again.
            if (auto* container = dynamic_cast<TContainer2D*>(snap.get()))
                container->UpdateReference(drawing_.SourceBlocks);
            else if (auto* block = dynamic_cast<TBlock2D*>(snap.get()))
                block->UpdateReference(drawing_.SourceBlocks);
        } catch (const ECADListObjNotFound&) {
            if (drawing_.Messages)
                drawing_.Messages->Message(MessageKind::Warning, "", std::string(kMsgSourceBlockNotFound));
            // A block whose source block is missing is dropped with a warning, yet the step counts
            // as done.
            return true;
        }
        std::int32_t id = snap->ID;
        // Read before snap is moved into the drawing.
        std::uint8_t layer = snap->Layer;
        drawing_.AddObjectOnLayer(id, layer, std::move(snap));
        // Redoing a re-add means deleting that ID again.
        if (capture_) capture_->push_back(TRedoAction{TRedoAction::Delete, {}, id, 0});
        return true;
    }
    void MoveToLayer(TGraphicObject& o, std::uint8_t layer) {
        // The current layer is saved before the move, so redo can move the object back to it.
        if (capture_) capture_->push_back(TRedoAction{TRedoAction::SetLayer, {}, o.ID, o.Layer});
        drawing_.MoveObjectToLayer(o, layer);
    }
    // (first, second) of the next pair; false at the end of the data.
    bool Pair(std::int32_t& first, std::int32_t& second) {
        // Fewer than 8 bytes left, including a partial pair, ends the pairs.
        if (r_.Remaining() < 8) return false;
        first = r_.ReadI32();
        second = r_.ReadI32();
        return true;
    }

private:
    void Capture(TRedoAction::TOp op, const TGraphicObject& live) {
        if (!capture_) return;
        TStreamWriter w;
        // The class index goes with the record, so ReplayAction can rebuild the object through a
        // Replay of these bytes.
        SaveObjectWithClass(w, live);
        capture_->push_back(
            TRedoAction{op, std::vector<std::uint8_t>(w.Bytes().begin(), w.Bytes().end()), live.ID, 0});
    }

    TPZ_01Cmp2D& drawing_;
    TStreamReader r_;
    std::vector<TRedoAction>* capture_;
    const TObjectFinder* finder_;
};

void TUndoRedo::Record(std::uint8_t kind, std::span<const std::int32_t> ids, bool joinPrevious) {
    // Cleared first, so even a record that then throws leaves no redo.
    redo_.clear();
    TUndoObj entry;
    entry.Kind = kind;
    // The first entry cannot be joined, since there is nothing before it.
    entry.Joined = joinPrevious && !entries_.empty();
    entry.Count = static_cast<std::int32_t>(ids.size());
    entry.Position = static_cast<std::int64_t>(position_);
    // The data end with the newest entry: what an undone entry left behind is
    // overwritten. The entry is written straight after it, not copied there.
    data_.resize(position_);
    // On a throw the catch below takes the bytes back and trims them to position_, so the buffer
    // keeps its earlier entries and no entry is added.
    TStreamWriter w(std::move(data_));
    try {
        // A record of many objects (a transform of a whole drawing) gets its room at once.
        if (ids.size() >= 1024) w.Reserve(ids.size() * 256);
        if (kind == ukCreate) {
            for (std::int32_t id : ids) {
                // Each ID is written twice, the pair that UndoEntry's ukCreate case reads with
                // Pair.
                w.WriteI32(id);
                w.WriteI32(id);
            }
        } else if (kind == ukMoveToLayer) {
            // An odd last ID is dropped though Count still counts it; e.g. 5 IDs write 2 pairs and
            // the undo loops n / 2 = 2 times.
            for (std::size_t i = 0; i + 1 < ids.size(); i += 2) {
                w.WriteI32(ids[i]);
                w.WriteI32(ids[i + 1]);
            }
        } else {
            const TObjectFinder finder(drawing_, ids.size());
            for (std::int32_t id : ids) {
                TGraphicObject* o = finder.Find(id);
                if (!o) {
                    // The IDs after a missing object are not saved, though Count includes them;
                    // the replay stops at this marker.
                    w.WriteI16(kNoObject);
                    break;
                }
                SaveObjectWithClass(w, *o);
            }
        }
    } catch (...) {
        data_ = w.TakeBytes();
        data_.resize(position_);
        throw;
    }
    data_ = w.TakeBytes();
    position_ = data_.size();
    entries_.push_back(entry);
}

void TUndoRedo::Undo() {
    // Called even when there is nothing to undo.
    if (OnBeforeUndo) OnBeforeUndo();
    if (entries_.empty()) return;
    std::vector<TRedoEntry> step;
    try {
        bool more = true;
        while (more && !entries_.empty()) {
            // Joined is read before UndoEntry pops the entry; e.g. entries A, B with B joined undo
            // B then A, and the step holds [B, A].
            more = entries_.back().Joined;
            UndoEntry(step);
        }
    } catch (...) {
        // The drawing is no longer where the undone steps left it: nothing can be redone.
        redo_.clear();
        drawing_.RepaintViewports();
        throw;
    }
    redo_.push_back(std::move(step));
    drawing_.RepaintViewports();
}

void TUndoRedo::Redo() {
    if (OnBeforeUndo) OnBeforeUndo();
    if (redo_.empty()) return;
    std::vector<TRedoEntry> step = std::move(redo_.back());
    redo_.pop_back();
    // Undone newest first: redone oldest first, each entry's actions backwards.
    for (auto e = step.rbegin(); e != step.rend(); ++e) {
        // Any ReAdd or Delete changes the object list, which would leave a map stale, so only
        // all-restore entries may use one.
        const bool restoresOnly = std::all_of(e->Actions.begin(), e->Actions.end(), [](const TRedoAction& a) {
            return a.Op == TRedoAction::Restore;
        });
        const TObjectFinder finder(drawing_, restoresOnly ? e->Actions.size() : 0);
        for (auto a = e->Actions.rbegin(); a != e->Actions.rend(); ++a) ReplayAction(*a, finder);
        TUndoObj entry = e->Entry;
        // The entry's data are put back at the current position, and the entry gets that position
        // as its new start.
        data_.resize(position_);
        entry.Position = static_cast<std::int64_t>(position_);
        data_.insert(data_.end(), e->Data.begin(), e->Data.end());
        position_ = data_.size();
        entries_.push_back(entry);
    }
    drawing_.RepaintViewports();
}

void TUndoRedo::ReplayAction(const TRedoAction& action, const TObjectFinder& finder) {
    switch (action.Op) {
        case TRedoAction::Restore:
            // No capture: a redo records nothing further to redo.
            Replay(drawing_, action.Snapshot, nullptr, &finder).Restore();
            break;
        case TRedoAction::ReAdd:
            // Skipped when the ID already exists, so no duplicate is added; each case likewise
            // passes over objects that are gone.
            if (!drawing_.GetObject(action.ID)) Replay(drawing_, action.Snapshot).ReAdd();
            break;
        case TRedoAction::Delete:
            if (drawing_.GetObject(action.ID)) drawing_.DeleteObject(action.ID);
            break;
        case TRedoAction::SetLayer:
            if (TGraphicObject* o = drawing_.GetObject(action.ID))
                drawing_.MoveObjectToLayer(*o, action.Layer);
            break;
    }
}

void TUndoRedo::UndoEntry(std::vector<TRedoEntry>& redoStep) {
    const TUndoObj entry = entries_.back();
    entries_.pop_back();
    const std::size_t end = position_;
    // The write position goes back to the entry's start; its bytes stay in data_ until the next
    // Record overwrites them.
    position_ = static_cast<std::size_t>(entry.Position);
    TRedoEntry& redo = redoStep.emplace_back();
    redo.Entry = entry;
    // std::max gives an empty copy when end lies before the start; the copy is taken before the
    // replay, for Redo to put back.
    redo.Data.assign(data_.begin() + static_cast<std::ptrdiff_t>(position_),
                     data_.begin() + static_cast<std::ptrdiff_t>(std::max(end, position_)));
    // Entries that only restore may look their many objects up in a map.
    const bool restoresOnly =
        entry.Kind == ukRestoreN || entry.Kind == ukTrimLines || entry.Kind == ukTrimArcs;
    const TObjectFinder finder(drawing_, restoresOnly ? static_cast<std::size_t>(entry.Count) : 0);
    // The Replay reads only this entry's bytes and captures into its redo actions.
    Replay replay(drawing_, std::span(data_).subspan(position_, redo.Data.size()), &redo.Actions, &finder);

    auto times = [](std::int32_t n, auto step) {
        // Stops at the first step that returns false and returns false, so a following && skips
        // the remaining steps.
        for (std::int32_t i = 0; i < n; ++i)
            if (!step()) return false;
        return true;
    };
    auto restore = [&] { return replay.Restore(); };
    auto remove = [&] { return replay.Delete(); };
    auto reAdd = [&] { return replay.ReAdd(); };
    const std::int32_t n = entry.Count;

    switch (entry.Kind) {
        case ukDelete:
            times(n, reAdd);
            break;
        case ukTrimLines:
            times(n, restore);
            break;
        case ukTrimLineArc:
            times(2, restore);
            break;
        case ukTrimArcs:
            times(n, restore);
            break;  // ends where the data end
        case ukFilletLines:
        case ukFilletArcs:
            // If either restore ends the data, the remove is skipped.
            times(2, restore) && remove();
            break;
        case ukFilletLineArc:
            times(3, restore) && remove();
            break;
        case ukBreak:
            // E.g. n = 5 re-adds 2 then removes 3; n = 2 re-adds 2 only; n = 1 re-adds 1.
            times(std::min(n, 2), reAdd) && (n < 3 || times(n - 2, remove));
            break;
        case ukDivide:
            restore() && remove();
            break;
        case ukJoin:
            restore() && reAdd();
            break;
        case ukExtend:
        case ukEditPrimitive:
            restore();
            break;
        case ukReAddThenDelete:
            if (reAdd()) {
                // The removals are bracketed by BeginUpdate and EndUpdate, the latter also before
                // a rethrow.
                if (drawing_.TreeGeo) drawing_.TreeGeo->BeginUpdate();
                try {
                    times(n - 1, remove);
                } catch (...) {
                    if (drawing_.TreeGeo) drawing_.TreeGeo->EndUpdate();
                    throw;
                }
                if (drawing_.TreeGeo) drawing_.TreeGeo->EndUpdate();
            }
            break;
        case ukDeleteN:
        case ukDeleteN17:
        case ukCopyToLayer:
            times(n, remove);
            break;
        case ukRestoreN:
            times(n, restore);
            break;
        case ukReAddDeletePairs:
            times(n / 2, [&] { return reAdd() && remove(); });
            break;
        case ukDeleteThenReAdd:
            times(n - 1, remove) && reAdd();
            break;
        case ukMoveToLayer: {
            std::int32_t id = 0, layer = 0;
            // Each pair is (object ID, old layer); objects no longer in the drawing are passed
            // over, and the layer is narrowed to 8 bits.
            for (std::int32_t i = 0; i < n / 2 && replay.Pair(id, layer); ++i)
                if (TGraphicObject* o = drawing_.GetObject(id))
                    replay.MoveToLayer(*o, static_cast<std::uint8_t>(layer));
            break;
        }
        case ukSimplify:
            times(n / 2, [&] { return reAdd() && remove(); });
            break;
        case ukCreate: {
            std::int32_t id = 0, again = 0;
            // The second ID of each pair is read only to advance.
            for (std::int32_t i = 0; i < n && replay.Pair(id, again); ++i) replay.DeleteLive(id);
            break;
        }
        // Unknown kinds replay nothing, but the entry is still removed and an empty redo entry
        // kept.
        default:
            break;
    }
}

}  // namespace vornik
