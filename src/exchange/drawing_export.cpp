/*
 * Turns a drawing's 2D objects into flat TExportShape records in drawing coordinates and writes
 * them out as DXF release 12 text or as SVG text. ShapeCollector walks each object, going down
 * through block references and plain containers and composing their transformations as it goes. It
 * sorts what it reaches into points, lines, arcs, circles and polylines, and counts what it cannot
 * express. ExportShapes feeds it the drawing's top-level objects, filtered by ID and by layer
 * visibility. DrawingToDxf and DrawingToSvg each call ExportShapes once and serialise the list,
 * and ExportDrawingFile picks one of them by file extension and writes the result.
 */
#include "exchange/drawing_export.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <unordered_set>

#include "config/file_util.h"
#include "config/number_format.h"
#include "config/text_encoding.h"
#include "exchange/dxf_colors.h"
#include "exchange/dxf_write.h"
#include "model/containers.h"
#include "model/primitives.h"

namespace vornik {

namespace {

// Nesting limit for block references: a block reached at depth 32 or deeper is dropped without
// being exported or counted as left out, so a block that contains itself cannot recurse forever.
constexpr int kMaxBlockDepth = 32;

// Example: π/2 radians gives 90.
double Degrees(double radians) {
    return radians * 180 / std::numbers::pi;
}

// A transformation that keeps circles round: the same scale on both axes
// and no shear (a mirror is fine).
bool KeepsCircles(const TMatrix4& m) {
    // The upper-left 2×2 part of the matrix. Its rows carry the unit x and y vectors, and a circle
    // stays round when they have equal length and are perpendicular.
    const double a = m.M[0][0], b = m.M[0][1], c = m.M[1][0], d = m.M[1][1];
    // Squared lengths of the two rows. Example: a scale of 2 on x only gives sx = 4 and sy = 1,
    // which fails the first test.
    const double sx = a * a + b * b, sy = c * c + d * d;
    // Both tests are relative to the larger squared length, so they hold alike at tiny and huge
    // scales. The last three terms reject a projective part.
    return std::abs(sx - sy) <= 1e-9 * std::max(sx, sy) &&
           std::abs(a * c + b * d) <= 1e-9 * std::max(sx, sy) && m.M[0][3] == 0 && m.M[1][3] == 0 &&
           m.M[3][3] == 1;
}

class ShapeCollector {
public:
    // Holds references only: the drawing, the output vector and the left-out counter all belong to
    // the caller and must outlive the collector.
    ShapeCollector(TPZ_01Cmp2D& drawing, std::vector<TExportShape>& shapes, int& leftOut)
        : drawing_(drawing), shapes_(shapes), leftOut_(leftOut) {}

