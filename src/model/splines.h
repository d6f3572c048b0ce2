#pragma once
// Spline curves: the uniform B-spline drawn by the user and the rational
// B-spline (NURBS) in which imported DXF splines arrive.
#include <vector>

#include "model/primitives.h"

namespace vornik {

// Uniform B-spline of order `Order` over its control polygon, on a clamped
// uniform knot vector.
class TBSpline2D : public TCurve2D {
    VORNIK_GRAPHIC_CLASS(TBSpline2D)
public:
    explicit TBSpline2D(std::int32_t id) : TCurve2D(id, 0) { ControlPoints.GrowingEnabled = true; }
    TBSpline2D(std::int32_t id, std::span<const TPoint2D> points);

    std::uint8_t Order = 3;

    // Adds Order (1 byte) after the curve fields.
    void LoadFromStream(TStreamReader& r, const TStreamContext& ctx) override;
    void SaveToStream(TStreamWriter& w) const override;
    void Assign(const TGraphicObject& source) override;
    std::unique_ptr<TPrimitive2D> MakeTransformAppliedCopy() const override {
        return CopyWithPointsTransformed();
    }

protected:
    // Fewer points than the order: the control points. Otherwise N + 1
    // points: t = (i / N) (n - 2) for i < N, then the last control point.
    // Orders above 4 at high precisions get a smaller N, which bounds the
    // work of a profile.
    TRect2D FillProfile(TPointsSet2D& profile, int n) override;
};

// Rational B-spline of degree `Degree` with its own knots and weights.
class TPZBSpline2D : public TCurve2D {
    VORNIK_GRAPHIC_CLASS(TPZBSpline2D)
public:
    // The empty form the DXF reader fills: one point (0, 0).
    explicit TPZBSpline2D(std::int32_t id);
    TPZBSpline2D(std::int32_t id, std::span<const TPoint2D> points);

    // Taken from a DXF spline's flags; stored and copied, not used by the evaluation.
    bool Closed = false, Periodic = false, Rational = false, Planar = false, Linear = false;
    std::int32_t Degree = 3;
    std::vector<double> Knots;
    std::vector<double> Weights;                 // one per control point; missing ones count as 1
    std::int32_t KnotCount = 0, PointCount = 0;  // noted when read from a stream

    // Adds the flags (1 byte each), Degree (int32), the knots and the
    // weights (int32 count, then doubles each).
    void LoadFromStream(TStreamReader& r, const TStreamContext& ctx) override;
    void SaveToStream(TStreamWriter& w) const override;
    void Assign(const TGraphicObject& source) override;
    std::unique_ptr<TPrimitive2D> MakeTransformAppliedCopy() const override {
        return CopyWithPointsTransformed();
    }

protected:
    // Fewer points than the degree: the control points. Otherwise
    // max(CurvePrecision, n) samples (stored back as the precision) from
    // the first to the last knot (degrees above 3 at high precisions get
    // fewer, which bounds the work of a profile). A knot vector that does
    // not fit the control points and degree gives the control polygon
    // instead.
    TRect2D FillProfile(TPointsSet2D& profile, int n) override;

private:
    std::vector<TVector3D> weighted_;  // (w X, w Y, w), rebuilt for each evaluation
};

}  // namespace vornik
