/*
 * Implements the 2D primitives (points, lines, polylines, frames, rectangles, circles, ellipses
 * and arcs) with their hit tests, streaming, copies and conversion to polylines. Every primitive
 * keeps control points whose change event recomputes its bounding box. Curves also build a
 * profile, a polyline of curvePrecision_ segments, which picks and conversions read between
 * BeginUseProfilePoints and EndUseProfilePoints; when keepProfile_ is set, the profile is held
 * between uses. OnMe runs GenericPick first and tests the outline only when that reports
 * kPickInBBox. Arcs keep their start and end angles in step with control points 2 and 3.
 */
#include "model/primitives.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/box.h"
#include "geometry/exceptions.h"
#include "geometry/plane.h"

namespace vornik {

VORNIK_DEFINE_GRAPHIC_CLASS(TPunto2D)
VORNIK_DEFINE_GRAPHIC_CLASS(TLine2D)
VORNIK_DEFINE_GRAPHIC_CLASS(TPolyline2D)
VORNIK_DEFINE_GRAPHIC_CLASS(TPolygon2D)
VORNIK_DEFINE_GRAPHIC_CLASS(TFrame2D)
VORNIK_DEFINE_GRAPHIC_CLASS(TRectangle2D)
VORNIK_DEFINE_GRAPHIC_CLASS(TCerchio2D)
VORNIK_DEFINE_GRAPHIC_CLASS(TFilledCerchio2D)
VORNIK_DEFINE_GRAPHIC_CLASS(TEllipse2D)
VORNIK_DEFINE_GRAPHIC_CLASS(TFilledEllipse2D)
VORNIK_DEFINE_GRAPHIC_CLASS(TArco2D)
VORNIK_DEFINE_GRAPHIC_CLASS(TEllipseOpen2D)

namespace {

TPlanePoint Through(const TMatrix4* m, const TPoint2D& p) {
    return PrimitivePlanePoint(p, m);
}

// Distance of P to segment A-B when its foot lies within the segment; none
// for a zero-length segment or a foot outside.
bool SegmentFootDistance(const TPlanePoint& a, const TPlanePoint& b, const TPlanePoint& p, double& d) {
    // The projection parameter t = (P-A)·AB is compared with |AB|² instead of being normalised.
    // Example: A(0,0), B(4,0), P(2,3) gives len2 = 16, t = 8 (inside), a cross product of
    // magnitude 12, and d = 12 / 4 = 3.
    TVector2D ab = b - a;
    double len2 = DotProduct2D(ab, ab);
    if (len2 == 0) return false;
    double t = DotProduct2D(p - a, ab);
    if (t < 0 || t > len2) return false;
    d = std::abs(CrossProduct2D(p - a, ab)) / std::sqrt(len2);
    return true;
}

}  // namespace

// ---- picks ----

int TPrimitive2DHandler::PickControlPoint(TObject2D& object, const TPoint2D& p, double aperture,
                                          double& distance) {
    // An object that is not a primitive has no control points to pick.
    auto* prim = dynamic_cast<TPrimitive2D*>(&object);
    if (!prim) return kPickNoObject;
    int code = kPickNoObject;
    for (int j = 0; j < prim->ControlPoints.Count(); ++j) {
        TPoint2D q = prim->WorldControlPoint(j);
        // A cheap box test against the aperture comes before the exact distance. distance is
        // in/out: only points at or nearer than its value win, and on a tie the later index wins.
        if (std::abs(p.X - q.X) > aperture || std::abs(p.Y - q.Y) > aperture) continue;
        double d = PlaneDistance(p, q);
        if (d <= distance) {
            code = j;
            distance = d;
        }
    }
    return code;
}

TPrimitive2DHandler* PrimitiveHandler() {
    // Holds the program's own reference for the whole run.
    static TPrimitive2DHandler* handler = new TPrimitive2DHandler;
    return handler;
}

int OpenPolylinePick(std::span<const TPoint2D> points, const TMatrix4* m, const TPoint2D& p, double aperture,
                     double& distance) {
    // best starts at the aperture. On a hit, distance becomes the nearest segment distance; with
    // no hit it becomes the aperture and the result is kPickInBBox.
    double best = aperture;
    bool hit = false;
    TPlanePoint pp = PlanePoint(p);
    // Segments are consecutive point pairs, so fewer than two points give no segment and return
    // kPickInBBox.
    for (std::size_t i = 1; i < points.size(); ++i) {
        double d;
        if (!SegmentFootDistance(Through(m, points[i - 1]), Through(m, points[i]), pp, d) || d > aperture)
            continue;
        hit = true;
        best = std::min(best, d);
    }
    distance = best;
    return hit ? kPickOnObject : kPickInBBox;
}

int ClosedOutlinePick(std::span<const TPoint2D> points, const TMatrix4* m, const TPoint2D& p, double aperture,
                      double& distance) {
    int result = kPickNoObject;
    double best = aperture;
    bool near = false;
    int crossings = 0;
    TPlanePoint pp = PlanePoint(p);
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The modulo joins the last point to the first. A profile that already repeats its first
        // point adds a zero-length segment, which is skipped by the distance test and adds no
        // crossing.
        TPlanePoint a = Through(m, points[i]), b = Through(m, points[(i + 1) % n]);
        double d;
        // A segment within best counts as near and is kept out of the crossing count. Only d
        // strictly below the aperture marks the pick as on the object.
        if (SegmentFootDistance(a, b, pp, d) && d <= best) {
            best = d;
            near = true;
            if (d < aperture) result = kPickOnObject;
        } else if ((a.Y <= pp.Y && pp.Y < b.Y) || (b.Y <= pp.Y && pp.Y < a.Y)) {
            double x = a.X + (pp.Y - a.Y) * (b.X - a.X) / (b.Y - a.Y);
            if (pp.X <= x) ++crossings;
        }
    }
    // Example: unit square, aperture 0.1, P(0.5,0.5): no edge is near, only the right edge
    // crosses, and the odd count gives kPickInObject with distance equal to the aperture.
    if (crossings % 2 == 1 && !near) {
        distance = aperture;
        return kPickInObject;
    }
    // With no near segment and an even count, the result stays kPickNoObject at kPickFarAway.
    distance = near ? best : kPickFarAway;
    return result;
}

