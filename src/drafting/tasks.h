#pragma once
// The tasks the drawing and selection commands start: placing primitives by
// clicks with rubber-band feedback, positioning a finished object, picking
// objects (one, two, many, by window) and points, editing the nodes of a
// primitive, measuring a distance, and the view operations zoom window and
// real-time pan. Each constructor checks its parameter's class first and
// throws EKernixException "<task>: Invalid param" before taking anything over.
#include <array>
#include <functional>
#include <memory>

#include "drafting/prog.h"
#include "model/containers.h"
#include "model/primitives.h"

namespace vornik {

// ---- parameters ----

class TPZ_40PositionObjectParam : public TPZ_00CommonParam {
public:
    explicit TPZ_40PositionObjectParam(std::unique_ptr<TObject2D> object)
        : PositionedObject(std::move(object)) {}
    // Follows the mouse; owned until added.
    std::unique_ptr<TObject2D> PositionedObject;
};

// A container positioned for a command-panel sheet: its position is shown
// while it moves, and the sheet builds the real objects when it is placed.
class TPZ_40PositionContainerParam : public TPZ_40PositionObjectParam {
public:
    using TPZ_40PositionObjectParam::TPZ_40PositionObjectParam;
    // The sheet's position fields, told the X and the Y (drawing units) of
    // the container's lower-left corner minus its reference point.
    std::function<void(double)> EditX, EditY;
    // The sheet's confirm button: builds the real objects at the shown
    // position. It runs inside the task and must not start an operation.
    std::function<void()> ConfirmButton;
};

class TPZ_40DrawUnSizedPrimitiveParam : public TPZ_00CommonParam {
public:
    explicit TPZ_40DrawUnSizedPrimitiveParam(std::unique_ptr<TPrimitive2D> primitive, bool ortoAllowed = true)
        : Primitive(std::move(primitive)), OrtoAllowed(ortoAllowed) {}
    std::unique_ptr<TPrimitive2D> Primitive;  // owned until added
    std::uint16_t CurrentPoint = 0;           // the control point that follows the mouse
    bool OrtoAllowed = true;
};

class TPZ_40DrawSizedPrimitiveParam : public TPZ_40DrawUnSizedPrimitiveParam {
public:
    // PointsCount from the primitive's control points.
    explicit TPZ_40DrawSizedPrimitiveParam(std::unique_ptr<TPrimitive2D> primitive, bool ortoAllowed = true);
    std::uint16_t PointsCount = 0;
};

class TPZ_40DrawEOPrimitiveParam : public TPZ_00CommonParam {
public:
    explicit TPZ_40DrawEOPrimitiveParam(std::unique_ptr<TEllipseOpen2D> primitive)
        : Primitive(std::move(primitive)) {}
    std::unique_ptr<TEllipseOpen2D> Primitive;
    std::uint16_t CurrentPoint = 0;
};

class TPZ_40DrawArcoPrimitiveParam : public TPZ_00CommonParam {
public:
    explicit TPZ_40DrawArcoPrimitiveParam(std::unique_ptr<TArco2D> primitive, bool arcMode = true)
        : Primitive(std::move(primitive)), ArcMode(arcMode) {}
    std::unique_ptr<TArco2D> Primitive;
    std::uint16_t CurrentPoint = 0;
    bool ArcMode = true;  // false: a full circle (three-point task)
};

class TPZ_50SelectObjectsParam : public TPZ_00CommonParam {
public:
    TPZ_50SelectObjectsParam(std::uint16_t aperture = 5) : Aperture(aperture) {}
    std::uint16_t Aperture;
    std::int32_t PickCode = kPickNoObject;
    TPoint2D AperturePoint;
    TGraphicObjList SelectedObjects{false};
    // Called with the parameter, the object (none after a window selection),
    // whether it was added and the pick code.
    std::function<void(TPZ_50SelectObjectsParam&, TGraphicObject*, bool added, int pickCode)> OnSelected;
    // Told the finished selection by TPZ_50SelectionDone.
    std::function<void(TPZ_50SelectObjectsParam&)> OnDone;
    // Only objects it accepts can be picked; none accepts every object.
    std::function<bool(const TObject2D&)> SelectionFilter;
    // What the point-and-arc selection picks.
    TPickFilter PickFilter = TPickFilter::All;
    void* UserList = nullptr;
    // The point selection's preview: what the point would make, drawn as a
    // rubber band while the cursor moves (none: nothing to show there).
    std::function<std::unique_ptr<TObject2D>(const TPoint2D&)> Preview;
    std::unique_ptr<TObject2D> PreviewObject;  // the one shown

