/*
 * Builds the info pages shown for drawing objects and writes edited pages back. EntityPage turns
 * an object into a caption key plus rows of points, numbers, angles in degrees and counts. An
 * edited copy of that page goes back through CheckEntityPage or ApplyEntityPage, which share
 * CheckOrApply. The edited page must have the same shape as a page freshly built from the object,
 * and its points are stored as control points in the object's own coordinates. LivePage and
 * TwoPointsPage build read-only pages for an object still being drawn. An empty returned string
 * means the page was accepted.
 */
#include "drafting/entity_info.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "model/bitmap_object.h"
#include "model/containers.h"
#include "model/primitives.h"
#include "model/vector_text.h"

namespace vornik {

namespace {

// Each builder fills the key, the values and the editable flag; Point stores X then Y, which At
// later reads back as Values[0] and Values[1].
TInfoRow Point(const char* key, const TPoint2D& p, bool editable) {
    return {key, {}, {p.X, p.Y}, editable};
}
TInfoRow Number(const char* key, double v, bool editable) {
    return {key, {}, {v}, editable};
}
// The page shows degrees while the geometry keeps radians; CheckOrApply converts back with
// DegToRad.
TInfoRow Degrees(const char* key, double radians, bool editable) {
    TInfoRow r{key, {}, {RadToDeg(radians)}, editable};
    r.Angle = true;
    return r;
}
// Counts are never editable and carry the Integer flag.
TInfoRow Count(const char* key, double n) {
    TInfoRow r{key, {}, {n}, false};
    r.Integer = true;
    return r;
}

// at() throws std::out_of_range if the row has fewer than two values, so this only suits rows
// built by Point.
TPoint2D At(const TInfoRow& r) {
    return {r.Values.at(0), r.Values.at(1)};
}

// Control point i in the drawing, as X and Y.
TPoint2D World(const TPrimitive2D& o, int i) {
    return CartesianPoint2D(o.WorldControlPoint(i));
}

// Maps any angle into [0, 2π). fmod keeps the sign of its input, so -π/2 stays -π/2 and the
// correction turns it into 3π/2.
double Norm(double a) {
    a = std::fmod(a, 2 * M_PI);
    return a < 0 ? a + 2 * M_PI : a;
}

// Refuses NaN and infinities in any row, so no such value reaches a control point.
bool AllFinite(const TInfoPage& page) {
    for (const TInfoRow& r : page.Rows)
        for (double v : r.Values)
            if (!std::isfinite(v)) return false;
    return true;
}

// The rows of an edited page must be the rows the object's page has.
bool SameShape(const TInfoPage& a, const TInfoPage& b) {
    // Only keys and value counts are compared, not values; this lets CheckOrApply index rows by
    // position without bound checks.
    if (a.CaptionKey != b.CaptionKey || a.Rows.size() != b.Rows.size()) return false;
    for (std::size_t i = 0; i < a.Rows.size(); ++i)
        if (a.Rows[i].TitleKey != b.Rows[i].TitleKey || a.Rows[i].Values.size() != b.Rows[i].Values.size())
            return false;
    return true;
}

}  // namespace

// A page with no editable row, such as every page from LivePage or TwoPointsPage, reports false.
bool TInfoPage::Editable() const {
    return std::any_of(Rows.begin(), Rows.end(), [](const TInfoRow& r) { return r.Editable; });
}

TInfoPage EntityPage(const TGraphicObject& object) {
    TInfoPage page;
    // The most derived classes first: a rectangle is a frame, an arc is no circle.
    if (auto* b = dynamic_cast<const TBitmap2D*>(&object)) {
        page.CaptionKey = "1800";
        page.Rows = {Point("1801", World(*b, 0), true), Point("1802", World(*b, 1), true),
                     Count("1803", b->Image.Width), Count("1804", b->Image.Height),
                     Number("1805", std::round(b->Alpha * 100.0), true)};
    } else if (auto* a = dynamic_cast<const TArco2D*>(&object)) {
        const TArcGeometry g = a->GetArcGeometry();
        page.CaptionKey = "1500";
        page.Rows = {Point("1511", g.C, true), Number("1512", g.R, true), Degrees("1513", g.StartAngle, true),
                     Degrees("1514", g.EndAngle, true)};
    } else if (dynamic_cast<const TArcLike*>(&object)) {
        page.CaptionKey = "1550";
    } else if (auto* c = dynamic_cast<const TCerchio2D*>(&object)) {
        const TPoint2D centre = World(*c, 0);
        page.CaptionKey = "1400";
        page.Rows = {Point("1411", centre, true),
                     Number("1413", PointDistance2D(centre, World(*c, 1)), true)};
    } else if (auto* e = dynamic_cast<const TEllipse2D*>(&object)) {
        const TPoint2D p0 = World(*e, 0), p1 = World(*e, 1);
        page.CaptionKey = "1550";
        // The width and height spanned by the two control points are shown read-only.
        page.Rows = {Number("1551", std::abs(p1.X - p0.X), false),
                     Number("1552", std::abs(p1.Y - p0.Y), false)};
    } else if (auto* f = dynamic_cast<const TFrame2D*>(&object)) {
        page.CaptionKey = "1300";
        page.Rows = {Point("1301", World(*f, 0), true), Point("1302", World(*f, 1), true)};
    } else if (auto* l = dynamic_cast<const TLine2D*>(&object)) {
        page.CaptionKey = "1200";
        page.Rows = {Point("1201", World(*l, 0), true), Point("1202", World(*l, 1), true)};
    } else if (auto* p = dynamic_cast<const TPunto2D*>(&object)) {
        page.CaptionKey = "1100";
        page.Rows = {Point("1101", World(*p, 0), true)};
    } else if (auto* t = dynamic_cast<const TJustifiedVectText2D*>(&object)) {
        page.CaptionKey = "1950";
        page.Rows = {Point("1901", World(*t, 0), false)};
    } else if (auto* k = dynamic_cast<const TBlock2D*>(&object)) {
        page.CaptionKey = "1900";
        // The name comes from the source block when it resolves, else from the stored SourceName;
        // likewise the count row is 0 when no source block resolves.
        page.CaptionSuffix =
            " " + std::string(k->SourceBlock() ? k->SourceBlock()->NameText() : BlockNameText(k->SourceName));
        TPoint2D at = k->OriginPoint;
        // With a transform, the stored origin goes through the model transform before it is shown.
        if (k->HasTransform()) at = CartesianPoint2D(k->GetModelTransform().TransformPoint2D(at));
        page.Rows = {Point("1901", at, false),
                     Count("1902", k->SourceBlock() ? k->SourceBlock()->Objects.Count() : 0)};
    } else if (auto* pl = dynamic_cast<const TPolyline2D*>(&object)) {
        page.CaptionKey = "1600";
        // At most kMaxVertexRows vertices are listed; vertices past that limit have no row and are
        // never edited through the page.
        const int n = std::min<int>(pl->ControlPoints.Count(), TInfoPage::kMaxVertexRows);
        for (int i = 0; i < n; ++i) {
            TInfoRow r = Point("1604", World(*pl, i), true);
            // Every vertex row shares key "1604" and is told apart by a 1-based suffix, so vertex
            // 0 gets " 1".
            r.TitleSuffix = " " + std::to_string(i + 1);
            page.Rows.push_back(std::move(r));
        }
    } else if (dynamic_cast<const TOutline2D*>(&object)) {
        page.CaptionKey = "1700";
    }
    // An object of no listed type yields an empty caption and no rows.
    return page;
}

namespace {

// Checks the edited page and, with `write`, writes it into the object. Every
// check comes before the first change: a refused page changes nothing.
std::string CheckOrApply(TGraphicObject& object, const TInfoPage& edited, bool write) {
    // The page is rebuilt from the object as it is now, so the row positions used below match the
    // object's current type.
    const TInfoPage current = EntityPage(object);
    if (!SameShape(current, edited)) return "1492";
    if (!AllFinite(edited)) return "1492";
    auto* prim = dynamic_cast<TPrimitive2D*>(&object);
    // Objects that are not primitives are accepted without any write.
    if (!prim) return {};
    auto local = [&](const TPoint2D& world) {
        // Page points are in drawing coordinates; with a transform they are mapped back into the
        // object's coordinates before being stored.
        return prim->HasTransform() ? CartesianPoint2D(prim->WorldToObject(world)) : world;
    };
    const auto& rows = edited.Rows;
    // Every check before the first change: a refused page leaves the object as it was.
    if (auto* b = dynamic_cast<TBitmap2D*>(&object)) {
        const TPoint2D c1 = At(rows[0]), c2 = At(rows[1]);
        // Equal X or equal Y would give zero width or height, so such corners are refused.
        if (c1.X == c2.X || c1.Y == c2.Y) return "1490";
        if (!write) return {};
        b->ControlPoints.SetPoint(0, local(c1));
        b->ControlPoints.SetPoint(1, local(c2));
        // Opacity is shown as a percentage and stored as a fraction: 150 is clamped to 100 and
        // becomes 1.0, while 0.3 rounds to 0, is raised to 1 and becomes 0.01. Rows 2 and 3, the
        // image size, are never read.
        b->Alpha = static_cast<float>(std::clamp(std::round(rows[4].Values[0]), 1.0, 100.0) / 100.0);
    } else if (auto* a = dynamic_cast<TArco2D*>(&object)) {
        const TPoint2D c = At(rows[0]);
        const double r = rows[1].Values[0];
        if (!(r > 0)) return "1490";
        if (!write) return {};
        const double s = DegToRad(rows[2].Values[0]), e = DegToRad(rows[3].Values[0]);
        const TPoint2D oc = local(c);
        // Angles are given in the drawing; the arc keeps its own in its coordinates.
        auto angle = [&](double w) {
            // The world point at angle w on the edited circle is mapped into object coordinates
            // and measured there around the local centre. A transformed arc therefore still gets
            // the angle that matches the drawn one.
            const TPoint2D p = local({c.X + r * std::cos(w), c.Y + r * std::sin(w)});
            return Norm(ArcPointAngle(oc, p, a->Direction()));
        };
        const double os = angle(s), oe = angle(e);
        a->ControlPoints.SetPoint(0, oc);
        // The second control point sits at the centre plus the radius along X; it carries the
        // radius and is mapped like any other point.
        a->ControlPoints.SetPoint(1, local({c.X + r, c.Y}));
        a->SetStartAngle(os);
        a->SetEndAngle(oe);
    } else if (dynamic_cast<TArcLike*>(&object)) {
        // Arc-like objects other than TArco2D have no rows, so nothing is written and the
        // extension is not updated.
        return {};
    } else if (auto* ci = dynamic_cast<TCerchio2D*>(&object)) {
        const TPoint2D c = At(rows[0]);
        const double r = rows[1].Values[0];
        if (!(r > 0)) return "1490";
        if (!write) return {};
        ci->ControlPoints.SetPoint(0, local(c));
        ci->ControlPoints.SetPoint(1, local({c.X + r, c.Y}));
    } else if (dynamic_cast<TFrame2D*>(&object)) {
        const TPoint2D c1 = At(rows[0]), c2 = At(rows[1]);
        if (c1.X == c2.X || c1.Y == c2.Y) return "1490";
        if (!write) return {};
        prim->ControlPoints.SetPoint(0, local(c1));
        prim->ControlPoints.SetPoint(1, local(c2));
    } else if (dynamic_cast<TLine2D*>(&object)) {
        const TPoint2D p1 = At(rows[0]), p2 = At(rows[1]);
        // Coincident endpoints would give a zero-length line and are refused, with a different key
        // than the zero-size checks.
        if (p1 == p2) return "1491";
        if (!write) return {};
        prim->ControlPoints.SetPoint(0, local(p1));
        prim->ControlPoints.SetPoint(1, local(p2));
    } else if (dynamic_cast<TPunto2D*>(&object)) {
        if (!write) return {};
        prim->ControlPoints.SetPoint(0, local(At(rows[0])));
    } else if (dynamic_cast<TPolyline2D*>(&object)) {
        // Only neighbouring vertices are compared: (0,0),(1,1),(0,0) passes, while (0,0),(0,0) is
        // refused.
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (i > 0 && At(rows[i]) == At(rows[i - 1])) return "1491";
        if (!write) return {};
        // Only rows whose values differ from the rebuilt page are written, so untouched vertices
        // keep their stored coordinates instead of making a world-to-object round trip.
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].Values != current.Rows[i].Values)
                prim->ControlPoints.SetPoint(static_cast<int>(i), local(At(rows[i])));
    } else {
        // Any other primitive type is accepted with no write and no extension update.
        return {};
    }
    // Reached only after a write, so the object's extension follows its new control points.
    object.UpdateExtension();
    return {};
}

}  // namespace