void ApplyPreviewStyle(TObject2D& object, const TPreviewStyle& style) {
    object.UseLayerAttributes = false;
    object.OwnWidth = style.Width;
    object.OwnColor = style.Color;
    object.SetPendingTransform(style.Transform);
}

// ---- TPrimitive2D ----

TPrimitive2D::TPrimitive2D(std::int32_t id, int capacity) : TObject2D(id) {
    // All primitives share the PrimitiveHandler instance, installed after the control points
    // exist.
    CreateControlPoints(capacity);
    SetHandler(PrimitiveHandler());
}

void TPrimitive2D::CreateControlPoints(int capacity) {
    ControlPoints = TPointsSet2D(capacity);
    // Every change of the set recomputes the box unless DisableEvents is on. The lambda captures
    // this, so the set must not be used after its object is gone.
    ControlPoints.OnChange = [this](TPointsSetBase&) { UpdateExtension(); };
}

void TPrimitive2D::FillControlPoints(std::span<const TPoint2D> points, bool growing) {
    // Events stay off while refilling, so the box is computed once at the end rather than once per
    // point.
    ControlPoints.DisableEvents = true;
    ControlPoints.Clear();
    ControlPoints.GrowingEnabled = true;
    ControlPoints.GrowTo(static_cast<int>(points.size()));
    for (const TPoint2D& p : points) ControlPoints.Put(ControlPoints.Count(), p);
    // Growth is allowed only while filling; afterwards the set takes the caller's choice, and
    // fixed-size shapes pass false.
    ControlPoints.GrowingEnabled = growing;
    ControlPoints.DisableEvents = false;
    UpdateExtension();
}

TPoint2D TPrimitive2D::WorldControlPoint(int i) const {
    TPoint2D p = ControlPoints.Get(i);
    // Control points are stored in object coordinates; this returns them in drawing coordinates.
    return HasTransform() ? GetModelTransform().TransformPoint2D(p) : p;
}

void TPrimitive2D::ComputeExtension() {
    TRect2D box = ControlPoints.Extension();
    // The untransformed box is transformed as a whole; an empty set keeps its box as it is.
    Box = HasTransform() && ControlPoints.Count() > 0 ? TransformBox2D(box, GetModelTransform()) : box;
}

int TPrimitive2D::OnMe(const TPoint2D& p, double aperture, double& distance) {
    int code = GenericPick(p, aperture, distance);
    // Any code other than in-the-box, whether a hit or a clear miss, is final.
    if (code != kPickInBBox) return code;
    return OutlinePick(p, aperture, distance);
}

int TPrimitive2D::OutlinePick(const TPoint2D& p, double aperture, double& distance) {
    TMatrix4 m = GetModelTransform();
    return OpenPolylinePick(ControlPoints.Points(), HasTransform() ? &m : nullptr, p, aperture, distance);
}