    // `object` with `outer` applied after its own transformation; `layer`
    // the layer shapes go to.
    void Add(const TObject2D& object, const TMatrix4& outer, int layer, int depth) {
        // Hidden objects are skipped without being counted as left out, at every level of nesting.
        if (!object.Visible) return;
        const TMatrix4 m = Combined(object, outer);
        // A block reference exports its source block's objects under the reference's combined
        // transformation. A reference with no source block produces nothing.
        if (auto* block = dynamic_cast<const TBlock2D*>(&object)) {
            if (block->SourceBlock() && depth < kMaxBlockDepth) AddChildren(*block->SourceBlock(), m, depth);
            return;
        }
        // Exact class test: only a plain container is unpacked here. Its children are visited at
        // depth + 1, with no depth check of their own.
        if (&object.Class() == &TContainer2D::StaticClass()) {
            AddChildren(static_cast<const TContainer2D&>(object), m, depth);
            return;
        }
        // Kind defaults to Polyline, so the outline branch below only has to fill the points.
        TExportShape s;
        s.Layer = layer;
        // Only the first two control points are used. A line with fewer than two goes on to the
        // later tests.
        if (auto* line = dynamic_cast<const TLine2D*>(&object); line && line->ControlPoints.Count() >= 2) {
            s.Kind = TExportShape::TKind::Line;
            s.Points = {At(m, line->ControlPoints.Get(0)), At(m, line->ControlPoints.Get(1))};
        } else if (auto* point = dynamic_cast<const TPunto2D*>(&object);
                   point && point->ControlPoints.Count() >= 1) {
            s.Kind = TExportShape::TKind::Point;
            s.Points = {At(m, point->ControlPoints.Get(0))};
        } else if (auto* arc = dynamic_cast<const TArco2D*>(&object);
                   arc && arc->ControlPoints.Count() >= 4 && KeepsCircles(m)) {
            // The arc's own geometry under the whole transformation.
            std::unique_ptr<TGraphicObject> copy = arc->Clone();
            auto* a = static_cast<TArco2D*>(copy.get());
            // The transformation is set on the copy, not on the drawing's arc, so the drawing is
            // left as it was.
            a->SetModelTransform(m);
            const TArcGeometry g = a->GetArcGeometry();
            // A sweep within 1e-9 of a full turn is written as a circle, and its angles are then
            // ignored.
            s.Kind = std::abs(g.Sweep) >= 2 * std::numbers::pi - 1e-9 ? TExportShape::TKind::Circle
                                                                      : TExportShape::TKind::Arc;
            s.Centre = g.C;
            s.Radius = g.R;
            // A clockwise arc becomes the same arc running counter-clockwise from its other end.
            // Example: StartAngle π/2 and Sweep −π/2 give from = 0, so StartDegrees is 0 and
            // EndDegrees is 90.
            const double from = g.Sweep >= 0 ? g.StartAngle : g.StartAngle + g.Sweep;
            s.StartDegrees = Degrees(from);
            s.EndDegrees = Degrees(from + std::abs(g.Sweep));
        } else if (auto* circle = dynamic_cast<const TCerchio2D*>(&object);
                   circle && circle->ControlPoints.Count() >= 2 && KeepsCircles(m)) {
            s.Kind = TExportShape::TKind::Circle;
            s.Centre = At(m, circle->ControlPoints.Get(0));
            // The second control point lies on the circle, so its distance from the centre is the
            // radius. This is a single number only because KeepsCircles passed.
            s.Radius = PointDistance2D(s.Centre, At(m, circle->ControlPoints.Get(1)));
        } else if (auto* outline = dynamic_cast<const TOutline2D*>(&object)) {
            // The profile calls are not const, hence the cast. BeginUseProfilePoints and
            // EndUseProfilePoints bracket every read of ProfilePoints.
            auto* o = const_cast<TOutline2D*>(outline);
            o->BeginUseProfilePoints();
            const TPointsSet2D& profile = o->ProfilePoints();
            for (int i = 0; i < profile.Count(); ++i) s.Points.push_back(At(m, profile.Get(i)));
            o->EndUseProfilePoints();
            // A profile of fewer than two points yields no shape and is not counted as left out.
            if (s.Points.size() < 2) return;
            // A profile that ends where it began is a closed polyline.
            if (s.Points.size() > 2 && PointDistance2D(s.Points.front(), s.Points.back()) < 1e-9) {
                s.Points.pop_back();
                s.Closed = true;
            }
        } else {
            // Every object that none of the branches above takes is counted as left out.
            ++leftOut_;
            return;
        }
        shapes_.push_back(std::move(s));
    }

private:
    static TMatrix4 Combined(const TObject2D& object, const TMatrix4& outer) {
        TMatrix4 m;
        m.Multiply(object.GetModelTransform(), outer);
        return m;
    }
    static TPoint2D At(const TMatrix4& m, const TPoint2D& p) {
        return CartesianPoint2D(m.TransformPoint2D(p));
    }

    // Each child gets its parent's matrix and depth + 1. Children that are not 2D objects are
    // skipped without being counted.
    void AddChildren(const TContainer2D& container, const TMatrix4& m, int depth) {
        container.Objects.ForEach([&](TGraphicObject& child) {
            // The pieces of a block are drawn on their own layers.
            if (auto* c = dynamic_cast<TObject2D*>(&child)) Add(*c, m, c->Layer, depth + 1);
        });
    }

