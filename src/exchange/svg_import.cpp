#include "exchange/svg_import.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>
#include <vector>

#include "model/primitives.h"

namespace vornik {

namespace {

constexpr double kFullTurn = 2 * std::numbers::pi;

int Level(std::uint8_t v) { return v / 52; }

double VectorAngle(double ux, double uy, double vx, double vy) {
    const double dot = ux * vx + uy * vy, len = std::hypot(ux, uy) * std::hypot(vx, vy);
    if (!(len > 0)) return 0;
    double a = std::acos(std::clamp(dot / len, -1.0, 1.0));
    return ux * vy - uy * vx < 0 ? -a : a;
}

// One shape's conversion into objects.
class ShapeImport {
public:
    ShapeImport(const TSvgAttributes& a, ISvgImportDrawing& drawing, int maxCurveSeg)
        : a_(a), drawing_(drawing), layer_(SvgColourLayer(a.FillColor)), pen_(SvgLayerPen(a.FillColor)),
          maxCurveSeg_(std::max(1, maxCurveSeg)) {}

    int Added() const { return added_; }

    // Walks the shape's vertices from its first index until a stop command
    // or `end`, where the next shape begins: a shape that stored no vertices
    // (a rect of zero width, a path whose first segment was bad) shares its
    // index with the next shape and must not import that one again.
    void Run(const TSvgParser& parser, std::size_t end) {
        const std::size_t count = std::min(parser.VertexCount(), end);
        std::size_t i = static_cast<std::size_t>(std::max(0, a_.Index));
        auto at = [&](std::size_t k) { return k < count ? parser.Vertex(k) : TSvgVertex{}; };
        while (true) {
            const TSvgVertex v = at(i);
            switch (v.Command) {
                case kSvgStop:
                    FinishPolyline();
                    return;
                case kSvgMoveTo:
                    if (open_ && !addedFlag_) Flush();
                    StartPolyline(v.X, v.Y);
                    start_ = {v.X, v.Y};
                    i += 1;
                    break;
                case kSvgLineTo:
                    Append(v.X, v.Y);
                    i += 1;
                    break;
                case kSvgCurve3:
                    Bezier({last_, {v.X, v.Y}, {at(i + 1).X, at(i + 1).Y}});
                    i += 2;
                    break;
                case kSvgCurve4:
                    Bezier({last_, {v.X, v.Y}, {at(i + 1).X, at(i + 1).Y}, {at(i + 2).X, at(i + 2).Y}});
                    i += 3;
                    break;
                case kSvgCircle: {
                    const double r = at(i + 1).X;
                    AddObject(std::make_unique<TCerchio2D>(0, Map(v.X, v.Y), Map(v.X + r, v.Y)));
                    i += 2;
                    break;
                }
                case kSvgArc:
                    Arc(v, at(i + 1), at(i + 2), at(i + 3));
                    i += 4;
                    break;
                case kSvgEndPoly:
                    Close();
                    i += 1;
                    break;
                default:
                    i += 1;
            }
        }
    }

private:
    TPoint2D Map(double x, double y) const {
        a_.Transform.Apply(x, y);
        return TPoint2D(x, -y);
    }

    void AddObject(std::unique_ptr<TObject2D> object) {
        object->Layer = static_cast<std::uint8_t>(layer_);
        drawing_.SetCurrentLayer(layer_);
        drawing_.SetLayerPen(layer_, pen_);
        drawing_.AddObject(std::move(object));
        ++added_;
    }

    void StartPolyline(double x, double y) {
        points_.clear();
        points_.push_back(Map(x, y));
        last_ = {x, y};
        open_ = true;
        addedFlag_ = false;
        afterArc_ = false;
    }

    void Append(double x, double y) {
        if (!open_) StartPolyline(last_.X, last_.Y);
        points_.push_back(Map(x, y));
        last_ = {x, y};
    }