void TPrimitive2D::LoadFromStream(TStreamReader& r, const TStreamContext& ctx) {
    TObject2D::LoadFromStream(r, ctx);
    // The layout mirrors SaveToStream: a U16 count, that many points, then the growing flag. A
    // count below RequiredControlPoints fails the read.
    int count = r.ReadU16();
    r.RequireRecords(static_cast<std::uint64_t>(count), 24);
    if (count < RequiredControlPoints()) r.Fail();
    ControlPoints.DisableEvents = true;
    ControlPoints.Clear();
    ControlPoints.GrowingEnabled = true;
    ControlPoints.GrowTo(count);
    for (int i = 0; i < count; ++i) ControlPoints.Put(i, ReadPoint2D(r));
    ControlPoints.GrowingEnabled = r.ReadBool();
    ControlPoints.DisableEvents = false;
}

void TPrimitive2D::SaveToStream(TStreamWriter& w) const {
    TObject2D::SaveToStream(w);
    w.WriteU16(ControlPoints.Count());
    for (const TPoint2D& p : ControlPoints.Points()) WritePoint2D(w, p);
    w.WriteBool(ControlPoints.GrowingEnabled);
}

void TPrimitive2D::Assign(const TGraphicObject& source) {
    // Self-assignment would clear the points before copying them.
    if (&source == this) return;
    TObject2D::Assign(source);
    const auto* src = dynamic_cast<const TPrimitive2D*>(&source);
    // A source that is not a primitive copies only the TObject2D part.
    if (!src) return;
    ControlPoints.DisableEvents = true;
    ControlPoints.Clear();
    ControlPoints.GrowingEnabled = true;
    ControlPoints.GrowTo(src->ControlPoints.Count());
    for (const TPoint2D& p : src->ControlPoints.Points()) ControlPoints.Put(ControlPoints.Count(), p);
    ControlPoints.GrowingEnabled = src->ControlPoints.GrowingEnabled;
    ControlPoints.DisableEvents = false;
}

std::unique_ptr<TPrimitive2D> TPrimitive2D::CopyWithPointsTransformed() const {
    std::unique_ptr<TGraphicObject> o = Clone();
    // Clone keeps the dynamic class, so the cast holds because this object is a TPrimitive2D.
    std::unique_ptr<TPrimitive2D> copy(static_cast<TPrimitive2D*>(o.release()));
    copy->ID = -1;
    copy->Layer = Layer;
    // The transformation is cleared and the points are replaced by their drawing coordinates, so
    // the copy lies in the same place with no transformation; the box is computed once at the end.
    copy->ClearTransform();
    copy->ControlPoints.DisableEvents = true;
    for (int i = 0; i < ControlPoints.Count(); ++i) copy->ControlPoints.Put(i, WorldControlPoint(i));
    copy->ControlPoints.DisableEvents = false;
    copy->UpdateExtension();
    return copy;
}

// ---- points and lines ----

TPunto2D::TPunto2D(std::int32_t id, const TPoint2D& p) : TPrimitive2D(id, 1) {
    FillControlPoints(std::array{p}, false);
}

TLine2D::TLine2D(std::int32_t id, const TPoint2D& p1, const TPoint2D& p2) : TPrimitive2D(id, 2) {
    FillControlPoints(std::array{p1, p2}, false);
}

// ---- outlines and polylines ----

bool TOutline2D::IsClosed() {
    BeginUseProfilePoints();
    const TPointsSet2D& pts = ProfilePoints();
    // Closed means at least three profile points with the last equal to the first; a frame's
    // five-point profile qualifies.
    bool closed = pts.Count() >= 3 && IsSamePoint2D(pts.Get(0), pts.Get(pts.Count() - 1));
    EndUseProfilePoints();
    return closed;
}

TPolyline2D::TPolyline2D(std::int32_t id, std::span<const TPoint2D> points)
    : TOutline2D(id, static_cast<int>(points.size())) {
    FillControlPoints(points, true);
}

std::vector<std::unique_ptr<TPolyline2D>> JoinedPolylines(std::span<const TPoint2D> points) {
    std::vector<std::unique_ptr<TPolyline2D>> pieces;
    constexpr std::size_t kMax = TPointsSet2D::kMaxPoints;
    // Neighbouring pieces share their boundary point, so each step advances kMax - 1. Example with
    // kMax = 4 and 7 points: pieces 0..3 and 3..6. Fewer than two points give no pieces.
    for (std::size_t first = 0; first + 1 < points.size(); first += kMax - 1) {
        const std::size_t n = std::min(kMax, points.size() - first);
        pieces.push_back(std::make_unique<TPolyline2D>(-1, points.subspan(first, n)));
    }
    return pieces;
}

