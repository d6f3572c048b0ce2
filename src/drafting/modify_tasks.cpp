// The modify commands' states: each works once, in its constructor.
#include "drafting/modify_tasks.h"

#include "config/reporting.h"
#include "drafting/view_port.h"
#include "model/drawing.h"

namespace vornik {

// The base constructor only passes the parameter on. Each derived constructor body does the
// command's whole work after it.
TPZ_00ModifyState::TPZ_00ModifyState(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next)
    : TPZ_00Task(owner, param, next) {}

// The IDs come out in the order the selection was built, so ids[0] is the first pick; the
// two-object commands pair it with PickPoints[0]. Any other parameter yields an empty list, which
// Ready then refuses.
std::vector<std::int32_t> TPZ_00ModifyState::SelectedIds() const {
    std::vector<std::int32_t> ids;
    if (auto* p = dynamic_cast<TPZ_50SelectObjectsParam*>(Param))
        for (TGraphicObject* o : p->Selected()) ids.push_back(o->ID);
    return ids;
}

TEditTarget TPZ_00ModifyState::Target() const {
    return TEditTarget{*Prog().Drawing, Prog().UndoRedo};
}

// An empty TextKeys means there is nothing to show. When OnMessage is set, it alone gets the keys.
// Otherwise the keys become language texts joined by line breaks and go to Messages as a warning,
// with an empty caption for an empty CaptionKey. With neither set, the message is dropped.
void TPZ_00ModifyState::Report(const TEditResult& r) const {
    if (r.TextKeys.empty()) return;
    TPZ_00Prog& prog = Prog();
    if (prog.Modify.OnMessage) {
        prog.Modify.OnMessage(r.CaptionKey, r.TextKeys);
        return;
    }
    if (!prog.Messages) return;
    std::string text;
    for (const std::string& key : r.TextKeys) text += (text.empty() ? "" : "\n") + prog.StringText(key);
    prog.Messages->Message(MessageKind::Warning, r.CaptionKey.empty() ? "" : prog.StringText(r.CaptionKey),
                           text);
}

// End runs whether or not the command changed anything. It clears the view's selection marks and
// hands next the default state, so the operation always finishes here.
void TPZ_00ModifyState::End(TCADStateClass& next) {
    FreeParam();
    Owner.RequestRepaint();
    if (ICADViewPort* view = Owner.ViewPort()) view->SetSelection({}, false);
    next = Owner.DefaultState();
}

namespace {

// A command runs only with a drawing and at least `needed` IDs. For example, a trim whose
// selection holds a single object has 1 < 2 and changes nothing.
bool Ready(const TPZ_00Prog& prog, const std::vector<std::int32_t>& ids, std::size_t needed) {
    return prog.Drawing && ids.size() >= needed;
}

}  // namespace

// Defines a modify state's constructor: it registers the state class and forwards to the base. The
// brace block written after each use of the macro is the constructor body.
#define VORNIK_MODIFY_CONSTRUCTOR(Cls)                                             \
    VORNIK_DEFINE_CAD_STATE(Cls)                                                   \
    Cls::Cls(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next) \
        : TPZ_00ModifyState(owner, param, next)

VORNIK_MODIFY_CONSTRUCTOR(TPZ2D_Trim) {
    const auto ids = SelectedIds();
    // The pick points go in the same order as the IDs, each the cursor point of its pick.
    if (Ready(Prog(), ids, 2))
        Report(TrimObjects(Target(), ids[0], ids[1], Prog().PickPoints[0], Prog().PickPoints[1]));
    End(next);
}

VORNIK_MODIFY_CONSTRUCTOR(TPZ2D_Break) {
    const auto ids = SelectedIds();
    if (Ready(Prog(), ids, 2)) {
        const TEditResult r = BreakObjects(Target(), ids[0], ids[1]);
        Report(r);
        // The message, if any, is shown first. The marks are forwarded only when there are some
        // and OnBreakMarks is set.
        if (!r.Marks.empty() && Prog().Modify.OnBreakMarks) Prog().Modify.OnBreakMarks(r.Marks);
    }
    End(next);
}

VORNIK_MODIFY_CONSTRUCTOR(TPZ2D_Divide) {
    const auto ids = SelectedIds();
    if (Ready(Prog(), ids, 1)) Report(DivideObject(Target(), ids[0]));
    End(next);
}

VORNIK_MODIFY_CONSTRUCTOR(TPZ2D_Join) {
    const auto ids = SelectedIds();
    if (Ready(Prog(), ids, 2)) Report(JoinObjects(Target(), ids[0], ids[1]));
    End(next);
}

VORNIK_MODIFY_CONSTRUCTOR(TPZ2D_Extend) {
    const auto ids = SelectedIds();
    // The pick point is the snapped cursor point at the moment this state starts, not a stored
    // pick. ExtendLength is read at that same moment.
    if (Ready(Prog(), ids, 1))
        Report(ExtendObject(Target(), ids[0], Prog().SnappedCursorPoint(), Prog().Modify.ExtendLength));
    End(next);
}

VORNIK_MODIFY_CONSTRUCTOR(TPZ2D_Fillet) {
    const auto ids = SelectedIds();
    if (Ready(Prog(), ids, 2))
        Report(FilletObjects(Target(), ids[0], ids[1], Prog().PickPoints[0], Prog().PickPoints[1],
                             Prog().Modify.FilletRadius));
    End(next);
}

VORNIK_MODIFY_CONSTRUCTOR(TMyArcoTan2) {
    const auto ids = SelectedIds();
    // Uses the same radius field as the fillet.
    if (Ready(Prog(), ids, 2))
        Report(CircleTouchingObjects(Target(), ids[0], ids[1], Prog().PickPoints[0], Prog().PickPoints[1],
                                     Prog().Modify.FilletRadius));
    End(next);
}

VORNIK_MODIFY_CONSTRUCTOR(TPZ2D_Esplode) {
    const auto ids = SelectedIds();
    if (Ready(Prog(), ids, 1)) {
        // The explode result bypasses Report: it goes only to OnExplodeReport, even when it counts
        // nothing, and is dropped when the callback is unset.
        const TExplodeReport r = ExplodeObjects(Target(), ids);
        if (Prog().Modify.OnExplodeReport) Prog().Modify.OnExplodeReport(r);
    }
    End(next);
}

VORNIK_MODIFY_CONSTRUCTOR(TMyCancella) {
    const auto ids = SelectedIds();
    // Delete reports nothing, whatever the outcome.
    if (Ready(Prog(), ids, 1)) DeleteObjects(Target(), ids);
    End(next);
}

VORNIK_MODIFY_CONSTRUCTOR(TMyRiducePoly) {
    const auto ids = SelectedIds();
    if (Ready(Prog(), ids, 1)) {
        const TSimplifyReport r = SimplifyPolylines(Target(), ids, Prog().Modify.SimplifyTolerance);
        if (Prog().Modify.OnSimplifyReport) Prog().Modify.OnSimplifyReport(r);
    }
    End(next);
}

VORNIK_MODIFY_CONSTRUCTOR(TPZ2d_MuoveInLayer) {
    const auto ids = SelectedIds();
    if (Ready(Prog(), ids, 1)) {
        const std::uint8_t layer = Prog().Modify.TargetLayer;
        // The count of objects the drawing change reports is passed on, along with the layer read
        // before the change.
        const int n = MoveObjectsToLayer(Target(), ids, layer);
        if (Prog().Modify.OnLayerReport) Prog().Modify.OnLayerReport(false, n, layer);
    }
    End(next);
}

VORNIK_MODIFY_CONSTRUCTOR(TPZ2d_CopiaInLayer) {
    const auto ids = SelectedIds();
    if (Ready(Prog(), ids, 1)) {
        const std::uint8_t layer = Prog().Modify.TargetLayer;
        const int n = CopyObjectsToLayer(Target(), ids, layer);
        if (Prog().Modify.OnLayerReport) Prog().Modify.OnLayerReport(true, n, layer);
    }
    End(next);
}

}  // namespace vornik
