/*
 * Implements the NC list's 3D curves: building them from planar curves, shifting them in Z,
 * measuring area and length, reversing, joining, finding the nearest point and walking along them
 * by distance, plus stream load and save and conversion to drawing objects. Every geometric query
 * goes through SegmentOf, which turns vertices i - 1 and i into a plane span. Segment indices
 * therefore run from 1 to Count() - 1, and a curve of fewer than two vertices has no segments. Z
 * never enters the span geometry; PointOnSegment interpolates it from the segment's two end
 * vertices. The derived NC curve streams as the base record followed by its kind code.
 */
#include "toolpath/nc_list.h"

#include <algorithm>
#include <cmath>

#include "geometry/exceptions.h"
#include "geometry/plane.h"
#include "model/graphic_object.h"

namespace vornik {

namespace {

// The plane geometry of segment i (from vertex i - 1 to vertex i).
TSpan SegmentOf(const std::vector<TAVertice3d>& v, int i) {
    // Precondition: 1 <= i < v.size(); there is no bounds check, and every caller loops i from 1.
    return TSpan::Of(v[static_cast<std::size_t>(i - 1)], v[static_cast<std::size_t>(i)]);
}

// Distance from the segment's start to P (on it), along the segment.
double AlongOf(const TSpan& s, const TPlanePoint& p) {
    // P is taken to lie on the segment, so a straight segment needs only the XY distance from its
    // start, with no projection.
    if (!s.IsArc()) return PlaneDistance(s.S, p);
    // An arc of the same kind and centre, ending at P, gives the swept angle; times the radius
    // this is the arc length, e.g. radius 2 and a quarter turn give pi.
    return TSpan{s.Kind, s.S, p, s.C}.Sweep() * s.Radius();
}

// The point at `along` on segment i, Z interpolated between its ends.
TSpacePoint PointOnSegment(const std::vector<TAVertice3d>& v, int i, double along) {
    const TSpan s = SegmentOf(v, i);
    const double len = s.Length();
    // Clamping to 0..1 lands an overshooting walk on a segment end, and a zero-length segment
    // yields its start.
    const double t = len > 0 ? std::clamp(along / len, 0.0, 1.0) : 0.0;
    const TPlanePoint p = s.PointAt(t);
    // Z uses the same fraction t as the XY point, so it varies linearly in t between the two
    // vertex heights.
    const double z0 = v[static_cast<std::size_t>(i - 1)].Point.Z, z1 = v[static_cast<std::size_t>(i)].Point.Z;
    return {p.X, p.Y, z0 + (z1 - z0) * t};
}

}  // namespace

void TCurva3d::Clear() {
    Vertices.clear();
    Closed = false;
}

void TCurva3d::FromPlanar(const TACurva& curve, double z) {
    Vertices.clear();
    Vertices.reserve(curve.Vertices.size());
    for (const TAVertice& v : curve.Vertices) Vertices.emplace_back(v, z);
    Closed = curve.Closed;
    Flags = curve.Flags;
    Id = curve.Id;
    CompCode = curve.CompCode;
}

void TCurva3d::CopyShifted(const TCurva3d& source, double dz) {
    *this = source;
    ShiftZ(dz);
}

void TCurva3d::ShiftZ(double dz) {
    for (TAVertice3d& v : Vertices) {
        v.Point.Z += dz;
        // Arc centres move with their end points, so each arc stays in the plane of its ends.
        v.Center.Z += dz;
    }
}

double TCurva3d::SignedArea() const {
    double sum = 0;
    for (int i = 1; i < Count(); ++i) sum += SegmentOf(Vertices, i).AreaTerm();
    return sum;
}

double TCurva3d::Length() const {
    double sum = 0;
    for (int i = 1; i < Count(); ++i) sum += SegmentOf(Vertices, i).Length();
    return sum;
}

void TCurva3d::Reverse() {
    const int n = Count();
    if (n > 0) {
        std::vector<TAVertice3d> out;
        out.reserve(Vertices.size());
        const TAVertice3d& last = Vertices.back();
        // The new first vertex starts no segment, so it is a plain straight point with a zero
        // centre.
        out.emplace_back(kStraight, last.Point, TSpacePoint{}, last.Tag);
        for (int k = n - 2; k >= 0; --k) {
            const TAVertice3d& v = Vertices[static_cast<std::size_t>(k)];
            const TAVertice3d& after = Vertices[static_cast<std::size_t>(k + 1)];
            // Old segment k + 1 ran from vertex k to k + 1, with its kind and centre stored on
            // vertex k + 1; reversed, it ends at vertex k, which takes that centre and the negated
            // kind. E.g. A, B(kind +1, centre C) becomes B, A(kind -1, centre C).
            out.emplace_back(-after.Kind, v.Point, after.Center, v.Tag);
        }
        Vertices = std::move(out);
    }
    // Toggled even for an empty curve.
    Reversed = !Reversed;
}

bool TCurva3d::AppendIfJoined(const TCurva3d& next) {
    if (Vertices.empty() || next.Vertices.empty()) return false;
    if (!IsSamePlanePoint(Vertices.back().Point, next.Vertices.front().Point)) return false;
    // begin() + 1 skips next's first vertex, which duplicates this curve's last point.
    Vertices.insert(Vertices.end(), next.Vertices.begin() + 1, next.Vertices.end());
    return true;
}

TNearestPoint TCurva3d::Nearest(const TPlanePoint& p) const {
    if (Vertices.empty()) throw ECADOutOfBound("TCurva3d.Nearest: Index out of bound");
    TNearestPoint best;
    // Seeding with vertex 0 makes a one-vertex curve return that point with Segment 1.
    best.Point = Vertices[0].Point;
    best.Distance = PlaneDistance(p, TPlanePoint{best.Point.X, best.Point.Y});
    for (int i = 1; i < Count(); ++i) {
        const TSpan s = SegmentOf(Vertices, i);
        double along = 0;
        const TPlanePoint q = s.Nearest(p, &along);
        const double d = PlaneDistance(p, q);
        // i == 1 always replaces the vertex-0 seed; later segments must be strictly nearer, so on
        // a tie the earlier segment wins.
        if (i == 1 || d < best.Distance) {
            best.Distance = d;
            best.Segment = i;
            best.Point = PointOnSegment(Vertices, i, along);
            // PointOnSegment supplies the interpolated Z; X and Y are then overwritten with the
            // span's exact nearest point.
            best.Point.X = q.X;
            best.Point.Y = q.Y;
        }
    }
    return best;
}

TCurvePosition TCurva3d::WalkBackward(const TCurvePosition& from, double length) const {
    const int m = Count() - 1;
    // With no segment there is nowhere to walk: the first vertex is returned, or the origin for an
    // empty curve.
    if (m < 1) return {1, Vertices.empty() ? TSpacePoint{} : Vertices[0].Point};
    const double total = Length();
    int seg = std::clamp(from.Segment, 1, m);
    double along = AlongOf(SegmentOf(Vertices, seg), {from.Point.X, from.Point.Y});
    // Zero total length allows no movement, and this return also keeps fmod from dividing by zero.
    if (!(total > 0)) return {seg, from.Point};
    // A closed curve wraps, so walking 12 on a curve of length 10 walks 2.
    if (Closed && length > total) length = std::fmod(length, total);
    // Whole segments are consumed while the remaining length exceeds the distance back to the
    // current segment's start. E.g. along 3 and length 5 step back with 2 left; on a previous
    // segment of length 4 the result is 4 - 2 = 2 from its start.
    while (length > along) {
        length -= along;
        if (seg == 1) {
            if (!Closed) return {1, Vertices[0].Point};
            seg = m;
        } else {
            --seg;
        }
        along = SegmentOf(Vertices, seg).Length();
    }
    return {seg, PointOnSegment(Vertices, seg, along - length)};
}

TCurvePosition TCurva3d::WalkForward(const TCurvePosition& from, double length) const {
    const int m = Count() - 1;
    if (m < 1) return {1, Vertices.empty() ? TSpacePoint{} : Vertices[0].Point};
    const double total = Length();
    int seg = std::clamp(from.Segment, 1, m);
    double segLen = SegmentOf(Vertices, seg).Length();
    double along = AlongOf(SegmentOf(Vertices, seg), {from.Point.X, from.Point.Y});
    if (!(total > 0)) return {seg, from.Point};
    if (Closed && length > total) length = std::fmod(length, total);
    // Going forward, the distance available on the current segment is what lies beyond `along`,
    // i.e. segLen - along.
    while (length > segLen - along) {
        length -= segLen - along;
        if (seg == m) {
            if (!Closed) return {m, Vertices[static_cast<std::size_t>(m)].Point};
            seg = 1;
        } else {
            ++seg;
        }
        along = 0;
        segLen = SegmentOf(Vertices, seg).Length();
    }
    return {seg, PointOnSegment(Vertices, seg, along + length)};
}

void TCurva3d::LoadFromStream(TStreamReader& r, std::string_view version) {
    Clear();
    Flags = 0;
    Id = 0;
    try {
        const std::int32_t n = r.ReadI32();
        // The stream stores the count minus one, so -1 is an empty curve and anything lower is
        // invalid.
        if (n < -1) r.Fail();
        Closed = r.ReadBool();
        // Flags and Id exist only in streams from kCurveIdVersion on; older ones leave both 0.
        if (!VersionLess(version, kCurveIdVersion)) {
            Flags = r.ReadU16();
            Id = r.ReadI32();
        }
        const auto count = static_cast<std::uint64_t>(n + 1);
        r.RequireRecords(count, TAVertice3d::kStreamSize);
        Vertices.reserve(count);
        for (std::uint64_t i = 0; i < count; ++i) Vertices.emplace_back(r);
    } catch (...) {
        // Any failure leaves the curve empty and lets the exception pass on.
        Clear();
        throw;
    }
}

void TCurva3d::SaveToStream(TStreamWriter& w) const {
    // An empty curve writes -1, the value LoadFromStream reads back as zero vertices.
    w.WriteI32(Count() - 1);
    w.WriteBool(Closed);
    w.WriteU16(Flags);
    w.WriteI32(Id);
    for (const TAVertice3d& v : Vertices) v.SaveToStream(w);
}

TCurvaNci3d TCurvaNci3d::Translated(double dx, double dy) const {
    TCurvaNci3d copy = *this;
    for (TAVertice3d& v : copy.Vertices) {
        v.Point.X += dx;
        v.Point.Y += dy;
        // Only arc vertices carry a meaningful centre, so straight ones keep theirs unmoved.
        if (v.Kind != kStraight) {
            v.Center.X += dx;
            v.Center.Y += dy;
        }
    }
    return copy;
}

void TCurvaNci3d::LoadFromStream(TStreamReader& r, std::string_view version) {
    TCurva3d::LoadFromStream(r, version);
    try {
        // The kind code follows the base record; if it cannot be read, the curve is cleared as a
        // failed base load would be.
        KindCode = r.ReadI32();
    } catch (...) {
        Clear();
        throw;
    }
}

void TCurvaNci3d::SaveToStream(TStreamWriter& w) const {
    TCurva3d::SaveToStream(w);
    w.WriteI32(KindCode);
}

const TAVertice3d* FirstNcVertex(const TNcList& list) {
    for (const TCurvaNci3d& c : list)
        if (!c.Vertices.empty()) return &c.Vertices.front();
    return nullptr;
}

const TAVertice3d* LastNcVertex(const TNcList& list) {
    // Only the last curve is looked at: an empty last curve gives null even when earlier curves
    // have vertices.
    if (list.empty() || list.back().Vertices.empty()) return nullptr;
    return &list.back().Vertices.back();
}

std::size_t TotalNcVertices(const TNcList& list) {
    std::size_t n = 0;
    for (const TCurvaNci3d& c : list) n += c.Vertices.size();
    return n;
}

std::vector<std::unique_ptr<TPrimitive2D>> NcCurveToDrawingObjects(const TCurva3d& curve,
                                                                   std::uint8_t layer) {
    std::vector<std::unique_ptr<TPrimitive2D>> out;
    for (int i = 1; i < curve.Count(); ++i) {
        const TSpan s = SegmentOf(curve.Vertices, i);
        if (!s.IsArc()) {
            out.push_back(std::make_unique<TLine2D>(-1, ToPoint2D(s.S), ToPoint2D(s.E)));
        } else {
            // The drawing's arcs run counter-clockwise: a clockwise arc from S to E
            // is the counter-clockwise arc from E to S.
            const double a = VectorAngle(s.C, s.S), b = VectorAngle(s.C, s.E);
            out.push_back(std::make_unique<TArco2D>(-1, ToPoint2D(s.C), ToPoint2D(s.S), s.Kind > 0 ? a : b,
                                                    s.Kind > 0 ? b : a));
        }
        out.back()->Layer = layer;
    }
    return out;
}

}  // namespace vornik