std::unique_ptr<TPrimitive2D> TPolyline2D::MakeTransformAppliedCopy() const {
    std::vector<TPoint2D> pts;
    // Points are copied in drawing coordinates, and the copy has no transformation, ID -1 and the
    // same layer.
    for (int i = 0; i < ControlPoints.Count(); ++i) pts.push_back(WorldControlPoint(i));
    auto copy = std::make_unique<TPolyline2D>(-1, pts);
    copy->Layer = Layer;
    return copy;
}

// A polygon reports no pick for any point.
int TPolygon2D::OnMe(const TPoint2D&, double, double& distance) {
    distance = kPickFarAway;
    return kPickNoObject;
}

// ---- TCurve2D ----

TCurve2D::~TCurve2D() = default;

void TCurve2D::SetKeepProfile(bool keep) {
    // Returning early on an unchanged value means repeated calls release no extra uses.
    if (keep == keepProfile_) return;
    keepProfile_ = keep;
    // The kept profile's own use ends here; open Begin/End pairs keep theirs.
    if (!keep && profile_) ReleaseProfile();
    // With keep on, this recomputation builds the profile and holds it; see ComputeExtension.
    UpdateExtension();
}

const TPointsSet2D& TCurve2D::ProfilePoints() const {
    // For a curve whose profile is not kept, the profile exists only between BeginUseProfilePoints
    // and EndUseProfilePoints.
    if (!profile_)
        throw EKernixException("TCurve2D: Call BeginUseProfilePoints before accessing the curve points.");
    return *profile_;
}

// An existing set is reused. Each call adds one user, which a matching ReleaseProfile must remove.
TRect2D TCurve2D::PopulateCurvePoints(int n) {
    // A profile of n segments has n + 1 points: room for exactly that spares
    // the growth that would double the set for its last point.
    if (profile_)
        profile_->Clear();
    else
        profile_ = std::make_unique<TPointsSet2D>(n + 1);
    ++profileUsers_;
    profile_->GrowingEnabled = true;
    return FillProfile(*profile_, n);
}

void TCurve2D::ReleaseProfile() {
    // The profile is freed when the last user releases it; resetting to zero stops an unmatched
    // release from driving the count negative.
    if (--profileUsers_ <= 0) {
        profile_.reset();
        profileUsers_ = 0;
    }
}

void TCurve2D::TakeProfileBox(const TRect2D& box) {
    // An empty box is kept as it is rather than transformed.
    Box = HasTransform() && !IsEmptyRect(box) ? TransformBox2D(box, GetModelTransform()) : box;
}

void TCurve2D::BeginUseProfilePoints() {
    // A kept profile already exists, so Begin and End do nothing then. Otherwise each Begin
    // rebuilds the profile and refreshes Box.
    if (!keepProfile_) TakeProfileBox(PopulateCurvePoints(curvePrecision_));
}

void TCurve2D::EndUseProfilePoints() {
    if (!keepProfile_) ReleaseProfile();
}

void TCurve2D::ComputeExtension() {
    // With no control points, Box keeps its previous value.
    if (ControlPoints.Count() == 0) return;
    // With keep on, the old use is dropped and a new one taken, so one use remains after the call
    // (1 → 0 frees → 1). With keep off, the profile is built only to measure the box and is
    // released at once.
    if (keepProfile_) {
        ReleaseProfile();
        TakeProfileBox(PopulateCurvePoints(curvePrecision_));
    } else {
        TakeProfileBox(PopulateCurvePoints(curvePrecision_));
        ReleaseProfile();
    }
}

int TCurve2D::OutlinePick(const TPoint2D& p, double aperture, double& distance) {
    BeginUseProfilePoints();
    TMatrix4 m = GetModelTransform();
    int code =
        OpenPolylinePick(ProfilePoints().Points(), HasTransform() ? &m : nullptr, p, aperture, distance);
    EndUseProfilePoints();
    return code;
}

void TCurve2D::LoadFromStream(TStreamReader& r, const TStreamContext& ctx) {
    TOutline2D::LoadFromStream(r, ctx);
    // Read in the same order SaveToStream writes, after the outline data.
    curvePrecision_ = r.ReadU16();
    keepProfile_ = r.ReadBool();
}

void TCurve2D::SaveToStream(TStreamWriter& w) const {
    TOutline2D::SaveToStream(w);
    w.WriteU16(curvePrecision_);
    w.WriteBool(keepProfile_);
}

void TCurve2D::Assign(const TGraphicObject& source) {
    if (&source == this) return;
    TOutline2D::Assign(source);
    if (const auto* src = dynamic_cast<const TCurve2D*>(&source)) {
        curvePrecision_ = src->curvePrecision_;
        keepProfile_ = src->keepProfile_;
    }
}