// Returns what ApplyEntityPage would return, without changing the object. With write false, every
// branch returns before any SetPoint or field change.
std::string CheckEntityPage(const TGraphicObject& object, const TInfoPage& edited) {
    // Nothing is written on this path.
    return CheckOrApply(const_cast<TGraphicObject&>(object), edited, false);
}

std::string ApplyEntityPage(TGraphicObject& object, const TInfoPage& edited) {
    return CheckOrApply(object, edited, true);
}

TInfoPage TwoPointsPage(const std::string& captionKey, const TPoint2D& p1, const TPoint2D& p2) {
    TInfoPage page;
    page.CaptionKey = captionKey;
    // Differences at single precision, so a drawn 10 reads 10, not 9.999999999.
    const double dx = static_cast<float>(p2.X - p1.X), dy = static_cast<float>(p2.Y - p1.Y);
    page.Rows = {Point("1201", p1, false), Point("1202", p2, false), Point("1203", {dx, dy}, false),
                 Number("1204", PointDistance2D(p1, p2), false),
                 Degrees("1205", p1 == p2 ? 0.0 : std::atan2(p2.Y - p1.Y, p2.X - p1.X), false)};
    return page;
}

TInfoPage LivePage(const TPrimitive2D& drawn) {
    TInfoPage page;
    const int n = drawn.ControlPoints.Count();
    // The arc branch is tested first and needs four control points; with fewer it returns an empty
    // page instead of falling through to the circle branch.
    if (dynamic_cast<const TArco2D*>(&drawn)) {
        if (n < 4) return page;
        const TArcGeometry g = static_cast<const TArco2D&>(drawn).GetArcGeometry();
        page.CaptionKey = "1410";
        page.Rows = {Point("1411", g.C, false), Number("1412", g.R, false),
                     Degrees("1513", g.StartAngle, false), Degrees("1514", g.EndAngle, false)};
    } else if (dynamic_cast<const TCerchio2D*>(&drawn) && n >= 2) {
        const TPoint2D c = World(drawn, 0);
        page.CaptionKey = "1400";
        page.Rows = {Point("1411", c, false), Number("1413", PointDistance2D(c, World(drawn, 1)), false)};
    } else if ((dynamic_cast<const TEllipse2D*>(&drawn) || dynamic_cast<const TEllipseOpen2D*>(&drawn)) &&
               n >= 2) {
        const TPoint2D p0 = World(drawn, 0), p1 = World(drawn, 1);
        page.CaptionKey = "1550";
        page.Rows = {Number("1551", std::abs(p1.X - p0.X), false),
                     Number("1552", std::abs(p1.Y - p0.Y), false)};
    } else if (dynamic_cast<const TFrame2D*>(&drawn) && n >= 2) {
        const TPoint2D p0 = World(drawn, 0), p1 = World(drawn, 1);
        page.CaptionKey = "1300";
        page.Rows = {Point("1301", p0, false), Point("1302", p1, false),
                     Number("1303", std::abs(p1.X - p0.X), false),
                     Number("1304", std::abs(p1.Y - p0.Y), false)};
    } else if (dynamic_cast<const TLine2D*>(&drawn) && n >= 2) {
        // TwoPointsPage adds delta, length and angle rows after the two endpoints.
        return TwoPointsPage("1200", World(drawn, 0), World(drawn, 1));
    } else if (dynamic_cast<const TPolyline2D*>(&drawn) && n >= 2) {
        // The segment being drawn: from the last fixed vertex to the cursor.
        return TwoPointsPage("1600", World(drawn, n - 2), World(drawn, n - 1));
    }
    return page;
}

}  // namespace vornik
