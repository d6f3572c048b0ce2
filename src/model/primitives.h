#pragma once
// The drawable leaves of the object tree: points, lines, polylines, polygons,
// frames, rectangles, circles, arcs, ellipses and elliptical arcs. Each is
// defined by a few control points; curved ones also produce a profile, the
// polyline that approximates them and that the display, the pick and the
// conversion to polylines share.
#include <memory>
#include <span>
#include <vector>

#include "geometry/points_set.h"
#include "model/graphic_object.h"

namespace vornik {

class TPolyline2D;

// The handler shared by all primitives: picks their control points.
class TPrimitive2DHandler : public TObject2DHandler {
public:
    // For every control point in index order (transformed when the object
    // has a transformation): inside the square of half-side `aperture`
    // around it, borders included, and its distance at most the current
    // one: that index wins (later points win ties).
    int PickControlPoint(TObject2D& object, const TPoint2D& p, double aperture, double& distance) override;
};

// The program's one primitive handler, created on first use and kept.
TPrimitive2DHandler* PrimitiveHandler();

// Pick of an open polyline through `points` (each transformed by `m` when
// given): kPickOnObject when some segment of non-zero length has the pick
// point's foot within it and lies within the aperture, else kPickInBBox.
// `distance` is the smaller of the aperture and the best segment distance.
int OpenPolylinePick(std::span<const TPoint2D> points, const TMatrix4* m, const TPoint2D& p, double aperture,
                     double& distance);
// Point-in-polygon pick of a closed outline (closing edge implied):
// kPickOnObject near an edge (strictly within the aperture), kPickInObject
// inside (distance = aperture), otherwise kPickNoObject (distance kPickFarAway,
// or the aperture when an edge lay exactly at it).
int ClosedOutlinePick(std::span<const TPoint2D> points, const TMatrix4* m, const TPoint2D& p, double aperture,
                      double& distance);

// Look of a preview object: drawn with its own width and colour under a
// transformation, not picked (UseLayerAttributes false).
struct TPreviewStyle {
    TMatrix4 Transform;
    std::uint8_t Width = 1;
    std::uint32_t Color = 0;
};
void ApplyPreviewStyle(TObject2D& object, const TPreviewStyle& style);

class TPrimitive2D : public TObject2D {
public:
    TPointsSet2D ControlPoints;  // changes recompute the box

    // The control points' box through the model transformation.
    void ComputeExtension() override;
    // The generic pick, then OutlinePick when it gave kPickInBBox.
    int OnMe(const TPoint2D& p, double aperture, double& distance) override;
    // Control-point count (uint16), the points (24 bytes each), GrowingEnabled (1 byte).
    void LoadFromStream(TStreamReader& r, const TStreamContext& ctx) override;
    void SaveToStream(TStreamWriter& w) const override;
    // Also the control points and their growing flag.
    void Assign(const TGraphicObject& source) override;

    // Makes a new control-point set with room for `capacity` points.
    void CreateControlPoints(int capacity);
    // Control point i in drawing coordinates.
    TPoint2D WorldControlPoint(int i) const;