// ---- frames and rectangles ----

TFrame2D::TFrame2D(std::int32_t id, const TPoint2D& corner1, const TPoint2D& corner2) : TCurve2D(id, 2) {
    FillControlPoints(std::array{corner1, corner2}, false);
}

TRect2D TFrame2D::FillProfile(TPointsSet2D& profile, int n) {
    // n == 0 gives an empty box and no points; any other n gives exactly five points.
    if (n == 0 || ControlPoints.Count() < 2) return kEmptyRect2D;
    TPoint2D p0 = ControlPoints.Get(0), p1 = ControlPoints.Get(1);
    // Example: p0(0,0) and p1(4,2) give (0,0), (0,2), (4,2), (4,0), (0,0), closed by repeating p0.
    const TPoint2D pts[] = {p0, Point2D(p0.X, p1.Y), p1, Point2D(p1.X, p0.Y), p0};
    for (const TPoint2D& p : pts) profile.Put(profile.Count(), p);
    return profile.Extension();
}

std::unique_ptr<TPrimitive2D> TFrame2D::MakeTransformAppliedCopy() const {
    auto copy = std::make_unique<TFrame2D>(-1, WorldControlPoint(0), WorldControlPoint(1));
    copy->Layer = Layer;
    return copy;
}

int TRectangle2D::OutlinePick(const TPoint2D& p, double aperture, double& distance) {
    int code = TFrame2D::OutlinePick(p, aperture, distance);
    // An edge hit or a miss from the frame outline is final; only a pick still in the box gets the
    // inside test.
    if (code != kPickInBBox) return code;
    BeginUseProfilePoints();
    TMatrix4 m = GetModelTransform();
    double d = distance;
    // d is overwritten by the inside test and taken only when its code ranks higher, which relies
    // on the numeric order of the pick constants.
    int inside = ClosedOutlinePick(ProfilePoints().Points(), HasTransform() ? &m : nullptr, p, aperture, d);
    EndUseProfilePoints();
    if (inside > code) {
        code = inside;
        distance = d;
    }
    return code;
}

// ---- circles and ellipses ----

namespace {

// Clockwise from (C.X + rx, C.Y), n + 1 points, the last repeating the first.
void FillClockwiseEllipse(TPointsSet2D& profile, int n, const TPoint2D& c, double rx, double ry) {
    // Y is subtracted, so increasing angles run clockwise with Y up; the last point copies the
    // first exactly. Example: n = 4, centre (0,0), r = 1 gives (1,0), (0,-1), (-1,0), (0,1),
    // (1,0).
    TPoint2D first(c.X + rx, c.Y);
    profile.Put(0, first);
    for (int i = 1; i < n; ++i) {
        double a = i * kTwoPi / n;
        profile.Put(i, Point2D(c.X + rx * std::cos(a), c.Y - ry * std::sin(a)));
    }
    profile.Put(n, first);
}

}  // namespace

TCerchio2D::TCerchio2D(std::int32_t id, const TPoint2D& centre, const TPoint2D& pointOnCircle)
    : TCurve2D(id, 2) {
    FillControlPoints(std::array{centre, pointOnCircle}, false);
}

TRect2D TCerchio2D::FillProfile(TPointsSet2D& profile, int n) {
    if (n == 0 || ControlPoints.Count() < 2) return kEmptyRect2D;
    TPoint2D c = ControlPoints.Get(0);
    // The radius is the distance from the centre, control point 0, to control point 1.
    double r = PointDistance2D(c, ControlPoints.Get(1));
    FillClockwiseEllipse(profile, n, c, r, r);
    return profile.Extension();
}

TEllipse2D::TEllipse2D(std::int32_t id, const TPoint2D& corner1, const TPoint2D& corner2) : TCurve2D(id, 2) {
    FillControlPoints(std::array{corner1, corner2}, false);
}

namespace {

TEllipseParams EllipseParamsOf(const TPointsSet2D& cps) {
    TPoint2D a = cps.Get(0), b = cps.Get(1);
    // The two points are opposite corners, in either order because of abs. Example: (0,0) and
    // (4,2) give centre (2,1), RX 2 and RY 1.
    return {Point2D((a.X + b.X) / 2, (a.Y + b.Y) / 2), std::abs(b.X - a.X) / 2, std::abs(b.Y - a.Y) / 2};
}

}  // namespace

TEllipseParams TEllipse2D::GetEllipseParams() const {
    return EllipseParamsOf(ControlPoints);
}

