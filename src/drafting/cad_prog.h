#pragma once
// The CAD program: every interactive command of the drawing view runs as an
// operation, a chain of small state objects that receive the view's mouse,
// key and user events and pick the state that comes next. One view operation
// (zoom window, pan) may interrupt a running one and hand control back when it
// ends. This part knows no view type: the view is reached through
// ICADViewPort (drafting/view_port.h).
//
// Ownership of parameters: an operation's parameter object travels from state
// to state and belongs to the state that holds it. A parameter lent to an
// interrupting operation stays owned by the suspended state.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "geometry/point.h"

namespace vornik {

class TPZ_00State;
class TPZ_00CADProg;
class TPZ_00CADPrgParam;
class TGraphicObject;
class ICADViewPort;
class TLanguage;

// A state class: its name and its virtual constructor. Operations are named
// by the class of their first state.
struct TCADStateInfo;
using TCADStateClass = const TCADStateInfo*;
struct TCADStateInfo {
    std::string_view Name;
    // Makes the state; the constructor may set `next` to redirect at once.
    std::unique_ptr<TPZ_00State> (*Create)(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param,
                                           TCADStateClass& next);
};

#define VORNIK_CAD_STATE(Cls)               \
public:                                     \
    static TCADStateClass StaticClass();    \
    TCADStateClass Class() const override { \
        return StaticClass();               \
    }

#define VORNIK_DEFINE_CAD_STATE(Cls)                                                                        \
    TCADStateClass Cls::StaticClass() {                                                                     \
        static const TCADStateInfo info{                                                                    \
            #Cls,                                                                                           \
            [](TPZ_00CADProg& o, TPZ_00CADPrgParam* p, TCADStateClass& n) -> std::unique_ptr<TPZ_00State> { \
                return std::make_unique<Cls>(o, p, n);                                                      \
            }};                                                                                             \
        return &info;                                                                                       \
    }

// The kind of event a state receives.
enum TCADEventKind : std::uint8_t {
    cevMouseMove = 0,
    cevMouseDown = 1,
    cevMouseUp = 2,
    cevDoubleClick = 3,
    cevKeyDown = 4,
    cevKeyUp = 5,
    cevInvalidate = 6,
    cevUser = 7,
};

// Mouse button codes passed with events.
inline constexpr std::uint8_t kButtonNone = 0;
inline constexpr std::uint8_t kButtonLeft = 1;
inline constexpr std::uint8_t kButtonRight = 2;
inline constexpr std::uint8_t kButtonMiddle = 3;

// Shift state bits.
using TShiftState = std::uint8_t;
inline constexpr TShiftState ssShift = 1;
inline constexpr TShiftState ssAlt = 2;
inline constexpr TShiftState ssCtrl = 4;
inline constexpr TShiftState ssLeft = 8;
inline constexpr TShiftState ssRight = 16;
inline constexpr TShiftState ssMiddle = 32;
inline constexpr TShiftState ssDouble = 64;

// User codes carried by cevUser in the key argument.
enum TCADUserCode : std::uint16_t {
    ucDone = 1,
    ucCancel = 2,
    ucClosePath = 3,
    ucRotateEdited = 4,
    ucScaleEdited = 5,
    ucTranslateEdited = 6,
    ucUndoPoint = 7,
    ucMirrorAxisChanged = 8,
};

// The button code of a move or key event: the held button from the shift state.
std::uint8_t ButtonFromShift(TShiftState shift);

// The parameter object of an operation.
class TPZ_00CADPrgParam {
public:
    virtual ~TPZ_00CADPrgParam() = default;
    TPZ_00CADPrgParam() = default;
    TPZ_00CADPrgParam(const TPZ_00CADPrgParam&) = delete;
    TPZ_00CADPrgParam& operator=(const TPZ_00CADPrgParam&) = delete;

    // The state to continue with when the task is complete; none: back to idle.
    TCADStateClass AfterState = nullptr;
    // Hands a picked object to the next state; not owned.
    TGraphicObject* UserObject = nullptr;
};

// The base of every task parameter.
class TPZ_00CommonParam : public TPZ_00CADPrgParam {};

class TPZ_00State {
public:
    // Stores owner and parameter, Suspendable true, an empty prompt (which
    // notifies the owner) and no next state.
    TPZ_00State(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next);
    // Does not free Param: the program hands it on or frees it.
    virtual ~TPZ_00State() = default;
    TPZ_00State(const TPZ_00State&) = delete;
    TPZ_00State& operator=(const TPZ_00State&) = delete;

    virtual TCADStateClass Class() const = 0;

    // True when the state wants a transition: to `next`, or the end of the
    // operation when `next` is none or the idle state. May throw; the program
    // then ends the operation.
    virtual bool ProcessEvent(TCADEventKind event, std::uint8_t mouseButton, std::uint16_t key,
                              TShiftState shift, TCADStateClass& next);
    // The operation is halted or ended after a failure: frees Param (unless
    // it is lent by a suspended state).
    virtual void StopState();
    // The interrupting operation ended.
    virtual void ResumeState(TCADStateClass endedOperation, TPZ_00CADPrgParam* endedParam);

    TPZ_00CADProg& Owner;
    TPZ_00CADPrgParam* Param;
    bool Suspendable = true;