    void Flush() {
        if (open_ && !addedFlag_ && points_.size() >= 2) AddPolylines(points_);
        addedFlag_ = true;
    }

    // A path longer than one polyline holds goes in as several that join end to end.
    void AddPolylines(std::span<const TPoint2D> points) {
        for (auto& piece : JoinedPolylines(points)) AddObject(std::move(piece));
    }

    // 50 samples of the curve from t = 0 to 1; those equal to the last point are dropped.
    void Bezier(std::vector<TPlanePoint> c) {
        if (!open_) StartPolyline(last_.X, last_.Y);
        for (int k = 0; k < 50; ++k) {
            const double t = k / 49.0, u = 1 - t;
            double x, y;
            if (c.size() == 3) {
                x = u * u * c[0].X + 2 * u * t * c[1].X + t * t * c[2].X;
                y = u * u * c[0].Y + 2 * u * t * c[1].Y + t * t * c[2].Y;
            } else {
                x = u * u * u * c[0].X + 3 * u * u * t * c[1].X + 3 * u * t * t * c[2].X + t * t * t * c[3].X;
                y = u * u * u * c[0].Y + 3 * u * u * t * c[1].Y + 3 * u * t * t * c[2].Y + t * t * t * c[3].Y;
            }
            if (x == last_.X && y == last_.Y) continue;
            points_.push_back(Map(x, y));
            last_ = {x, y};
        }
    }

    void Arc(const TSvgVertex& radii, const TSvgVertex& rotation, const TSvgVertex& flags, const TSvgVertex& end) {
        if (open_) {
            if (points_.size() >= 2) Flush();
            open_ = false;
        }
        const double phi = rotation.X;
        const TSvgArc arc = TSvgArc::FromEndPoints(last_.X, last_.Y, radii.X, radii.Y, phi, flags.X != 0,
                                                   flags.Y != 0, end.X, end.Y);
        const TSvgTransform& m = a_.Transform;
        // A circle stays a circle only under a transform that keeps shapes.
        const bool similar = std::fabs(m.Sx * m.Sx + m.Shy * m.Shy - (m.Shx * m.Shx + m.Sy * m.Sy)) <= 1e-9 &&
                             std::fabs(m.Sx * m.Shx + m.Shy * m.Sy) <= 1e-9;
        if (arc.Valid && std::fabs(arc.Rx - arc.Ry) <= 1e-9 * std::max(1.0, arc.Rx) && similar) {
            // Angles are taken from the mapped points, so the arc follows the
            // transform; it runs counter-clockwise in drawing coordinates,
            // from the start when the mapped sweep is counter-clockwise.
            const TPoint2D c = Map(arc.Cx, arc.Cy), s = Map(last_.X, last_.Y), e = Map(end.X, end.Y);
            const double det = m.Sx * m.Sy - m.Shx * m.Shy;
            const bool ccw = (arc.DeltaTheta > 0) == (det < 0);  // the Y mirror flips orientation once more
            const double as = std::atan2(s.Y - c.Y, s.X - c.X), ae = std::atan2(e.Y - c.Y, e.X - c.X);
            const TPoint2D radiusPoint(c.X + std::hypot(s.X - c.X, s.Y - c.Y), c.Y);
            AddObject(std::make_unique<TArco2D>(0, c, radiusPoint, ccw ? as : ae, ccw ? ae : as));
        } else if (arc.Valid) {
            std::vector<TPoint2D> pts;
            const int steps = maxCurveSeg_ + 1;
            const double cphi = std::cos(phi * std::numbers::pi / 180), sphi = std::sin(phi * std::numbers::pi / 180);
            for (int k = 0; k <= steps; ++k) {
                const double a = arc.Theta1 + arc.DeltaTheta * k / steps;
                const double ex = arc.Rx * std::cos(a), ey = arc.Ry * std::sin(a);
                // Rotated about the ellipse's centre, as SVG draws it.
                pts.push_back(Map(arc.Cx + cphi * ex - sphi * ey, arc.Cy + sphi * ex + cphi * ey));
            }
            pts.back() = Map(end.X, end.Y);
            AddPolylines(pts);
        } else {
            // Zero radii: SVG draws a straight line.
            StartPolyline(last_.X, last_.Y);
            Append(end.X, end.Y);
            Flush();
        }
        StartPolyline(end.X, end.Y);
        afterArc_ = true;
    }