TRect2D TEllipse2D::FillProfile(TPointsSet2D& profile, int n) {
    if (n == 0 || ControlPoints.Count() < 2) return kEmptyRect2D;
    TEllipseParams e = GetEllipseParams();
    FillClockwiseEllipse(profile, n, e.C, e.RX, e.RY);
    // The box comes straight from the corners rather than from the profile points.
    return RectNormalize(TRect2D{ControlPoints.Get(0), ControlPoints.Get(1)});
}

int TFilledEllipse2D::OnMe(const TPoint2D&, double, double& distance) {
    distance = kPickFarAway;
    return kPickNoObject;
}

// ---- arcs ----

double ArcPointAngle(const TPoint2D& c, const TPoint2D& p, std::uint8_t direction) {
    // Clockwise arcs measure with Y mirrored. Example: centre (0,0) and point (0,-1) give π/2
    // clockwise and -π/2 counter-clockwise.
    if (direction == kArcClockwise) return std::atan2(c.Y - p.Y, p.X - c.X);
    return std::atan2(p.Y - c.Y, p.X - c.X);
}

void TArcLike::SetStartAngle(double a) {
    // Returns early on exact equality; otherwise moves control point 2 to the curve at the angle,
    // and Notify raises the change event explicitly.
    if (a == startAngle_) return;
    startAngle_ = a;
    ControlPoints.Put(2, PointAtAngle(a));
    ControlPoints.Notify();
}

void TArcLike::SetEndAngle(double a) {
    if (a == endAngle_) return;
    endAngle_ = a;
    ControlPoints.Put(3, PointAtAngle(a));
    ControlPoints.Notify();
}

void TArcLike::SetDirection(std::uint8_t d) {
    if (d == direction_) return;
    direction_ = d;
    UpdateExtension();
}

void TArcLike::RecomputeAngles() {
    // Angles are read back from control points 2 and 3, so after the points are moved or loaded,
    // the points take precedence over the stored fields.
    if (ControlPoints.Count() < 4) return;
    startAngle_ = AngleOfPoint(2);
    endAngle_ = AngleOfPoint(3);
}

double TArcLike::ProfileSweep() const {
    // Equal angles give a full turn of 2π. Example: start 3π/2 and end π/2 give π/2 + 2π - 3π/2 =
    // π.
    if (startAngle_ < endAngle_) return endAngle_ - startAngle_;
    return endAngle_ + kTwoPi - startAngle_;
}

void TArcLike::FillArcProfile(TPointsSet2D& profile, int n, const TPoint2D& c, double rx, double ry) {
    RecomputeAngles();
    const double sweep = ProfileSweep();
    // n + 1 steps for n + 1 points: the last chord spans two steps.
    const double step = sweep / (n + 1);
    // The clockwise sign matches ArcPointAngle's mirrored measure, so the recomputed angles land
    // back on control points 2 and 3.
    const double ySign = direction_ == kArcClockwise ? -1 : 1;
    auto at = [&](double t) { return Point2D(c.X + rx * std::cos(t), c.Y + ySign * ry * std::sin(t)); };
    // Example: sweep π and n = 3 give step π/4, with points at start, start + π/4 and start + π/2,
    // and then the exact end at start + π.
    for (int i = 0; i < n; ++i) profile.Put(i, at(startAngle_ + i * step));
    profile.Put(n, at(endAngle_));
}

void TArcLike::LoadFromStream(TStreamReader& r, const TStreamContext& ctx) {
    TCurve2D::LoadFromStream(r, ctx);
    direction_ = r.ReadU8();
    // The angles are not stored in the stream; they are rebuilt from the loaded points 2 and 3.
    RecomputeAngles();
}

void TArcLike::SaveToStream(TStreamWriter& w) const {
    TCurve2D::SaveToStream(w);
    w.WriteU8(direction_);
}

void TArcLike::Assign(const TGraphicObject& source) {
    if (&source == this) return;
    TCurve2D::Assign(source);
    if (const auto* src = dynamic_cast<const TArcLike*>(&source)) {
        direction_ = src->direction_;
        startAngle_ = src->startAngle_;
        endAngle_ = src->endAngle_;
    }
}

TArco2D::TArco2D(std::int32_t id, const TPoint2D& centre, const TPoint2D& pointOnCircle, double startAngle,
                 double endAngle)
    : TArcLike(id) {
    ControlPoints.DisableEvents = true;
    // Points 2 and 3 are placeholders that the two angle setters overwrite; events stay off, so
    // the box is computed once at the end.
    for (const TPoint2D& p : {centre, pointOnCircle, Point2D(0, 0), Point2D(0, 0)})
        ControlPoints.Put(ControlPoints.Count(), p);
    direction_ = kArcCounterClockwise;
    SetStartAngle(startAngle);
    SetEndAngle(endAngle);
    ControlPoints.DisableEvents = false;
    ControlPoints.GrowingEnabled = false;
    UpdateExtension();
}