    TPZ_01Cmp2D& drawing_;
    std::vector<TExportShape>& shapes_;
    int& leftOut_;
};

// The palette entry nearest to a colour, so a layer keeps its colour as
// closely as the palette allows.
int NearestDXFColor(std::uint32_t colour) {
    const auto channel = [](std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
    // Index 0 is never considered. best starts at 7, but the first entry tried always replaces it,
    // since bestDistance begins at −1.
    int best = 7;
    long bestDistance = -1;
    const auto& table = DXFColorTable();
    for (int i = 1; i < 256; ++i) {
        long d = 0;
        for (int shift : {0, 8, 16}) {
            // Squared distance over the three low bytes of both colours. Ties keep the lower
            // index, because only a strictly smaller distance wins.
            const long e = channel(table[i], shift) - channel(colour, shift);
            d += e * e;
        }
        if (bestDistance < 0 || d < bestDistance) best = i, bestDistance = d;
    }
    return best;
}

// The shortest text that reads back as the same double: an arc given by its
// end points loses its centre fast to rounding near half a turn.
std::string Number(double v) {
    // Also catches −0.0, which compares equal to 0, so it is written "0" rather than "-0".
    if (v == 0) return "0";
    char buffer[32];
    // Without a format argument, to_chars writes the shortest text that parses back to the same
    // value; 32 bytes hold any double written this way.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

// Escapes the four characters that matter inside a double-quoted attribute. An apostrophe passes
// through, because every attribute in this file is quoted with ".
std::string XmlText(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Writes the lowest byte first, so 0x0000FF becomes "#ff0000". The top byte is ignored.
std::string HexColour(std::uint32_t c) {
    static const char* digits = "0123456789abcdef";
    std::string s = "#";
    for (int shift : {0, 8, 16}) {
        const unsigned v = (c >> shift) & 0xFF;
        s += digits[v >> 4];
        s += digits[v & 15];
    }
    return s;
}

// The box of the shapes' points and circles (arcs by their whole circle:
// a page a little too large never cuts a shape off).
TRect2D ShapesExtent(const std::vector<TExportShape>& shapes) {
    // An empty list gives a zero box at the origin rather than the inverted HUGE_VAL box.
    if (shapes.empty()) return {{0, 0}, {0, 0}};
    // Starts inverted, so the first point added sets all four bounds.
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    const auto add = [&](double x, double y) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    };
    for (const TExportShape& s : shapes) {
        for (const TPoint2D& p : s.Points) add(p.X, p.Y);
        // Example: an arc from 0° to 90° about (0,0) with radius 1 still widens the box to
        // (−1,−1)…(1,1).
        if (s.Kind == TExportShape::TKind::Arc || s.Kind == TExportShape::TKind::Circle) {
            add(s.Centre.X - s.Radius, s.Centre.Y - s.Radius);
            add(s.Centre.X + s.Radius, s.Centre.Y + s.Radius);
        }
    }
    return {{x0, y0}, {x1, y1}};
}

}  // namespace

std::vector<TExportShape> ExportShapes(TPZ_01Cmp2D& drawing, int* leftOut,
                                       const std::vector<std::int32_t>* only) {
    std::vector<TExportShape> shapes;
    int skipped = 0;
    ShapeCollector collector(drawing, shapes, skipped);
    // The IDs go into a set so that each object is checked in constant time. With only given but
    // empty, nothing is exported.
    std::unordered_set<std::int32_t> wanted;
    if (only) wanted.insert(only->begin(), only->end());
    drawing.Objects.ForEach([&](TGraphicObject& o) {
        // The ID filter applies to top-level objects; every object inside a selected block
        // reference is exported.
        if (only && !wanted.contains(o.ID)) return;
        auto* o2 = dynamic_cast<TObject2D*>(&o);
        // Top-level objects that are not 2D objects count as left out.
        if (!o2) {
            ++skipped;
            return;
        }
        if (!drawing.Layers[o2->Layer].Visible) return;
        // Top-level objects start with the identity as their outer matrix, on their own layer, at
        // depth 0.
        collector.Add(*o2, TMatrix4(), o2->Layer, 0);
    });
    if (leftOut) *leftOut = skipped;
    return shapes;
}

std::string DrawingToDxf(TPZ_01Cmp2D& drawing, TExportResult* result, const std::vector<std::int32_t>* only) {
    int leftOut = 0;
    const std::vector<TExportShape> shapes = ExportShapes(drawing, &leftOut, only);
    // The highest used layer decides how many layer entries are written. This keeps names[s.Layer]
    // below within range.
    int highest = 0;
    for (const auto& s : shapes) highest = std::max(highest, s.Layer);
    TRect2D ext = kEmptyRect2D;
    // The header extents come from the whole drawing, even when only a selection is exported.
    drawing.GetExtension(ext);
    TDXFWrite w;
    w.BeginSection(kDXFHeader);
    w.WriteGroup(9, "$ACADVER");
    w.WriteGroup(1, "AC1009");
    w.WriteGroup(9, "$ANGDIR");
    // $ANGDIR 0 declares angles counter-clockwise, matching StartDegrees and EndDegrees.
    w.WriteGroup(70, 0);
    // With no shapes, the extent variables are left out of the header.
    if (!shapes.empty()) {
        w.WriteGroup(9, "$EXTMIN");
        w.WriteGroup(10, ext.FirstEdge.X);
        w.WriteGroup(20, ext.FirstEdge.Y);
        w.WriteGroup(9, "$EXTMAX");
        w.WriteGroup(10, ext.SecondEdge.X);
        w.WriteGroup(20, ext.SecondEdge.Y);
    }
    w.EndSection();
    w.BeginSection(kDXFTables);
    w.WriteGroup(0, "TABLE");
    w.WriteGroup(2, "LAYER");
    // Group 70 of the table holds the entry count, layers 0 through highest.
    w.WriteGroup(70, highest + 1);
    std::vector<std::string> names;
    for (int i = 0; i <= highest; ++i) {
        const TPZ_21Layer& layer = drawing.Layers[i];
        // Names are converted from UTF-8 to code page 1252 before they are written.
        std::string name = Utf8ToCp1252(layer.Name());
        // Each entry needs a name of its own.
        if (name.empty() || std::find(names.begin(), names.end(), name) != names.end())
            name = "LAYER" + std::to_string(i);
        // Example: layers 0 and 3 both named "Walls" give "Walls" and "LAYER3"; an empty name on
        // layer 2 gives "LAYER2".
        names.push_back(name);
        const int colour = NearestDXFColor(layer.Pen().Color);
        w.WriteGroup(0, "LAYER");
        w.WriteGroup(2, std::string_view(name));
        w.WriteGroup(70, 0);
        // A negative colour number marks a layer as off in DXF; it is used here for layers that
        // are not Active.
        w.WriteGroup(62, layer.Active ? colour : -colour);
        w.WriteGroup(6, "CONTINUOUS");
    }
    w.WriteGroup(0, "ENDTAB");
    w.EndSection();
    w.BeginSection(kDXFEntities);
    for (const TExportShape& s : shapes) {
        // Shapes are written in the order ExportShapes produced them, each naming its layer by the
        // entry written above.
        const std::string_view layer = names[static_cast<std::size_t>(s.Layer)];
        switch (s.Kind) {
            case TExportShape::TKind::Point:
                w.WriteGroup(0, "POINT");
                w.WriteGroup(8, layer);
                w.WriteGroup(10, s.Points[0].X);
                w.WriteGroup(20, s.Points[0].Y);
                break;
            case TExportShape::TKind::Line:
                w.WriteGroup(0, "LINE");
                w.WriteGroup(8, layer);
                w.WriteGroup(10, s.Points[0].X);
                w.WriteGroup(20, s.Points[0].Y);
                w.WriteGroup(11, s.Points[1].X);
                w.WriteGroup(21, s.Points[1].Y);
                break;
            case TExportShape::TKind::Circle:
                w.WriteGroup(0, "CIRCLE");
                w.WriteGroup(8, layer);
                w.WriteGroup(10, s.Centre.X);
                w.WriteGroup(20, s.Centre.Y);
                w.WriteGroup(40, s.Radius);
                break;
            case TExportShape::TKind::Arc:
                w.WriteGroup(0, "ARC");
                w.WriteGroup(8, layer);
                w.WriteGroup(10, s.Centre.X);
                w.WriteGroup(20, s.Centre.Y);
                w.WriteGroup(40, s.Radius);
                w.WriteGroup(50, s.StartDegrees);
                w.WriteGroup(51, s.EndDegrees);
                break;
            case TExportShape::TKind::Polyline:
                w.WriteGroup(0, "POLYLINE");
                w.WriteGroup(8, layer);
                // 66 = 1 says VERTEX entities follow, the 10/20 pair is the polyline's placeholder
                // point, and 70 bit 1 closes it. SEQEND ends the vertex list.
                w.WriteGroup(66, 1);
                w.WriteGroup(10, 0.0);
                w.WriteGroup(20, 0.0);
                w.WriteGroup(70, s.Closed ? 1 : 0);
                for (const TPoint2D& p : s.Points) {
                    w.WriteGroup(0, "VERTEX");
                    w.WriteGroup(8, layer);
                    w.WriteGroup(10, p.X);
                    w.WriteGroup(20, p.Y);
                }
                w.WriteGroup(0, "SEQEND");
                w.WriteGroup(8, layer);
                break;
        }
    }
    w.EndSection();
    w.WriteGroup(0, "EOF");
    // result holds the shape count and the left-out count; a null result skips this.
    if (result) *result = {static_cast<int>(shapes.size()), leftOut};
    return w.Text();
}

std::string DrawingToSvg(TPZ_01Cmp2D& drawing, TExportResult* result, const std::vector<std::int32_t>* only) {
    int leftOut = 0;
    const std::vector<TExportShape> shapes = ExportShapes(drawing, &leftOut, only);
    TRect2D ext = kEmptyRect2D;
    // With a selection the page fits the selected shapes; otherwise it takes the drawing's own
    // extents.
    if (only)
        ext = ShapesExtent(shapes);
    else
        drawing.GetExtension(ext);
    // No shapes means a zero page, whatever the extents said.
    if (shapes.empty()) ext = {{0, 0}, {0, 0}};
    const double x0 = ext.FirstEdge.X, y0 = ext.FirstEdge.Y;
    // Width and height are clamped at zero, so an inverted box cannot give a negative size.
    const double w = std::max(ext.SecondEdge.X - x0, 0.0), h = std::max(ext.SecondEdge.Y - y0, 0.0);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The viewBox starts at −y0 − h because the group flips y. Example: extents with y from 10 to
    // 30 give h = 20 and a top of −30, which is where the drawing's y = 30 lands.
    out +=
        "<svg xmlns=\"http://www.w3.org/2000/svg\" "
        "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" width=\"" +
        Number(w) + "mm\" height=\"" + Number(h) + "mm\" viewBox=\"" + Number(x0) + " " + Number(-y0 - h) +
        " " + Number(w) + " " + Number(h) + "\">\n";
    // The drawing's y axis points up, SVG's down: one flip of the whole.
    out += "<g transform=\"scale(1 -1)\" fill=\"none\" stroke-width=\"0.1\">\n";
    // One group per layer, in layer order. A layer with no shapes writes no group.
    for (int layer = 0; layer < TPZ_20Layers::Count(); ++layer) {
        std::string body;
        for (const TExportShape& s : shapes) {
            if (s.Layer != layer) continue;
            switch (s.Kind) {
                case TExportShape::TKind::Point:
                    // A point becomes an unfilled circle of radius 0.05 mm.
                    body += "<circle cx=\"" + Number(s.Points[0].X) + "\" cy=\"" + Number(s.Points[0].Y) +
                            "\" r=\"0.05\"/>\n";
                    break;
                case TExportShape::TKind::Line:
                    body += "<line x1=\"" + Number(s.Points[0].X) + "\" y1=\"" + Number(s.Points[0].Y) +
                            "\" x2=\"" + Number(s.Points[1].X) + "\" y2=\"" + Number(s.Points[1].Y) +
                            "\"/>\n";
                    break;
                case TExportShape::TKind::Circle:
                    body += "<circle cx=\"" + Number(s.Centre.X) + "\" cy=\"" + Number(s.Centre.Y) +
                            "\" r=\"" + Number(s.Radius) + "\"/>\n";
                    break;
                case TExportShape::TKind::Arc: {
                    // The arc's end points are recomputed from centre, radius and angles, because
                    // the path command needs them.
                    const double a0 = s.StartDegrees * std::numbers::pi / 180,
                                 a1 = s.EndDegrees * std::numbers::pi / 180;
                    const TPoint2D p0(s.Centre.X + s.Radius * std::cos(a0),
                                      s.Centre.Y + s.Radius * std::sin(a0));
                    const TPoint2D p1(s.Centre.X + s.Radius * std::cos(a1),
                                      s.Centre.Y + s.Radius * std::sin(a1));
                    // Counter-clockwise in the drawing is the positive sweep
                    // in the flipped group's own coordinates.
                    const bool large = s.EndDegrees - s.StartDegrees > 180;
                    // The large-arc flag is set when the span exceeds 180°. Example: 0° to 270°
                    // sets it, while 0° to 90° clears it. The sweep flag is always 1.
                    body += "<path d=\"M" + Number(p0.X) + " " + Number(p0.Y) + " A" + Number(s.Radius) +
                            " " + Number(s.Radius) + " 0 " + (large ? "1" : "0") + " 1 " + Number(p1.X) +
                            " " + Number(p1.Y) + "\"/>\n";
                    break;
                }
                case TExportShape::TKind::Polyline: {
                    std::string points;
                    for (const TPoint2D& p : s.Points)
                        points += (points.empty() ? "" : " ") + Number(p.X) + "," + Number(p.Y);
                    body +=
                        std::string(s.Closed ? "<polygon" : "<polyline") + " points=\"" + points + "\"/>\n";
                    break;
                }
            }
        }
        if (body.empty()) continue;
        const TPZ_21Layer& l = drawing.Layers[layer];
        // The layer name is escaped for the attribute, while the id uses the layer number so that
        // it is unique.
        out += "<g id=\"layer" + std::to_string(layer) + "\" inkscape:label=\"" + XmlText(l.Name()) +
               "\" stroke=\"" + HexColour(l.Pen().Color) + "\">\n" + body + "</g>\n";
    }
    out += "</g>\n</svg>\n";
    if (result) *result = {static_cast<int>(shapes.size()), leftOut};
    return out;
}

TExportResult ExportDrawingFile(const std::filesystem::path& file, TPZ_01Cmp2D& drawing,
                                const std::vector<std::int32_t>* only) {
    std::string ext = file.extension().string();
    // ASCII lower-casing, so "plan.DXF" is exported as DXF.
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    TExportResult result;
    std::string text;
    if (ext == ".dxf")
        text = DrawingToDxf(drawing, &result, only);
    else if (ext == ".svg")
        text = DrawingToSvg(drawing, &result, only);
    else
        throw std::runtime_error(file.string() + ": drawings are exported as .dxf or .svg");
    // The whole text is built in memory before this single write.
    WriteFileAtomic(file, text);
    return result;
}

}  // namespace vornik