    bool Contains(const TGraphicObject& o) const;
    std::vector<TGraphicObject*> Selected() const;
};

class TPZ_51WinSelectObjectsParam : public TPZ_50SelectObjectsParam {
public:
    std::uint8_t WindowMode = 0;                  // objects wholly inside the window
    std::array<std::int32_t, 4> SelectionRect{};  // press X, Y, release X, Y in view pixels
};

class TPZ_52WinPrgSelectParam : public TPZ_00CADPrgParam {
public:
    TPZ_52WinPrgSelectParam();
    ~TPZ_52WinPrgSelectParam() override;
    std::unique_ptr<TFrame2D> Frame;
    std::array<std::int32_t, 4> ScreenRect{};
    TPZ_00CADPrgParam* CallerParam = nullptr;
    // Whether the wrapper frees CallerParam with itself (a window selection
    // abandoned half-way); a parameter lent by a suspended task never is.
    bool OwnsCaller = false;
};

class TPZ_70Sel2PuntiParam : public TPZ_00CommonParam {
public:
    TPZ_70Sel2PuntiParam();
    TPoint2D FirstPoint, SecondPoint;
    std::unique_ptr<TLine2D> Line;
    // The measuring page of the info grid, told both points on every move.
    std::function<void(const TPoint2D&, const TPoint2D&)> OnMeasure;
};

class TPZ_60EditPrimitiveParam : public TPZ_00CommonParam {
public:
    std::unique_ptr<TPrimitive2D> Copy;
    TPrimitive2D* Target = nullptr;
    std::int32_t GrabbedPoint = -1;
    std::uint16_t Aperture = 5;
};

// ---- tasks ----

// The common part of the tasks: the bound program and the abandon rule.
class TPZ_00Task : public TPZ_00State {
public:
    using TPZ_00State::TPZ_00State;

