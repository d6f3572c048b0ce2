/*
 * Runs the drafting state machine. An operation is a chain of state objects: each is created from
 * its class, fed events, and replaced by the class it hands back in `next` until the default idle
 * state is reached. LaunchOperation starts an operation and halts any running one. DispatchEvent
 * moves the current state along. InterruptOperation parks a suspendable running state and runs
 * another operation on top, and FinishOperation then either resumes the parked state or returns to
 * idle. A parameter object passes from state to state; FreeParam deletes it unless the suspended
 * state still holds it. Exceptions from constructors and event handlers end in RecoverOperation
 * and OnException.
 */
#include "drafting/cad_prog.h"

#include <optional>

#include "config/language.h"
#include "drafting/view_port.h"
#include "geometry/exceptions.h"

namespace vornik {

std::uint8_t ButtonFromShift(TShiftState shift) {
    // When several buttons are down, left wins over right, and right over middle.
    if (shift & ssLeft) return kButtonLeft;
    if (shift & ssRight) return kButtonRight;
    if (shift & ssMiddle) return kButtonMiddle;
    return kButtonNone;
}

// ---- states ----

TPZ_00State::TPZ_00State(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next)
    : Owner(owner), Param(param) {
    SetDescription("");
    // A null next means the new state stays current until an event moves it on.
    next = nullptr;
}

bool TPZ_00State::ProcessEvent(TCADEventKind, std::uint8_t, std::uint16_t, TShiftState, TCADStateClass&) {
    // By default every event is ignored; false means no transition.
    return false;
}

void TPZ_00State::StopState() {
    FreeParam();
}

void TPZ_00State::ResumeState(TCADStateClass, TPZ_00CADPrgParam*) {}

void TPZ_00State::SetDescription(const std::string& text) {
    description_ = text;
    Owner.Description = text;
    if (Owner.OnDescriptionChanged) Owner.OnDescriptionChanged(Owner);
}

void TPZ_00State::SetDescriptionKey(std::string_view key) {
    SetDescription(Owner.StringText(key));
}

void TPZ_00State::FreeParam() {
    Owner.FreeParam(Param);
    Param = nullptr;
}

// With an AfterState, the parameter is kept for that state; without one it is freed and the chain
// returns to idle.
bool TPZ_00State::EndTask(TCADStateClass& next) {
    if (Param && Param->AfterState) {
        next = Param->AfterState;
        return true;
    }
    FreeParam();
    next = Owner.DefaultState();
    return true;
}

VORNIK_DEFINE_CAD_STATE(TPZ_00CADIdleState)

TPZ_00CADIdleState::TPZ_00CADIdleState(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next)
    : TPZ_00State(owner, param, next) {
    // The idle state must be created without a parameter; one still present means a task leaked
    // it.
    if (param) throw EKernixException("TCADIdleState.Create: Non all objects were destroied");
}

// ---- program ----

TPZ_00CADProg::TPZ_00CADProg() {
    TCADStateClass next = nullptr;
    currentState_ = TPZ_00CADIdleState::StaticClass()->Create(*this, nullptr, next);
}

TPZ_00CADProg::~TPZ_00CADProg() {
    OnDescriptionChanged = nullptr;
    OnEndOperation = nullptr;
    // When the current state holds the suspended state's parameter, only the suspended state
    // stops, so that parameter is freed once.
    if (currentState_ && currentState_->Param && !IsLentParam(currentState_->Param))
        currentState_->StopState();
    if (suspendedState_) suspendedState_->StopState();
    currentState_.reset();
    suspendedState_.reset();
}

TCADStateClass TPZ_00CADProg::DefaultState() const {
    return TPZ_00CADIdleState::StaticClass();
}

std::string TPZ_00CADProg::StringText(std::string_view key) const {
    return Language ? Language->StringText(key) : std::string();
}

bool TPZ_00CADProg::IsLentParam(const TPZ_00CADPrgParam* param) const {
    return param && suspendedState_ && suspendedState_->Param == param;
}

void TPZ_00CADProg::FreeParam(TPZ_00CADPrgParam* param) {
    // A parameter still held by the suspended state is left for it to free; null is ignored.
    if (param && !IsLentParam(param)) delete param;
}

void TPZ_00CADProg::Report(const std::exception& e) {
    if (OnException) OnException(e.what());
}

bool TPZ_00CADProg::CreateState(TCADStateClass cls, TPZ_00CADPrgParam* param, TCADStateClass& next) {
    next = nullptr;
    try {
        currentState_ = cls->Create(*this, param, next);
    } catch (const std::exception& e) {
        // Constructors check their parameter before they take it over, so
        // the handed-on parameter is still whole and belongs to nobody now.
        currentState_.reset();
        FreeParam(param);
        RecoverOperation();
        Report(e);
        return false;
    }
    return true;
}

bool TPZ_00CADProg::LaunchOperation(TCADStateClass operation, std::unique_ptr<TPZ_00CADPrgParam> param) {
    // No operation may start while another is suspended under an interrupting one.
    if (suspended_) return false;
    if (busy_) HaltOperation();
    // Launching the default state itself does not count as busy, so FinishOperation's relaunch of
    // idle leaves busy_ false.
    busy_ = operation != DefaultState();
    CurrentOperation = busy_ ? operation : nullptr;
    if (OnStartOperation && busy_) OnStartOperation(*this, operation, param.get());
    CreationLoop(operation, param.release(), LoopKind::Launch);
    return true;
}

void TPZ_00CADProg::CreationLoop(TCADStateClass operation, TPZ_00CADPrgParam* param, LoopKind kind) {
    TCADStateClass next = operation;
    std::optional<bool> suspendable;
    do {
        // Reaching idle from a real operation ends it. An interrupting operation resumes the
        // suspended one through FinishOperation; a launched one reports its end first.
        if (operation != DefaultState() && next == DefaultState()) {
            TPZ_00CADPrgParam* p = currentState_ ? currentState_->Param : nullptr;
            if (kind == LoopKind::Interrupt) {
                FinishOperation(operation, p);
            } else {
                if (OnEndOperation) OnEndOperation(*this, CurrentOperation, p);
                FinishOperation(nullptr, nullptr);
            }
            return;
        }
        currentState_.reset();
        TCADStateClass cls = next;
        if (!CreateState(cls, param, next)) return;
        TPZ_00State& s = *currentState_;
        // The operation's first state decides whether the chain may be interrupted. States of
        // other classes created in the same loop inherit that flag, while a later state of the
        // operation's own class keeps its own.
        if (cls == operation) {
            if (!suspendable) suspendable = s.Suspendable;
        } else {
            s.Suspendable = suspendable.value_or(true);
        }
        // The state may have replaced or taken over the parameter, and the next state receives
        // what it holds now.
        param = s.Param;
        if (OnEnterState) OnEnterState(*this, s);
    } while (next);
}

void TPZ_00CADProg::DispatchEvent(TCADEventKind event, std::uint8_t mouseButton, std::uint16_t key,
                                  TShiftState shift) {
    if (IgnoreEvents || !currentState_) return;
    TCADStateClass next = nullptr;
    try {
        // A false answer keeps the current state, and no exit callback runs.
        if (!currentState_->ProcessEvent(event, mouseButton, key, shift, next)) return;
    } catch (const std::exception& e) {
        RecoverOperation();
        Report(e);
        return;
    }
    if (OnExitState) OnExitState(*this, *currentState_);
    do {
        TPZ_00CADPrgParam* param = currentState_->Param;
        TCADStateClass cls = currentState_->Class();
        const bool suspendable = currentState_->Suspendable;
        // A handled event with no next class, or with the default class, ends the operation.
        if (!next || next == DefaultState()) {
            // The end of an interrupting view operation resumes the suspended
            // one, which goes on: its end-of-command reactions must not run.
            if (OnEndOperation && !suspended_) OnEndOperation(*this, CurrentOperation, param);
            FinishOperation(cls, param);
            return;
        }
        currentState_.reset();
        if (!CreateState(next, param, next)) return;
        // Each following state inherits the parameter and the Suspendable flag of the state it
        // replaces.
        currentState_->Suspendable = suspendable;
        if (OnEnterState) OnEnterState(*this, *currentState_);
    } while (next);
}

void TPZ_00CADProg::FinishOperation(TCADStateClass endedOperation, TPZ_00CADPrgParam* endedParam) {
    // With neither a current nor a suspended state left, the idle state is rebuilt from scratch
    // and a busy operation is reported as ended without a parameter.
    if (!currentState_ && !suspended_) {
        // A state's constructor failed: nothing is left of the operation.
        const bool wasBusy = busy_;
        TCADStateClass op = CurrentOperation;
        busy_ = false;
        CurrentOperation = nullptr;
        IgnoreEvents = false;
        if (viewPort_) viewPort_->ClearFeedback();
        if (wasBusy && OnEndOperation) OnEndOperation(*this, op, nullptr);
        TCADStateClass next = nullptr;
        currentState_ = DefaultState()->Create(*this, nullptr, next);
        OperationEnded();
        if (OnIdle) OnIdle(*this);
        return;
    }
    if (suspended_) {
        currentState_.reset();
        currentState_ = std::move(suspendedState_);
        CurrentOperation = suspendedOperation_;
        suspendedOperation_ = nullptr;
        suspended_ = false;
        // Setting the saved description again notifies the owner, whose Description still shows
        // the interrupting task's text.
        currentState_->SetDescription(currentState_->Description());
        if (viewPort_) viewPort_->ClearFeedback();
        if (repaintPending_) {
            if (viewPort_) viewPort_->Repaint();
            repaintPending_ = false;
        }
        currentState_->ResumeState(endedOperation, endedParam);
        // The ended parameter is deleted unless the resumed state holds it, as it does when the
        // interruption borrowed it.
        if (endedParam && endedParam != currentState_->Param) delete endedParam;
        OperationEnded();
        // The resumed task draws its feedback again.
        DispatchEvent(cevInvalidate, 0, 0, 0);
        return;
    }
    busy_ = false;
    // Nothing is suspended here, so FreeParam deletes the parameter.
    if (currentState_->Param) {
        FreeParam(currentState_->Param);
        currentState_->Param = nullptr;
    }
    currentState_.reset();
    CurrentOperation = nullptr;
    if (viewPort_) viewPort_->ClearFeedback();
    if (repaintPending_) {
        if (viewPort_) viewPort_->Repaint();
        repaintPending_ = false;
    }
    IgnoreEvents = false;
    LaunchOperation(DefaultState(), nullptr);
    OperationEnded();
    if (OnIdle) OnIdle(*this);
}

void TPZ_00CADProg::CancelOperation() {
    if (!Busy()) return;
    // The state first gets a chance to react to the cancel. If that already ended the operation,
    // HaltOperation finds nothing busy.
    PostUserEvent(ucCancel);
    HaltOperation();
}

void TPZ_00CADProg::HaltOperation() {
    if (!busy_ || !currentState_) return;
    // The base StopState frees and clears Param, so FinishOperation then receives no parameter
    // unless an override keeps it.
    currentState_->StopState();
    FinishOperation(currentState_->Class(), currentState_->Param);
    if (OnStopOperation) OnStopOperation(*this, nullptr, nullptr);
}

bool TPZ_00CADProg::InterruptOperation(TCADStateClass operation, std::unique_ptr<TPZ_00CADPrgParam> param) {
    // Only one interruption at a time, and only over a state marked suspendable.
    if (suspended_ || (currentState_ && !currentState_->Suspendable)) return false;
    // With nothing running, the operation simply launches, and false reports that nothing was
    // suspended.
    if (!busy_) {
        LaunchOperation(operation, std::move(param));
        return false;
    }
    suspendedState_ = std::move(currentState_);
    suspendedOperation_ = CurrentOperation;
    suspended_ = true;
    // Without its own parameter, the interrupting operation borrows the suspended state's one;
    // IsLentParam then keeps FreeParam from deleting it.
    TPZ_00CADPrgParam* p = param ? param.release() : suspendedState_->Param;
    if (viewPort_) viewPort_->ClearFeedback();
    CreationLoop(operation, p, LoopKind::Interrupt);
    return true;
}

void TPZ_00CADProg::PostUserEvent(std::uint16_t code) {
    // Events reach the state only while a view port is attached.
    if (!viewPort_) return;
    DispatchEvent(cevUser, 0, code, 0);
}

void TPZ_00CADProg::PostCADEvent(TCADEventKind event, std::uint8_t button, std::uint16_t key,
                                 TShiftState shift) {
    if (!viewPort_) return;
    DispatchEvent(event, button, key, shift);
}

void TPZ_00CADProg::RecoverOperation() {
    IgnoreEvents = false;
    // Without a current state, for example after a failed constructor, FinishOperation's first
    // branch rebuilds the idle state.
    if (currentState_) {
        currentState_->StopState();
        FinishOperation(currentState_->Class(), currentState_->Param);
    } else {
        FinishOperation(nullptr, nullptr);
    }
}

}  // namespace vornik