    // The copy in which the model transformation is applied to the control
    // points (ID -1, the source's layer), or nothing for classes that have
    // no such copy.
    virtual std::unique_ptr<TPrimitive2D> MakeTransformAppliedCopy() const { return nullptr; }

protected:
    TPrimitive2D(std::int32_t id, int capacity);
    // Sets the points with notifications off, then updates the extension once.
    void FillControlPoints(std::span<const TPoint2D> points, bool growing);
    // Classes refine the pick here; the default tests the open polyline
    // through the control points.
    virtual int OutlinePick(const TPoint2D& p, double aperture, double& distance);
    // A copy of the same class with every control point transformed and no
    // model transformation.
    std::unique_ptr<TPrimitive2D> CopyWithPointsTransformed() const;
    // The fewest control points a stored record of the class may have.
    virtual int RequiredControlPoints() const { return 0; }
};

class TPunto2D : public TPrimitive2D {
    VORNIK_GRAPHIC_CLASS(TPunto2D)
public:
    explicit TPunto2D(std::int32_t id) : TPrimitive2D(id, 1) {}
    TPunto2D(std::int32_t id, const TPoint2D& p);
    std::unique_ptr<TPrimitive2D> MakeTransformAppliedCopy() const override {
        return CopyWithPointsTransformed();
    }

protected:
    int RequiredControlPoints() const override { return 1; }
};

class TLine2D : public TPrimitive2D {
    VORNIK_GRAPHIC_CLASS(TLine2D)
public:
    explicit TLine2D(std::int32_t id) : TPrimitive2D(id, 2) {}
    TLine2D(std::int32_t id, const TPoint2D& p1, const TPoint2D& p2);
    std::unique_ptr<TPrimitive2D> MakeTransformAppliedCopy() const override {
        return CopyWithPointsTransformed();
    }

protected:
    int RequiredControlPoints() const override { return 2; }
};

// A primitive with a profile.
class TOutline2D : public TPrimitive2D {
public:
    // The profile; see TCurve2D for when it exists.
    virtual const TPointsSet2D& ProfilePoints() const = 0;
    int ProfileCount() const { return ProfilePoints().Count(); }
    // At least three profile points whose first and last are the same point.
    virtual bool IsClosed();
    virtual void BeginUseProfilePoints() {}
    virtual void EndUseProfilePoints() {}

protected:
    using TPrimitive2D::TPrimitive2D;
};

class TPolyline2D : public TOutline2D {
    VORNIK_GRAPHIC_CLASS(TPolyline2D)
public:
    explicit TPolyline2D(std::int32_t id) : TOutline2D(id, 0) {}
    TPolyline2D(std::int32_t id, std::span<const TPoint2D> points);
    // The profile is the control-point set itself.
    const TPointsSet2D& ProfilePoints() const override { return ControlPoints; }
    std::unique_ptr<TPrimitive2D> MakeTransformAppliedCopy() const override;
};

// Polylines that trace the path through `points` in order: one polyline when
// the points fit in one (at most TPointsSet2D::kMaxPoints), otherwise
// consecutive ones, each starting on the last point of the one before, so
// that they join end to end and chain as one outline. Fewer than two points
// give none.
std::vector<std::unique_ptr<TPolyline2D>> JoinedPolylines(std::span<const TPoint2D> points);

// A closed polygon; the closing edge is implied. Never picked.
class TPolygon2D : public TPolyline2D {
    VORNIK_GRAPHIC_CLASS(TPolygon2D)
public:
    explicit TPolygon2D(std::int32_t id) : TPolyline2D(id) {}
    TPolygon2D(std::int32_t id, std::span<const TPoint2D> points) : TPolyline2D(id, points) {}
    bool IsClosed() override { return true; }
    int OnMe(const TPoint2D&, double, double& distance) override;
};

class TCurve2D : public TOutline2D {
public:
    ~TCurve2D() override;

    bool KeepProfile() const { return keepProfile_; }
    std::uint16_t CurvePrecision() const { return curvePrecision_; }
    // Stores the number of profile segments (no update).
    void SetCurvePrecision(std::uint16_t n) { curvePrecision_ = n; }
    // Stores; updates the extension when it changes.
    void SetKeepProfile(bool keep);

    // Throws EKernixException "TCurve2D: Call BeginUseProfilePoints before
    // accessing the curve points." while no profile exists.
    const TPointsSet2D& ProfilePoints() const override;
    // Without KeepProfile: computes the profile (and the box from it) for the
    // pair's duration; pairs nest.
    void BeginUseProfilePoints() override;
    void EndUseProfilePoints() override;

    // With KeepProfile the profile is rebuilt and kept, otherwise built for
    // the box and dropped. Nothing without control points.
    void ComputeExtension() override;
    // The primitive fields, CurvePrecision (uint16), KeepProfile (1 byte).
    void LoadFromStream(TStreamReader& r, const TStreamContext& ctx) override;
    void SaveToStream(TStreamWriter& w) const override;
    void Assign(const TGraphicObject& source) override;

protected:
    TCurve2D(std::int32_t id, int capacity) : TOutline2D(id, capacity) {}
    // Creates (room for n + 1 points) or empties the profile, counts one more user,
    // lets the class fill it and returns the box the class reports.
    TRect2D PopulateCurvePoints(int n);
    // The class's profile for n segments into an empty set; returns its box
    // before the model transformation. n = 0 must give no points and the
    // empty box.
    virtual TRect2D FillProfile(TPointsSet2D& profile, int n) = 0;
    // The open polyline of the profile.
    int OutlinePick(const TPoint2D& p, double aperture, double& distance) override;

private:
    void ReleaseProfile();
    void TakeProfileBox(const TRect2D& box);