    const std::string& Description() const { return description_; }
    // Stores the prompt and raises the owner's OnDescriptionChanged.
    void SetDescription(const std::string& text);
    // The prompt from the language file (section [String]).
    void SetDescriptionKey(std::string_view key);

protected:
    // Frees Param unless lent, and sets it to none.
    void FreeParam();
    // The end of a task: `next` becomes the parameter's AfterState, or the
    // idle state after the parameter is freed. Returns true.
    bool EndTask(TCADStateClass& next);

private:
    std::string description_;
};

// The idle state: handles nothing.
class TPZ_00CADIdleState : public TPZ_00State {
    VORNIK_CAD_STATE(TPZ_00CADIdleState)
public:
    // Throws EKernixException "TCADIdleState.Create: Non all objects were
    // destroied" when given a parameter.
    TPZ_00CADIdleState(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next);
};

class TPZ_00CADProg {
public:
    TPZ_00CADProg();
    virtual ~TPZ_00CADProg();
    TPZ_00CADProg(const TPZ_00CADProg&) = delete;
    TPZ_00CADProg& operator=(const TPZ_00CADProg&) = delete;

    // The bound view; while none no event is delivered.
    ICADViewPort* ViewPort() const { return viewPort_; }
    void SetViewPort(ICADViewPort* view) { viewPort_ = view; }
    // Texts of prompts and messages; none gives empty texts.
    const TLanguage* Language = nullptr;
    std::string StringText(std::string_view key) const;

    bool Busy() const { return busy_; }
    bool Suspended() const { return suspended_; }

    bool Snap2Grid = false;  // grid snap
    bool UsaSnap = false;    // object snap allowed by the running command
    bool UseOrto = false;    // orthogonal constraint
    double XSnap = 10.0, YSnap = 10.0;
    std::uint32_t CursorColor = 8421504;
    bool RefreshAfterOperation = true;
    bool IgnoreEvents = false;  // re-entrancy guard: events are dropped while set
    std::uint16_t HeldKey = 0;
    // The prompt set last by a state (also while that state is being built).
    std::string Description;

    TCADStateClass DefaultState() const;
    TPZ_00State* CurrentState() const { return currentState_.get(); }
    TPZ_00State* SuspendedState() const { return suspendedState_.get(); }
    TCADStateClass CurrentOperation = nullptr;
    TCADStateClass SuspendedOperation() const { return suspendedOperation_; }

    std::function<void(TPZ_00CADProg&, TPZ_00State&)> OnEnterState, OnExitState;
    std::function<void(TPZ_00CADProg&, TCADStateClass, TPZ_00CADPrgParam*)> OnStartOperation, OnEndOperation,
        OnStopOperation;
    std::function<void(TPZ_00CADProg&)> OnIdle, OnDescriptionChanged, OnInvalidated;
    // The message of an exception that ended an operation (the application
    // shows it); none drops it.
    std::function<void(const std::string&)> OnException;

    // Starts an operation, halting a running one first. False (the parameter
    // freed) while an operation is suspended.
    bool LaunchOperation(TCADStateClass operation, std::unique_ptr<TPZ_00CADPrgParam> param = nullptr);
    // Stops the running operation; nothing when idle.
    void HaltOperation();
    // Tells the running operation Cancel (its clean-up) and stops it; nothing
    // when idle. What a new command does to the one it replaces.
    void CancelOperation();
    // Suspends the running operation and runs `operation`; when idle it is
    // only launched (false). False when suspended or the current state is not
    // suspendable. Without a parameter the suspended state's one is lent.
    bool InterruptOperation(TCADStateClass operation, std::unique_ptr<TPZ_00CADPrgParam> param = nullptr);
    void PostUserEvent(std::uint16_t code);
    // button: kButtonLeft, kButtonRight or kButtonMiddle.
    void PostCADEvent(TCADEventKind event, std::uint8_t button, std::uint16_t key, TShiftState shift);
    void RequestRepaint() { repaintPending_ = true; }
    bool RepaintPending() const { return repaintPending_; }
    // Ends the current operation after an exception.
    void RecoverOperation();

    // Whether the parameter is lent by the suspended state.
    bool IsLentParam(const TPZ_00CADPrgParam* param) const;
    // Frees the parameter unless lent.
    void FreeParam(TPZ_00CADPrgParam* param);

    // The common path of every event.
    void DispatchEvent(TCADEventKind event, std::uint8_t mouseButton, std::uint16_t key, TShiftState shift);

protected:
    void FinishOperation(TCADStateClass endedOperation, TPZ_00CADPrgParam* endedParam);
    // Hook of the bound program: called when an operation ends or resumes.
    virtual void OperationEnded() {}

private:
    enum class LoopKind { Launch, Interrupt };
    void CreationLoop(TCADStateClass operation, TPZ_00CADPrgParam* param, LoopKind kind);
    // Creates `cls` as the current state; false (operation recovered) when the
    // constructor threw.
    bool CreateState(TCADStateClass cls, TPZ_00CADPrgParam* param, TCADStateClass& next);
    void Report(const std::exception& e);

    ICADViewPort* viewPort_ = nullptr;
    bool busy_ = false;
    bool suspended_ = false;
    bool repaintPending_ = false;
    std::unique_ptr<TPZ_00State> currentState_;
    std::unique_ptr<TPZ_00State> suspendedState_;
    TCADStateClass suspendedOperation_ = nullptr;
};

}  // namespace vornik