    void Close() {
        if (!open_) return;
        if ((points_.size() > 1 || afterArc_) && !addedFlag_) {
            points_.push_back(Map(start_.X, start_.Y));
            Flush();
        } else if (points_.size() < 2) {
            open_ = false;
        }
        last_ = start_;
        open_ = false;
    }

    void FinishPolyline() {
        if (open_ && points_.size() >= 2 && !addedFlag_) Flush();
        open_ = false;
    }

    const TSvgAttributes& a_;
    ISvgImportDrawing& drawing_;
    const int layer_;
    const std::uint32_t pen_;
    const int maxCurveSeg_;
    std::vector<TPoint2D> points_;
    TPlanePoint last_{0, 0}, start_{0, 0};
    bool open_ = false, addedFlag_ = false, afterArc_ = false;
    int added_ = 0;
};

}  // namespace

int SvgColourLayer(const TSvgColour& fill) {
    return 35 + 30 * Level(fill.R) + 5 * Level(fill.G) + Level(fill.B);
}

std::uint32_t SvgLayerPen(const TSvgColour& fill) {
    const std::uint32_t r = 52 * Level(fill.R) + 47, g = 52 * Level(fill.G) + 47, b = 52 * Level(fill.B) + 47;
    return b << 16 | g << 8 | r;
}

TSvgArc TSvgArc::FromEndPoints(double x1, double y1, double rx, double ry, double phiDegrees, bool largeArc,
                               bool sweep, double x2, double y2) {
    TSvgArc a;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (!(rx > 0) || !(ry > 0) || (x1 == x2 && y1 == y2)) return a;
    const double phi = phiDegrees * std::numbers::pi / 180, c = std::cos(phi), s = std::sin(phi);
    const double dx = (x1 - x2) / 2, dy = (y1 - y2) / 2;
    const double x1p = c * dx + s * dy, y1p = -s * dx + c * dy;
    const double lambda = x1p * x1p / (rx * rx) + y1p * y1p / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
    const double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    double coef = den > 0 && num > 0 ? std::sqrt(num / den) : 0;
    if (largeArc == sweep) coef = -coef;
    const double cxp = coef * rx * y1p / ry, cyp = -coef * ry * x1p / rx;
    a.Cx = c * cxp - s * cyp + (x1 + x2) / 2;
    a.Cy = s * cxp + c * cyp + (y1 + y2) / 2;
    a.Rx = rx;
    a.Ry = ry;
    const double ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry, vx = (-x1p - cxp) / rx, vy = (-y1p - cyp) / ry;
    a.Theta1 = VectorAngle(1, 0, ux, uy);
    double delta = std::fmod(VectorAngle(ux, uy, vx, vy), kFullTurn);
    if (!sweep && delta > 0) delta -= kFullTurn;
    if (sweep && delta < 0) delta += kFullTurn;
    a.DeltaTheta = delta;
    a.Valid = std::isfinite(a.Cx) && std::isfinite(a.Cy) && delta != 0;
    return a;
}

std::optional<double> SvgLengthMm(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || !std::isfinite(value) || value < 0) return std::nullopt;
    const std::string_view unit = text.substr(static_cast<std::size_t>(ptr - text.data()));
    static constexpr std::pair<std::string_view, double> kUnits[] = {
        {"", 25.4 / 96}, {"px", 25.4 / 96}, {"mm", 1},        {"cm", 10},
        {"in", 25.4},    {"pt", 25.4 / 72}, {"pc", 25.4 / 6},
    };
    for (const auto& [name, mm] : kUnits)
        if (unit == name) return value * mm;
    return std::nullopt;
}

