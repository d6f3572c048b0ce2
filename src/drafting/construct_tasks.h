#pragma once
// The construction commands: a line perpendicular to an object through a
// clicked point, the line touching two arcs or circles, the tangent of an arc
// or circle at an angle, and the circle centred at a clicked point touching an
// object. Each runs after a pick selection (the first two states below start
// a point selection of their own), adds its result on the current layer as
// one creation undo step, and ends.
#include "drafting/tasks.h"

namespace vornik {

// The selection parameter of the tangent-at-angle command: the length and
// the angle (degrees) the window's value page holds.
class TPZ_50TangentAngleParam : public TPZ_50SelectObjectsParam {
public:
    double Length = 50, Angle = 45;
};

// After a one-object pick: keeps the object and asks for the point.
class TLineaPerpend : public TPZ_00Task {
    VORNIK_CAD_STATE(TLineaPerpend)
public:
    TLineaPerpend(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next);
};

// The point is given: the line from the object's nearest point to it.
class TMyLineaPerPunto : public TPZ_00Task {
    VORNIK_CAD_STATE(TMyLineaPerPunto)
public:
    TMyLineaPerPunto(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next);
};

// After a two-object pick of arcs or circles.
class TMyLineaTan2A : public TPZ_00Task {
    VORNIK_CAD_STATE(TMyLineaTan2A)
public:
    TMyLineaTan2A(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next);
};

// After a one-object pick with a TPZ_50TangentAngleParam.
class TMyLineaTanAngle : public TPZ_00Task {
    VORNIK_CAD_STATE(TMyLineaTanAngle)
public:
    TMyLineaTanAngle(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next);
};

// After a one-object pick of an arc or circle: keeps it and asks for the
// point the tangent runs from.
class TLineaTanPunto : public TPZ_00Task {
    VORNIK_CAD_STATE(TLineaTanPunto)
public:
    TLineaTanPunto(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next);
};

// The point is given: the line from it to the touching point nearer the
// pick; a message when the point lies inside or on the circle.
class TMyLineaTanPunto : public TPZ_00Task {
    VORNIK_CAD_STATE(TMyLineaTanPunto)
public:
    TMyLineaTanPunto(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next);
};

// After a one-object pick: keeps the object and asks for the centre.
class TMyArcoTan1 : public TPZ_00Task {
    VORNIK_CAD_STATE(TMyArcoTan1)
public:
    TMyArcoTan1(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next);
};

// The centre is given: the full circle through the object's nearest point.
class TMyArcoTan1Punto : public TPZ_00Task {
    VORNIK_CAD_STATE(TMyArcoTan1Punto)
public:
    TMyArcoTan1Punto(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next);
};

}  // namespace vornik