    bool keepProfile_ = true;
    std::uint16_t curvePrecision_ = 50;
    std::unique_ptr<TPointsSet2D> profile_;
    std::int32_t profileUsers_ = 0;
};

// An axis-aligned rectangle outline from two opposite corners.
class TFrame2D : public TCurve2D {
    VORNIK_GRAPHIC_CLASS(TFrame2D)
public:
    explicit TFrame2D(std::int32_t id) : TCurve2D(id, 2) {}
    TFrame2D(std::int32_t id, const TPoint2D& corner1, const TPoint2D& corner2);
    std::unique_ptr<TPrimitive2D> MakeTransformAppliedCopy() const override;

protected:
    // P0, (P0.X, P1.Y), P1, (P1.X, P0.Y), P0.
    TRect2D FillProfile(TPointsSet2D& profile, int n) override;

protected:
    int RequiredControlPoints() const override { return 2; }
};

// A filled rectangle: also picked inside.
class TRectangle2D : public TFrame2D {
    VORNIK_GRAPHIC_CLASS(TRectangle2D)
public:
    explicit TRectangle2D(std::int32_t id) : TFrame2D(id) {}
    TRectangle2D(std::int32_t id, const TPoint2D& c1, const TPoint2D& c2) : TFrame2D(id, c1, c2) {}

protected:
    int OutlinePick(const TPoint2D& p, double aperture, double& distance) override;
};

class TCerchio2D : public TCurve2D {
    VORNIK_GRAPHIC_CLASS(TCerchio2D)
public:
    explicit TCerchio2D(std::int32_t id) : TCurve2D(id, 2) {}
    TCerchio2D(std::int32_t id, const TPoint2D& centre, const TPoint2D& pointOnCircle);
    std::unique_ptr<TPrimitive2D> MakeTransformAppliedCopy() const override {
        return CopyWithPointsTransformed();
    }

protected:
    // N + 1 points clockwise from the rightmost point, the last repeating the first.
    TRect2D FillProfile(TPointsSet2D& profile, int n) override;

protected:
    int RequiredControlPoints() const override { return 2; }
};

// A filled disc; picked like the circle (outline only).
class TFilledCerchio2D : public TCerchio2D {
    VORNIK_GRAPHIC_CLASS(TFilledCerchio2D)
public:
    explicit TFilledCerchio2D(std::int32_t id) : TCerchio2D(id) {}
    TFilledCerchio2D(std::int32_t id, const TPoint2D& c, const TPoint2D& p) : TCerchio2D(id, c, p) {}
};

struct TEllipseParams {
    TPoint2D C;
    double RX = 0, RY = 0;
};

class TEllipse2D : public TCurve2D {
    VORNIK_GRAPHIC_CLASS(TEllipse2D)
public:
    explicit TEllipse2D(std::int32_t id) : TCurve2D(id, 2) {}
    TEllipse2D(std::int32_t id, const TPoint2D& corner1, const TPoint2D& corner2);
    // Centre = midpoint of the corners, radii = half their X and Y distances.
    TEllipseParams GetEllipseParams() const;
    std::unique_ptr<TPrimitive2D> MakeTransformAppliedCopy() const override {
        return CopyWithPointsTransformed();
    }

protected:
    // As the circle, clockwise from (C.X + RX, C.Y); box of the two corners.
    TRect2D FillProfile(TPointsSet2D& profile, int n) override;

protected:
    int RequiredControlPoints() const override { return 2; }
};

// A filled ellipse: never picked.
class TFilledEllipse2D : public TEllipse2D {
    VORNIK_GRAPHIC_CLASS(TFilledEllipse2D)
public:
    explicit TFilledEllipse2D(std::int32_t id) : TEllipse2D(id) {}
    TFilledEllipse2D(std::int32_t id, const TPoint2D& c1, const TPoint2D& c2) : TEllipse2D(id, c1, c2) {}
    int OnMe(const TPoint2D&, double, double& distance) override;
};

// Direction values of arcs.
inline constexpr std::uint8_t kArcClockwise = 0;
inline constexpr std::uint8_t kArcCounterClockwise = 1;
// The value the angles hold while an arc is built, so the first set always takes effect.
inline constexpr double kUnsetArcAngle = 999.123;

// The angle of P seen from C by an arc's rule: atan2(P.Y - C.Y, P.X - C.X)
// counter-clockwise, atan2(C.Y - P.Y, P.X - C.X) clockwise (Y mirrored).
double ArcPointAngle(const TPoint2D& c, const TPoint2D& p, std::uint8_t direction);

// Start and end angle, the shared part of arcs and elliptical arcs.
class TArcLike : public TCurve2D {
public:
    double StartAngle() const { return startAngle_; }
    double EndAngle() const { return endAngle_; }
    std::uint8_t Direction() const { return direction_; }
    // Nothing when equal (exactly); otherwise stores it, moves control point
    // 2 (3) to the angle by the counter-clockwise rule and notifies.
    void SetStartAngle(double a);
    void SetEndAngle(double a);
    // Stores and updates the extension when it changes.
    void SetDirection(std::uint8_t d);

