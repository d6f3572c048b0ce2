/*
 * Defines the two machining view states. The chaining state takes the selection handed over in its
 * parameter, clears the view's selection and returns to the program's default state before calling
 * OnChain. The tab placement state turns mouse moves, left clicks and the Done or Cancel user
 * events into calls of its parameter's Nearest, Preview and Commit callbacks, keeping the tab
 * under the cursor in Pending.
 */
#include "app/machining/machining_tasks.h"

#include "drafting/view_port.h"

namespace vornik {

VORNIK_DEFINE_CAD_STATE(TSelezioneInCatena)

TSelezioneInCatena::TSelezioneInCatena(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next)
    : TPZ_00Task(owner, param, next) {
    auto& p = ParamAs<TChainSelectParam>(param, "TSelezioneInCatena: Invalid param");
    // The selection is copied and OnChain moved out before FreeParam, so neither is read from the
    // parameter afterwards.
    const std::vector<TGraphicObject*> selected = p.Selected();
    if (Owner.ViewPort()) Owner.ViewPort()->SetSelection({}, false);
    auto chain = std::move(p.OnChain);
    FreeParam();
    // With next set to the default state this state ends at once; ProcessEvent never handles an
    // event.
    next = Owner.DefaultState();
    if (chain) chain(selected);
}

bool TSelezioneInCatena::ProcessEvent(TCADEventKind, std::uint8_t, std::uint16_t, TShiftState,
                                      TCADStateClass&) {
    return false;
}

VORNIK_DEFINE_CAD_STATE(TMuoveDinamico)

TMuoveDinamico::TMuoveDinamico(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next)
    : TPZ_00Task(owner, param, next) {
    ParamAs<TMuoveDinamicoParam>(param, "TMuoveDinamico: Invalid param");
    SetDescriptionKey("487");
    Owner.UsaSnap = false;
}

bool TMuoveDinamico::ProcessEvent(TCADEventKind event, std::uint8_t mouseButton, std::uint16_t key,
                                  TShiftState, TCADStateClass& next) {
    auto& p = static_cast<TMuoveDinamicoParam&>(*Param);
    // follow recomputes Pending from the cursor point, empty when Nearest is unset or finds no
    // chain, and hands it or null to Preview so the marker tracks the cursor or disappears.
    auto follow = [&] {
        const TPoint2D c = Prog().CursorPoint;
        p.Pending = p.Nearest ? p.Nearest({c.X, c.Y}) : std::nullopt;
        if (p.Preview) p.Preview(p.Pending ? &*p.Pending : nullptr);
    };
    switch (event) {
        case cevMouseMove:
            follow();
            return false;
        case cevMouseDown:
            if (mouseButton != kButtonLeft) return false;
            follow();
            // The click first follows the cursor, so the tab committed is the one at the click
            // point; Pending is then cleared until the next move.
            if (p.Pending && p.Commit) p.Commit(*p.Pending);
            p.Pending.reset();
            return false;
        case cevUser:
            if (key == ucDone || key == ucCancel) {
                // Preview(nullptr) removes the pending marker before the task ends.
                if (p.Preview) p.Preview(nullptr);
                return EndTask(next);
            }
            return false;
        default:
            return false;
    }
}

}  // namespace vornik