    TPZ_00Prog& Prog() const { return static_cast<TPZ_00Prog&>(Owner); }
    ICADViewPort& View() const;
    // Frees the parameter, clears the rubber band, and the idle state follows.
    bool Abandon(TCADStateClass& next);
    // The object is made: the parameter's AfterState follows when it names
    // one (the object stays with the parameter), otherwise the object is
    // added to the drawing and the task ends.
    template <typename T>
    bool Finish(std::unique_ptr<T>& object, TCADStateClass& next) {
        if (Param->AfterState) {
            next = Param->AfterState;
            return true;
        }
        Prog().AddToDrawing(std::move(object));
        return EndTask(next);
    }

protected:
    // The parameter as the task's class; throws EKernixException(message)
    // when it is of another class or none.
    template <typename P>
    static P& ParamAs(TPZ_00CADPrgParam* param, const char* message) {
        auto* p = dynamic_cast<P*>(param);
        if (!p) ThrowInvalidParam(message);
        return *p;
    }
    [[noreturn]] static void ThrowInvalidParam(const char* message);
};

#define VORNIK_TASK(Cls)                                                                                   \
    VORNIK_CAD_STATE(Cls)                                                                                  \
    Cls(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next);                             \
    bool ProcessEvent(TCADEventKind event, std::uint8_t mouseButton, std::uint16_t key, TShiftState shift, \
                      TCADStateClass& next) override;

class TPZ_40DrawSizedPrimitive : public TPZ_00Task {
    VORNIK_TASK(TPZ_40DrawSizedPrimitive)
private:
    TPZ_40DrawSizedPrimitiveParam& P() const { return static_cast<TPZ_40DrawSizedPrimitiveParam&>(*Param); }
    bool Complete(TCADStateClass& next);
};

class TPZ_40DrawUnSizedPrimitive : public TPZ_00Task {
    VORNIK_TASK(TPZ_40DrawUnSizedPrimitive)
private:
    TPZ_40DrawUnSizedPrimitiveParam& P() const {
        return static_cast<TPZ_40DrawUnSizedPrimitiveParam&>(*Param);
    }
    bool Complete(TCADStateClass& next);
};

class TPZ_40DrawArcoPrimitive : public TPZ_00Task {
    VORNIK_TASK(TPZ_40DrawArcoPrimitive)
};

class TPZ_40DrawEOPrimitive : public TPZ_00Task {
    VORNIK_TASK(TPZ_40DrawEOPrimitive)
};

class TPZ_40DrawArco3Pt : public TPZ_00Task {
    VORNIK_TASK(TPZ_40DrawArco3Pt)
private:
    std::vector<TPoint2D> points_;
    std::unique_ptr<TArco2D> preview_;
};

class TPZ_40PositionObject : public TPZ_00Task {
    VORNIK_TASK(TPZ_40PositionObject)
protected:
    TPZ_40PositionObject(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next,
                         const char* message);
    // The object placed with its reference point on `p` (drawing units).
    void MoveTo(const TPoint2D& p);
    TPoint2D reference_;
    TMatrix4 original_;
};

// Positions a container for a command-panel sheet: the sheet's position
// fields follow the mouse, and the click hands the position to the sheet
// instead of adding the container.
class TPZ_40PosizionaContainer : public TPZ_40PositionObject {
    VORNIK_CAD_STATE(TPZ_40PosizionaContainer)
public:
    TPZ_40PosizionaContainer(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next);
    bool ProcessEvent(TCADEventKind event, std::uint8_t mouseButton, std::uint16_t key, TShiftState shift,
                      TCADStateClass& next) override;
};

// Adds the children of the positioned container to the drawing and ends.
class TPZ_40ExplodeContainer : public TPZ_00Task {
    VORNIK_TASK(TPZ_40ExplodeContainer)
};

// The common part of the object-picking tasks: the aperture square follows
// the cursor, a left-button release picks, Cancel abandons.
class TPZ_50PickTask : public TPZ_00Task {
public:
    bool ProcessEvent(TCADEventKind event, std::uint8_t mouseButton, std::uint16_t key, TShiftState shift,
                      TCADStateClass& next) override;

protected:
    // Checks the parameter (throwing `message`), sets the prompt and draws
    // the aperture square.
    TPZ_50PickTask(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next, const char* message,
                   const char* promptKey);
    TPZ_50SelectObjectsParam& P() const { return static_cast<TPZ_50SelectObjectsParam&>(*Param); }
    // An accepted pick of `o`; true to leave the state with `next`.
    virtual bool Picked(TObject2D& o, TCADStateClass& next) = 0;
    // Done; abandons unless a task says otherwise.
    virtual bool Done(TCADStateClass& next) { return Abandon(next); }
    // The view was redrawn (the aperture square is drawn again already).
    virtual void Invalidated() {}
    // The selection highlighted and OnSelected told of `o`.
    void ShowPicked(TObject2D& o, bool added);
};

#define VORNIK_PICK_TASK(Cls)                                                  \
    VORNIK_CAD_STATE(Cls)                                                      \
    Cls(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next); \
                                                                               \
protected:                                                                     \
    bool Picked(TObject2D& o, TCADStateClass& next) override;

class TPZ_50Seleziona1Ogg : public TPZ_50PickTask {
    VORNIK_PICK_TASK(TPZ_50Seleziona1Ogg)
};

class TPZ_50Seleziona2Ogg : public TPZ_50PickTask {
    VORNIK_PICK_TASK(TPZ_50Seleziona2Ogg)
private:
    int count_ = 0;
};

class TPZ_50SelectObjects : public TPZ_50PickTask {
    VORNIK_PICK_TASK(TPZ_50SelectObjects)
    bool Done(TCADStateClass& next) override;
    void Invalidated() override;
};

// As the many-object pick; the parameter's PickFilter chooses points, or
// circles and arcs (points when it is left at All).
class TPZ_50SelectPuntiAndArchi : public TPZ_50SelectObjects {
    VORNIK_CAD_STATE(TPZ_50SelectPuntiAndArchi)
public:
    TPZ_50SelectPuntiAndArchi(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next);
};

class TPZ_50SelectPoint : public TPZ_00Task {
    VORNIK_TASK(TPZ_50SelectPoint)
};

// The end of a selection whose work the window does: OnDone gets the
// selection (when it holds anything), then the idle state follows.
class TPZ_50SelectionDone : public TPZ_00Task {
    VORNIK_CAD_STATE(TPZ_50SelectionDone)
public:
    TPZ_50SelectionDone(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next);
};

class TPZ_51WinSelectObjects : public TPZ_00Task {
    VORNIK_TASK(TPZ_51WinSelectObjects)
};

class TPZ_52WinPrgSelect : public TPZ_00Task {
    VORNIK_TASK(TPZ_52WinPrgSelect)
};

class TPZ_51PrgDragSelectArea : public TPZ_00Task {
    VORNIK_TASK(TPZ_51PrgDragSelectArea)
};

class TPZ_20PrgZoomArea : public TPZ_00Task {
    VORNIK_TASK(TPZ_20PrgZoomArea)
};

class TPZ_20PrgEndZoomArea : public TPZ_00Task {
    VORNIK_TASK(TPZ_20PrgEndZoomArea)
};

class TPZ_21RealTimePan : public TPZ_00Task {
    VORNIK_TASK(TPZ_21RealTimePan)
private:
    bool End(TCADStateClass& next);
    TPoint2D startCentre_, anchor_;
    bool dragging_ = false;
    bool moved_ = false;
};

class TPZ_60EditSelectedPrimitive : public TPZ_00Task {
    VORNIK_TASK(TPZ_60EditSelectedPrimitive)
};

class TPZ_60EditPrimitive : public TPZ_00Task {
    VORNIK_TASK(TPZ_60EditPrimitive)
private:
    TPZ_60EditPrimitiveParam& P() const { return static_cast<TPZ_60EditPrimitiveParam&>(*Param); }
};

class TPZ_70Sel2Punti : public TPZ_00Task {
    VORNIK_TASK(TPZ_70Sel2Punti)
private:
    bool secondPhase_ = false;
};

// ---- objects the positioning commands build ----

// Point grid: spacings s0 (along the angle) and s1 (across), counts n0 and n1
// (rounded), angle in degrees (a negative angle has 360 added). The grid's
// lower-left box corner is the container's reference, so the grid lies
// beside the cursor.
std::unique_ptr<TContainer2D> MakePointGrid(double s0, double s1, double n0, double n1, double angleDeg);
// Bolt circle: radius, start angle and step in degrees (a negative step has
// 360 added), count (rounded), hole diameter (a circle per point when > 0).
// The centre of the circle is the container's origin and follows the cursor.
std::unique_ptr<TContainer2D> MakeBoltCircle(double radius, double startDeg, double stepDeg, double count,
                                             double holeDiameter);

}  // namespace vornik