    // Adds Direction (1 byte); the angles are recomputed from the points.
    void LoadFromStream(TStreamReader& r, const TStreamContext& ctx) override;
    void SaveToStream(TStreamWriter& w) const override;
    void Assign(const TGraphicObject& source) override;

protected:
    TArcLike(std::int32_t id) : TCurve2D(id, 4) {}
    // The point of the curve's circle or ellipse at angle a by the
    // counter-clockwise rule.
    virtual TPoint2D PointAtAngle(double a) const = 0;
    // The angle of control point i by the class's rule.
    virtual double AngleOfPoint(int i) const = 0;
    // Recomputes the angles from control points 2 and 3.
    void RecomputeAngles();
    // The sweep from start to end used by the profile: End - Start when
    // Start < End, otherwise End + 2 pi - Start (equal angles: a full turn).
    double ProfileSweep() const;
    // Profile of n segments over the sweep in steps of sweep / (n + 1), the
    // last point at the end angle; rx, ry the radii.
    void FillArcProfile(TPointsSet2D& profile, int n, const TPoint2D& c, double rx, double ry);

    double startAngle_ = kUnsetArcAngle;
    double endAngle_ = kUnsetArcAngle;
    std::uint8_t direction_ = kArcCounterClockwise;
};

// Centre, radius, angles, sweep and end points of an arc in drawing coordinates.
struct TArcGeometry {
    TPoint2D C;
    double R = 0;
    double StartAngle = 0, EndAngle = 0;
    double Sweep = 0;
    TPoint2D S, E;
};

class TArco2D : public TArcLike {
    VORNIK_GRAPHIC_CLASS(TArco2D)
public:
    explicit TArco2D(std::int32_t id) : TArcLike(id) {}
    // Counter-clockwise; points 2 and 3 placed at the angles.
    TArco2D(std::int32_t id, const TPoint2D& centre, const TPoint2D& pointOnCircle, double startAngle,
            double endAngle);

    // Centre, radius = |P1 - P0|, and (with four points) the angles of points 2 and 3.
    void GetArcParams(TPoint2D& c, double& r, double& start, double& end) const;
    // The arc as the plane geometry functions take it (see TArcGeometry):
    // with a model transformation the centre and end points are transformed,
    // the angles recomputed from them and swapped when the transformation
    // reverses the sweep.
    TArcGeometry GetArcGeometry() const;
    // The drawn ends of the arc in its own coordinates (no model
    // transformation): the points of its circle at the start and end angle,
    // where the profile begins and ends. Control points 2 and 3 only give the
    // directions from the centre, so they may lie off the circle (after a
    // move node, or as a file stores them). Needs four control points.
    TPoint2D StartOnArc() const { return OnArcAt(2); }
    TPoint2D EndOnArc() const { return OnArcAt(3); }
    // The start point for t = 0, the end point for t = 1, otherwise the start
    // point turned about the centre by t x sweep.
    TPoint2D PointAt(double t) const;
    std::unique_ptr<TPrimitive2D> MakeTransformAppliedCopy() const override;

protected:
    TRect2D FillProfile(TPointsSet2D& profile, int n) override;
    TPoint2D PointAtAngle(double a) const override;
    double AngleOfPoint(int i) const override;

protected:
    int RequiredControlPoints() const override { return 4; }

private:
    TPoint2D OnArcAt(int controlPoint) const;
};

class TEllipseOpen2D : public TArcLike {
    VORNIK_GRAPHIC_CLASS(TEllipseOpen2D)
public:
    explicit TEllipseOpen2D(std::int32_t id) : TArcLike(id) {}
    // Corners of the full ellipse's box; angles are parameter angles. An end
    // angle of 2 pi (SystemTol) becomes 0.
    TEllipseOpen2D(std::int32_t id, const TPoint2D& corner1, const TPoint2D& corner2, double startAngle,
                   double endAngle);
    TEllipseParams GetEllipseParams() const;
    std::unique_ptr<TPrimitive2D> MakeTransformAppliedCopy() const override;

protected:
    // As the arc with the ellipse's radii; the box is the whole ellipse's.
    TRect2D FillProfile(TPointsSet2D& profile, int n) override;
    TPoint2D PointAtAngle(double a) const override;
    // The parameter angle of the point: its polar angle with X and Y divided
    // by the radii, so that a point placed at angle a gives a back.
    double AngleOfPoint(int i) const override;

protected:
    int RequiredControlPoints() const override { return 4; }
};

// The polyline form of a primitive, for the editing commands: a line gives
// two points, a curve its profile points, each through the model
// transformation, on the source's layer. A polyline (or polygon) is returned
// itself (Made empty). Other classes give no polyline.
struct TPolylineConversion {
    TPolyline2D* Polyline = nullptr;
    std::unique_ptr<TPolyline2D> Made;
    bool IsNew() const { return Made != nullptr; }
};
TPolylineConversion ToPolyline(TPrimitive2D& source);

}  // namespace vornik