TPoint2D TArco2D::PointAtAngle(double a) const {
    TPoint2D c = ControlPoints.Get(0);
    return PolarPoint(c, PointDistance2D(c, ControlPoints.Get(1)), a);
}

double TArco2D::AngleOfPoint(int i) const {
    return ArcPointAngle(ControlPoints.Get(0), ControlPoints.Get(i), direction_);
}

TRect2D TArco2D::FillProfile(TPointsSet2D& profile, int n) {
    if (n == 0 || ControlPoints.Count() < 4) return kEmptyRect2D;
    TPoint2D c = ControlPoints.Get(0);
    double r = PointDistance2D(c, ControlPoints.Get(1));
    FillArcProfile(profile, n, c, r, r);
    return profile.Extension();
}

void TArco2D::GetArcParams(TPoint2D& c, double& r, double& start, double& end) const {
    c = ControlPoints.Get(0);
    r = PointDistance2D(c, ControlPoints.Get(1));
    // With all four points present, the angles come from the points; otherwise from the stored
    // fields.
    if (ControlPoints.Count() >= 4) {
        start = AngleOfPoint(2);
        end = AngleOfPoint(3);
    } else {
        start = startAngle_;
        end = endAngle_;
    }
}

TArcGeometry TArco2D::GetArcGeometry() const {
    TArcGeometry g;
    GetArcParams(g.C, g.R, g.StartAngle, g.EndAngle);
    const bool clockwise = direction_ == kArcClockwise;
    g.Sweep = SweepAngle(clockwise, g.StartAngle, g.EndAngle);
    g.S = PolarPoint(g.C, g.R, g.StartAngle);
    g.E = PolarPoint(g.C, g.R, g.EndAngle);
    if (!HasTransform()) return g;
    TMatrix4 m = GetModelTransform();
    TArcGeometry t;
    t.C = CartesianPoint2D(m.TransformPoint2D(g.C));
    t.S = CartesianPoint2D(m.TransformPoint2D(g.S));
    t.E = CartesianPoint2D(m.TransformPoint2D(g.E));
    // R is measured again because a scaling transformation changes it.
    t.R = PointDistance2D(t.C, t.S);
    // The points were placed by the counter-clockwise rule, so that rule reads them back.
    t.StartAngle = VectorAngle(t.C, t.S);
    t.EndAngle = VectorAngle(t.C, t.E);
    // Recomputed with the original direction so that it can be compared with the untransformed
    // sweep.
    t.Sweep = SweepAngle(clockwise, t.StartAngle, t.EndAngle);
    if (!IsEqual(t.Sweep, g.Sweep)) {
        // A mirroring transformation reverses the arc: keep it running from S to E.
        std::swap(t.StartAngle, t.EndAngle);
        std::swap(t.S, t.E);
        t.Sweep = SweepAngle(clockwise, t.StartAngle, t.EndAngle);
    }
    return t;
}

TPoint2D TArco2D::OnArcAt(int controlPoint) const {
    const TPoint2D c = ControlPoints.Get(0);
    const double r = PointDistance2D(c, ControlPoints.Get(1));
    // The angle is read and the point rebuilt on the circle with the same Y rule. Example,
    // counter-clockwise: centre (0,0), r = 2 and control point (0,5) give (0,2).
    const double a = AngleOfPoint(controlPoint);
    // The profile's rule: clockwise arcs measure their angles with Y mirrored.
    const double ySign = direction_ == kArcClockwise ? -1 : 1;
    return Point2D(c.X + r * std::cos(a), c.Y + ySign * r * std::sin(a));
}

TPoint2D TArco2D::PointAt(double t) const {
    TArcGeometry g = GetArcGeometry();
    // The ends snap exactly to S and E; any other t rotates S about C by t × Sweep, so t = 0.5 is
    // the arc's midpoint.
    if (std::abs(t) < 1e-14) return g.S;
    if (std::abs(t - 1) < 1e-14) return g.E;
    return g.C + RotateVector2D(g.S - g.C, t * g.Sweep);
}

std::unique_ptr<TPrimitive2D> TArco2D::MakeTransformAppliedCopy() const {
    // The arc keeps its own points and carries the transformation as its model transformation.
    std::unique_ptr<TGraphicObject> o = Clone();
    std::unique_ptr<TPrimitive2D> copy(static_cast<TPrimitive2D*>(o.release()));
    // ID -1 marks the copy as not in the drawing.
    copy->ID = -1;
    copy->Layer = Layer;
    return copy;
}