TSvgTransform SvgViewportTransform(const TSvgViewport& v) {
    constexpr double kPixel = 25.4 / 96;
    std::optional<double> width = SvgLengthMm(v.Width), height = SvgLengthMm(v.Height);
    if (width && *width == 0) width.reset();
    if (height && *height == 0) height.reset();
    // Without a viewBox the user unit is the pixel; width and height only
    // size the canvas.
    if (!v.HasViewBox) return {kPixel, 0, 0, kPixel, 0, 0};
    // A missing (or relative) size follows the viewBox: the other one by its
    // proportions, or both at one pixel per unit.
    if (!width && !height) {
        width = v.ViewWidth * kPixel;
        height = v.ViewHeight * kPixel;
    } else if (!width) {
        width = *height * v.ViewWidth / v.ViewHeight;
    } else if (!height) {
        height = *width * v.ViewHeight / v.ViewWidth;
    }
    return SvgViewBoxTransform(*width, *height, v.ViewX, v.ViewY, v.ViewWidth, v.ViewHeight,
                               v.PreserveAspectRatio);
}

int ImportSvgShapes(const TSvgParser& parser, ISvgImportDrawing& drawing, IProgress& progress,
                    int maxCurveSeg, bool* stopped, TSvgUnits units) {
    const TSvgTransform root =
        units == TSvgUnits::Document ? SvgViewportTransform(parser.Viewport()) : TSvgTransform{};
    const std::size_t total = parser.AttributeCount();
    int added = 0;
    for (std::size_t i = 0; i < total; ++i) {
        if ((i + 1) % 50 == 1 && progress.Step(static_cast<double>(total), static_cast<double>(i + 1))) {
            if (stopped) *stopped = true;
            break;
        }
        // Shapes never nest, so they are stored in order and each ends where the next begins.
        const std::size_t end = i + 1 < total
                                    ? static_cast<std::size_t>(std::max(0, parser.Attribute(i + 1).Index))
                                    : parser.VertexCount();
        // The root's mapping applies after the shape's own transforms.
        TSvgAttributes attributes = parser.Attribute(i);
        attributes.Transform = root.Then(attributes.Transform);
        ShapeImport shape(attributes, drawing, maxCurveSeg);
        shape.Run(parser, end);
        added += shape.Added();
    }
    return added;
}

namespace {

template <typename ParseFn>
TSvgImportResult Import(ParseFn parse, ISvgImportDrawing& drawing, IProgress& progress, int maxCurveSeg,
                        IMessageSink* messages, TSvgUnits units) {
    TSvgImportResult result;
    TSvgParser parser;
    progress.Begin();
    try {
        parse(parser);
    } catch (const ESvgError& e) {
        result.Failed = true;
        result.Error = e.what();
    }
    result.Warnings = parser.Warnings();
    if (messages)
        for (const std::string& w : result.Warnings) messages->Message(MessageKind::Warning, "", w);
    // Shapes stored before a parser error are imported; the rest is lost.
    result.Objects = ImportSvgShapes(parser, drawing, progress, maxCurveSeg, &result.Cancelled, units);
    progress.Finish();
    return result;
}

}  // namespace

TSvgImportResult ImportSvgFile(const std::filesystem::path& file, ISvgImportDrawing& drawing,
                               IProgress& progress, int maxCurveSeg, IMessageSink* messages,
                               TSvgUnits units) {
    return Import([&](TSvgParser& p) { p.Parse(file); }, drawing, progress, maxCurveSeg, messages, units);
}

TSvgImportResult ImportSvgText(std::string_view text, ISvgImportDrawing& drawing, IProgress& progress,
                               int maxCurveSeg, IMessageSink* messages, TSvgUnits units) {
    return Import([&](TSvgParser& p) { p.ParseText(text); }, drawing, progress, maxCurveSeg, messages, units);
}

}  // namespace vornik
