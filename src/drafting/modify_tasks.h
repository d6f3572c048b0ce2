#pragma once
// The modify commands' states. Each runs after a selection task (the
// selection's AfterState names it) and does all its work in its
// constructor: it takes the objects of the TPZ_50SelectObjectsParam in
// selection order, calls the drawing change of model/edit with the values of
// TPZ_00Prog::Modify, reports through its callbacks, frees the parameter,
// asks for a repaint and ends the operation. Any other parameter ends the
// operation without a change.
//
// Starting a command (object snap off, Prog.UsaSnap = false):
//   trim, break, join, fillet: LaunchOperation(TPZ_50Seleziona2Ogg, a
//     TPZ_50SelectObjectsParam whose AfterState is TPZ2D_Trim::StaticClass() ...);
//   divide, extend: TPZ_50Seleziona1Ogg with AfterState TPZ2D_Divide / TPZ2D_Extend;
//   explode, delete, simplify, move/copy to layer: TPZ_50SelectObjects (pick,
//     ended by ucDone) or TPZ_51WinSelectObjects with a TPZ_51WinSelectObjectsParam
//     and AfterState TPZ2D_Esplode, TMyCancella, TMyRiducePoly,
//     TPZ2d_MuoveInLayer or TPZ2d_CopiaInLayer.
// Delete small entities needs no state: FindSmallObjects / DeleteSmallObjects.
#include "drafting/tasks.h"

namespace vornik {

// The common part: the work is done in the constructor by Run.
class TPZ_00ModifyState : public TPZ_00Task {
public:
    bool ProcessEvent(TCADEventKind, std::uint8_t, std::uint16_t, TShiftState, TCADStateClass&) override {
        return false;
    }

protected:
    TPZ_00ModifyState(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next);
    // The selected objects' IDs in selection order; empty for another parameter.
    std::vector<std::int32_t> SelectedIds() const;
    TEditTarget Target() const;
    // Shows the result's message when it has one.
    void Report(const TEditResult& r) const;
    // Frees the parameter, requests the repaint and ends the operation.
    void End(TCADStateClass& next);
};

#define VORNIK_MODIFY_STATE(Cls) \
    VORNIK_CAD_STATE(Cls)        \
    Cls(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next);

class TPZ2D_Trim : public TPZ_00ModifyState {
    VORNIK_MODIFY_STATE(TPZ2D_Trim)
};
class TPZ2D_Break : public TPZ_00ModifyState {
    VORNIK_MODIFY_STATE(TPZ2D_Break)
};
class TPZ2D_Divide : public TPZ_00ModifyState {
    VORNIK_MODIFY_STATE(TPZ2D_Divide)
};
class TPZ2D_Join : public TPZ_00ModifyState {
    VORNIK_MODIFY_STATE(TPZ2D_Join)
};
// The length is Modify.ExtendLength, the pick point the snapped cursor point.
class TPZ2D_Extend : public TPZ_00ModifyState {
    VORNIK_MODIFY_STATE(TPZ2D_Extend)
};
// The radius is Modify.FilletRadius.
class TPZ2D_Fillet : public TPZ_00ModifyState {
    VORNIK_MODIFY_STATE(TPZ2D_Fillet)
};
// The circle of radius Modify.FilletRadius touching the two picked objects
// where their fillet would lie; the objects stay.
class TMyArcoTan2 : public TPZ_00ModifyState {
    VORNIK_MODIFY_STATE(TMyArcoTan2)
};
// Reports through Modify.OnExplodeReport.
class TPZ2D_Esplode : public TPZ_00ModifyState {
    VORNIK_MODIFY_STATE(TPZ2D_Esplode)
};
class TMyCancella : public TPZ_00ModifyState {
    VORNIK_MODIFY_STATE(TMyCancella)
};
// The tolerance is Modify.SimplifyTolerance; reports through Modify.OnSimplifyReport.
class TMyRiducePoly : public TPZ_00ModifyState {
    VORNIK_MODIFY_STATE(TMyRiducePoly)
};
// The layer is Modify.TargetLayer; reports through Modify.OnLayerReport.
class TPZ2d_MuoveInLayer : public TPZ_00ModifyState {
    VORNIK_MODIFY_STATE(TPZ2d_MuoveInLayer)
};
class TPZ2d_CopiaInLayer : public TPZ_00ModifyState {
    VORNIK_MODIFY_STATE(TPZ2d_CopiaInLayer)
};

}  // namespace vornik