// ---- elliptical arcs ----

TEllipseOpen2D::TEllipseOpen2D(std::int32_t id, const TPoint2D& corner1, const TPoint2D& corner2,
                               double startAngle, double endAngle)
    : TArcLike(id) {
    ControlPoints.DisableEvents = true;
    for (const TPoint2D& p : {corner1, corner2, Point2D(0, 0), Point2D(0, 0)})
        ControlPoints.Put(ControlPoints.Count(), p);
    direction_ = kArcCounterClockwise;
    SetStartAngle(startAngle);
    SetEndAngle(endAngle);
    // An end angle of 2π is stored as 0, which is the same direction.
    if (IsEqual(endAngle_, kTwoPi)) SetEndAngle(0);
    ControlPoints.DisableEvents = false;
    ControlPoints.GrowingEnabled = false;
    UpdateExtension();
}

TEllipseParams TEllipseOpen2D::GetEllipseParams() const {
    return EllipseParamsOf(ControlPoints);
}

TPoint2D TEllipseOpen2D::PointAtAngle(double a) const {
    TEllipseParams e = GetEllipseParams();
    // This is a parametric angle, not the polar angle of the point. Example: RX 2, RY 1 and a =
    // π/4 give (C.X + 1.414, C.Y + 0.707).
    return Point2D(e.C.X + e.RX * std::cos(a), e.C.Y + e.RY * std::sin(a));
}

double TEllipseOpen2D::AngleOfPoint(int i) const {
    TEllipseParams e = GetEllipseParams();
    TPoint2D p = ControlPoints.Get(i);
    double x = p.X - e.C.X, y = p.Y - e.C.Y;
    // Dividing by the radii inverts PointAtAngle; a zero radius is left out to avoid dividing by
    // zero.
    if (e.RX > 0) x /= e.RX;
    if (e.RY > 0) y /= e.RY;
    return direction_ == kArcClockwise ? std::atan2(-y, x) : std::atan2(y, x);
}

TRect2D TEllipseOpen2D::FillProfile(TPointsSet2D& profile, int n) {
    if (n == 0 || ControlPoints.Count() < 4) return kEmptyRect2D;
    TEllipseParams e = GetEllipseParams();
    FillArcProfile(profile, n, e.C, e.RX, e.RY);
    // The box covers the whole ellipse, not only the arc's part of it.
    return Rect2D(e.C.X - e.RX, e.C.Y - e.RY, e.C.X + e.RX, e.C.Y + e.RY);
}

std::unique_ptr<TPrimitive2D> TEllipseOpen2D::MakeTransformAppliedCopy() const {
    // The corners are converted to drawing coordinates while the angles are copied unchanged. The
    // direction is set afterwards because the constructor fixes it counter-clockwise.
    auto copy = std::make_unique<TEllipseOpen2D>(-1, WorldControlPoint(0), WorldControlPoint(1), startAngle_,
                                                 endAngle_);
    copy->SetDirection(direction_);
    copy->Layer = Layer;
    return copy;
}

// ---- conversion to polylines ----

TPolylineConversion ToPolyline(TPrimitive2D& source) {
    TPolylineConversion result;
    if (auto* poly = dynamic_cast<TPolyline2D*>(&source)) {
        // A polyline is returned as itself and Made stays empty, so the caller owns nothing new.
        result.Polyline = poly;
        return result;
    }
    std::vector<TPoint2D> pts;
    // Lines contribute their transformed control points, and curves their profile. Any other
    // primitive returns with both fields empty.
    if (dynamic_cast<TLine2D*>(&source)) {
        for (int i = 0; i < source.ControlPoints.Count(); ++i) pts.push_back(source.WorldControlPoint(i));
    } else if (auto* curve = dynamic_cast<TCurve2D*>(&source)) {
        TMatrix4 m = curve->GetModelTransform();
        curve->BeginUseProfilePoints();
        for (const TPoint2D& p : curve->ProfilePoints().Points())
            pts.push_back(curve->HasTransform() ? m.TransformPoint2D(p) : p);
        curve->EndUseProfilePoints();
    } else {
        return result;
    }
    // Made owns the new polyline and Polyline points to it; the layer is copied from the source.
    result.Made = std::make_unique<TPolyline2D>(-1, pts);
    result.Made->Layer = source.Layer;
    result.Polyline = result.Made.get();
    return result;
}

}  // namespace vornik
