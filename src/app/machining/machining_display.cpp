/*
 * Draws the machining overlays into three scene containers. The chain container gets chain
 * outlines with direction arrows and compensation ticks, and the marker container gets tab
 * markers. The toolpath container gets each shown operation's toolpath. The chain and tab lists
 * are held as pointers owned by the caller, which must keep them alive until ClearChains or
 * ClearTabs. Both lists are redrawn on each view change, so screen-sized elements keep their size.
 * EmitToolpath turns a toolpath into one segment batch per style in a counting pass and a filling
 * pass. drawn_ caches those batches per operation for as long as the toolpath's data pointer and
 * curve count stay the same.
 */
#include "app/machining/machining_display.h"

#include <algorithm>
#include <cmath>

#include "app/session.h"
#include "machining/clipper_bridge.h"
#include "model/vector_text.h"
#include "view/pz_scene.h"

namespace vornik {

namespace {

constexpr double kArrowPixels = 24;  // the direction arrow's length on the screen
constexpr double kHeadShare = 0.33;  // the head's length as a share of the arrow's
// Upper bound on straight pieces per arc, used both for chains and for toolpaths.
constexpr int kMaxArcPieces = 64;

TPoint3D P3(const TPlanePoint& p) {
    return TPoint3D(p.X, p.Y, 0);
}

// The curve as a polyline, arcs in straight pieces within `chordTol`.
std::vector<TPoint3D> Flatten(const TACurva& c, double chordTol) {
    // Starts at the first vertex. Each arc span adds n-1 interior points at fractions k/n before
    // its exact end vertex: n=4 adds points at 0.25, 0.5 and 0.75. A straight span adds only its
    // end vertex.
    std::vector<TPoint3D> pts;
    if (c.Empty()) return pts;
    pts.push_back(P3(c.Vertices.front().Point));
    for (std::size_t i = 1; i < c.Vertices.size(); ++i) {
        const TSpan s = TSpan::Of(c.Vertices[i - 1], c.Vertices[i]);
        if (s.IsArc()) {
            const int n = std::clamp(ArcChordCount(s.Radius(), s.Sweep(), chordTol), 1, kMaxArcPieces);
            for (int k = 1; k < n; ++k) pts.push_back(P3(s.PointAt(static_cast<double>(k) / n)));
        }
        pts.push_back(P3(c.Vertices[i].Point));
    }
    return pts;
}

// The unit direction of travel leaving vertex `at` along segment `seg`
// (the segment ending at vertex seg), at its start (atEnd false) or end.
TPlanePoint Direction(const TACurva& c, std::size_t seg, bool atEnd) {
    // Needs seg >= 1. The direction is sampled over eps = min(1e-3, length/1000): a 0.5-long span
    // uses 0.0005. A zero-length span gives len 0 and falls back to +X.
    const TSpan s = TSpan::Of(c.Vertices[seg - 1], c.Vertices[seg]);
    const double eps = std::min(1e-3, s.Length() * 1e-3);
    const TPlanePoint a = atEnd ? s.PointAtLength(s.Length() - eps) : s.PointAtLength(0);
    const TPlanePoint b = atEnd ? s.PointAtLength(s.Length()) : s.PointAtLength(eps);
    const double dx = b.X - a.X, dy = b.Y - a.Y, len = std::hypot(dx, dy);
    if (len <= 0) return {1, 0};
    return {dx / len, dy / len};
}

}  // namespace

TMachiningDisplay::TMachiningDisplay(TSession& session) : session_(session) {
    // Arrows and markers keep their size on the screen: redraw them when the
    // view's scale changes.
    connect(session_.Scene, &TPZScene::ViewChanged, this, [this] {
        // Only the layers currently shown are redrawn; cleared ones have null pointers.
        if (chains_) DrawChains();
        if (tabs_) DrawTabs();
    });
}

TMachiningDisplay::~TMachiningDisplay() = default;

void TMachiningDisplay::ShowChains(const TListaCatene& chains, std::int32_t compSide, int highlight) {
    // Stores the pointer, not a copy: later view changes redraw from the caller's list.
    chains_ = &chains;
    compSide_ = compSide;
    highlight_ = highlight;
    DrawChains();
}

void TMachiningDisplay::ClearChains() {
    chains_ = nullptr;
    arrows_ = 0;
    session_.Scene->ClearContainer(session_.Scene->ChainContainer);
}

void TMachiningDisplay::DrawChains() {
    TPZScene& scene = *session_.Scene;
    TDisplayContainer& c = scene.ChainContainer;
    c.Clear();
    arrows_ = 0;
    const TAppConfig& config = session_.Config;
    const TShapeStyle normal{ColorFromWin(static_cast<std::uint32_t>(config.Chain)),
                             static_cast<float>(std::max(1, config.ChainLW))};
    const TShapeStyle marked{ColorFromWin(static_cast<std::uint32_t>(config.ToolPathG2)), normal.Width};
    const TShapeStyle mark{ColorFromWin(0x0000FFFF), std::max(1.0f, normal.Width / 2)};  // yellow
    // PixelSize is one screen pixel in drawing units, with 1 when the scene reports none.
    const double pixel = scene.PixelSize() > 0 ? scene.PixelSize() : 1;
    // The chord tolerance is never finer than half a pixel, so zoomed-out arcs get fewer pieces.
    const double chordTol = std::max(config.ChainTol, pixel / 2);
    // Sizes are screen pixels times pixel size. With pixel 0.1, the arrow is 2.4 long and its head
    // 0.792.
    const double length = kArrowPixels * pixel, head = length * kHeadShare;
    const bool reversed = chains_->ReverseAll;
    for (int i = 0; i < chains_->Count(); ++i) {
        const TCatena& chain = chains_->Chains[static_cast<std::size_t>(i)];
        // Empty chains are skipped. A single-vertex chain is drawn but has no segment to give an
        // arrow.
        if (chain.Count() < 1) continue;
        c.Polyline(Flatten(chain, chordTol), i == highlight_ ? marked : normal);
        if (chain.Count() < 2) continue;
        // The arrow points along the travel at the start (at the end, backwards, when reversed).
        const std::size_t seg = reversed ? chain.Vertices.size() - 1 : 1;
        const TPlanePoint at = reversed ? chain.Vertices.back().Point : chain.Vertices.front().Point;
        TPlanePoint d = Direction(chain, seg, reversed);
        if (reversed) d = {-d.X, -d.Y};
        const TPlanePoint tip{at.X + d.X * length, at.Y + d.Y * length};
        // n is d turned a quarter to the left, so the two barbs sit at head/5 on either side of
        // the point one head-length back from the tip.
        const TPlanePoint n{-d.Y, d.X};
        const TPlanePoint back{tip.X - d.X * head, tip.Y - d.Y * head};
        c.Polyline({P3(at), P3(tip)}, mark);
        c.Polyline({P3({back.X + n.X * head / 5, back.Y + n.Y * head / 5}), P3(tip),
                    P3({back.X - n.X * head / 5, back.Y - n.Y * head / 5})},
                   mark);
        ++arrows_;
        if (compSide_ != 0) {
            // The compensation side: a short tick across the arrow's middle,
            // to the left (inside) or the right (outside) of the travel.
            const double s = compSide_ * (reversed ? -1 : 1);
            const TPlanePoint mid{at.X + d.X * length / 2, at.Y + d.Y * length / 2};
            c.Polyline({P3(mid), P3({mid.X + n.X * s * head, mid.Y + n.Y * s * head})}, mark);
        }
    }
    scene.Repaint();
}

void TMachiningDisplay::ShowTabs(const TListaTab& tabs, const TDatiTab* pending) {
    tabs_ = &tabs;
    hasPending_ = pending != nullptr;
    // The candidate is copied, so callers may pass a temporary.
    if (pending) pending_ = *pending;
    DrawTabs();
}

void TMachiningDisplay::ClearTabs() {
    tabs_ = nullptr;
    hasPending_ = false;
    markers_ = 0;
    session_.Scene->ClearContainer(session_.Scene->MarkerContainer);
}

void TMachiningDisplay::DrawTabs() {
    TPZScene& scene = *session_.Scene;
    TDisplayContainer& c = scene.MarkerContainer;
    c.Clear();
    markers_ = 0;
    const TShapeStyle style{ColorFromWin(static_cast<std::uint32_t>(session_.Config.ToolPathG2)), 1};
    // A non-positive width draws markers as if the width were 1.
    const double w = tabs_->Width > 0 ? tabs_->Width : 1;
    auto marker = [&](const TPlanePoint& at) {
        c.Point(P3(at), style, 4);
        std::vector<TPoint3D> circle;
        // 33 points over 32 steps, so the last point closes the circle at angle 2π.
        for (int k = 0; k <= 32; ++k) {
            const double a = k * 2 * 3.14159265358979323846 / 32;
            circle.emplace_back(at.X + w / 2 * std::cos(a), at.Y + w / 2 * std::sin(a), 0);
        }
        c.Polyline(circle, style);
        // The word "tab" as high as the tab is wide, right of the circle.
        TJustifiedVectText2D text(-1, TPoint2D(at.X + w / 2, at.Y), TPoint2D(at.X + w / 2 + 3 * w, at.Y + w),
                                  w, "tab", DefaultStrokeFont());
        for (const auto& stroke : text.TextStrokes()) {
            std::vector<TPoint3D> pts;
            for (const auto& p : stroke) pts.emplace_back(p.X, p.Y, 0);
            c.Polyline(pts, style);
        }
        ++markers_;
    };
    // The candidate is drawn after the committed tabs, in the same style.
    for (const TDatiTab& t : tabs_->Tabs) marker(t.ChainPoint);
    if (hasPending_) marker(pending_.ChainPoint);
    scene.Repaint();
}

TToolpathLook TToolpathLook::From(const TAppConfig& config) {
    auto style = [](std::int32_t colour, std::int32_t width) {
        return TShapeStyle{ColorFromWin(static_cast<std::uint32_t>(colour)),
                           static_cast<float>(std::max(1, width))};
    };
    TToolpathLook look;
    look.Rapid = style(config.ToolPathG0, config.ToolPathG0LW);
    look.Feed = style(config.ToolPathG1, config.ToolPathG1LW);
    look.Arc = style(config.ToolPathG2, config.ToolPathG2LW);
    // Widths below 1 become 1, and a non-positive simulation tolerance falls back to 0.01.
    look.ChordTol = config.SimulTol > 0 ? config.SimulTol : 0.01;
    return look;
}

namespace {

// A move of an engraving path with power 0 (an overscan, a blank crossed):
// drawn as a rapid, so the view shows what burns.
bool LaserOff(const TCurvaNci3d& c, const TAVertice3d& to) {
    // Only grey-scan runs are checked; a move with tag 0 in any other kind draws as usual.
    return c.KindCode == kNcGreyScanRun && to.Tag == 0;
}

}  // namespace

// Both passes must skip the same curves and visit arcs in the same order: the second pass writes
// into arrays sized by the first and takes arc steps by index. Dot curves are drawn as points and
// count neither toward rapids nor as the previous curve end.
void EmitToolpath(const TNcList& toolpath, const TToolpathLook& look, TDisplayContainer& out) {
    // Segment pairs per style, counted first and handed over once each: a
    // sheet of parts is hundreds of thousands of moves, and growing the
    // arrays or looking the batch up move by move took longer than the rest.
    struct TArcSteps {
        double Cx, Cy, Vx, Vy, Cos, Sin;  // centre, start radius vector, rotation per piece
        int Pieces;
    };
    std::vector<TArcSteps> arcs;
    std::size_t rapids = 0, feeds = 0, arcPieces = 0;
    bool first = true;
    for (const TCurvaNci3d& c : toolpath) {
        if (c.Vertices.empty() || c.KindCode == kNcGreyDots || c.KindCode == kNcDots) continue;
        // One connecting rapid for each drawn curve after the first, matching the put from last in
        // the second pass.
        if (!first) ++rapids;
        first = false;
        for (std::size_t i = 1; i < c.Vertices.size(); ++i) {
            const TAVertice3d &a = c.Vertices[i - 1], &b = c.Vertices[i];
            if (LaserOff(c, b)) {
                ++rapids;
                continue;
            }
            if (b.Kind == kStraight) {
                ++feeds;
                continue;
            }
            const TSpan span = TSpan::Of(a, b);
            const double sweep = span.SignedSweep();
            // The signed sweep makes the rotation below follow the arc's direction, clockwise or
            // counter-clockwise.
            const int n = std::clamp(ArcChordCount(span.Radius(), sweep, look.ChordTol), 1, kMaxArcPieces);
            arcs.push_back({b.Center.X, b.Center.Y, a.Point.X - b.Center.X, a.Point.Y - b.Center.Y,
                            std::cos(sweep / n), std::sin(sweep / n), n});
            arcPieces += static_cast<std::size_t>(n);
        }
    }
    // Six floats per segment, two 3D points, so each batch is sized exactly and never grows.
    std::vector<float> rapid(rapids * 6), feed(feeds * 6), arc(arcPieces * 6);
    float *r = rapid.data(), *f = feed.data(), *g = arc.data();
    auto put = [](float*& at, double x1, double y1, double z1, double x2, double y2, double z2) {
        at[0] = static_cast<float>(x1), at[1] = static_cast<float>(y1), at[2] = static_cast<float>(z1);
        at[3] = static_cast<float>(x2), at[4] = static_cast<float>(y2), at[5] = static_cast<float>(z2);
        at += 6;
    };
    std::size_t nextArc = 0;
    const TSpacePoint* last = nullptr;
    for (const TCurvaNci3d& c : toolpath) {
        if (c.Vertices.empty()) continue;
        if (c.KindCode == kNcGreyDots || c.KindCode == kNcDots) {
            for (const auto& v : c.Vertices)
                out.Point(TPoint3D(v.Point.X, v.Point.Y, v.Point.Z), look.Feed, 2);
            continue;
        }
        const TSpacePoint& start = c.Vertices.front().Point;
        if (last) put(r, last->X, last->Y, last->Z, start.X, start.Y, start.Z);
        for (std::size_t i = 1; i < c.Vertices.size(); ++i) {
            const TSpacePoint &a = c.Vertices[i - 1].Point, &b = c.Vertices[i].Point;
            if (LaserOff(c, c.Vertices[i])) {
                put(r, a.X, a.Y, a.Z, b.X, b.Y, b.Z);
                continue;
            }
            if (c.Vertices[i].Kind == kStraight) {
                put(f, a.X, a.Y, a.Z, b.X, b.Y, b.Z);
                continue;
            }
            const TArcSteps& s = arcs[nextArc++];
            double vx = s.Vx, vy = s.Vy, x = a.X, y = a.Y, z = a.Z;
            for (int k = 1; k <= s.Pieces; ++k) {
                // Rotates the radius vector by sweep/n with the precomputed cosine and sine, with
                // no trigonometry per piece.
                const double nx = vx * s.Cos - vy * s.Sin, ny = vx * s.Sin + vy * s.Cos;
                vx = nx, vy = ny;
                // The last piece ends at the exact vertex, so rounding from repeated rotation does
                // not leave a gap.
                const bool end = k == s.Pieces;
                const double tx = end ? b.X : s.Cx + vx, ty = end ? b.Y : s.Cy + vy;
                // Z moves linearly over the pieces, giving helical arcs. Example: n=4 from Z 0 to
                // -1 gives -0.25, -0.5, -0.75 and -1.
                const double tz = a.Z + (b.Z - a.Z) * k / s.Pieces;
                put(g, x, y, z, tx, ty, tz);
                x = tx, y = ty, z = tz;
            }
        }
        last = &c.Vertices.back().Point;
    }
    // Empty batches are not handed to the container.
    if (!rapid.empty()) out.Segments(std::move(rapid), look.Rapid);
    if (!feed.empty()) out.Segments(std::move(feed), look.Feed);
    if (!arc.empty()) out.Segments(std::move(arc), look.Arc);
}

void TMachiningDisplay::SetToolpathDisplay(const TOpManagerField& op,
                                           std::shared_ptr<const TDisplayContainer> display) {
    // An operation has at most one cached drawing. Its identity is the operation pointer plus the
    // toolpath's data pointer and curve count at the time of drawing.
    std::erase_if(drawn_, [&](const TDrawnToolpath& d) { return d.Op == &op; });
    drawn_.push_back({&op, op.Toolpath.data(), op.Toolpath.size(), std::move(display)});
}

void TMachiningDisplay::ShowToolpaths() {
    TPZScene& scene = *session_.Scene;
    TDisplayContainer& c = scene.ToolpathContainer;
    c.Clear();
    std::vector<TDrawnToolpath> kept;
    if (session_.Operations) {
        const TToolpathLook look = TToolpathLook::From(session_.Config);
        for (const auto& op : session_.Operations->Operations) {
            // A cached drawing is reused only if all three match. A reallocated or resized
            // toolpath is drawn again.
            auto it = std::find_if(drawn_.begin(), drawn_.end(), [&](const TDrawnToolpath& d) {
                return d.Op == op.get() && d.Data == op->Toolpath.data() && d.Curves == op->Toolpath.size();
            });
            TDrawnToolpath drawn = it != drawn_.end() ? *it : TDrawnToolpath{};
            // A hidden or empty toolpath draws nothing, but its cache entry survives if it has
            // one.
            if (!op->PathShown || op->Toolpath.empty()) {
                // Kept for the next show while the toolpath stays the same.
                if (drawn.Display) kept.push_back(std::move(drawn));
                continue;
            }
            if (!drawn.Display) {
                auto display = std::make_shared<TDisplayContainer>();
                EmitToolpath(op->Toolpath, look, *display);
                drawn = {op.get(), op->Toolpath.data(), op->Toolpath.size(), std::move(display)};
            }
            c.Append(*drawn.Display);
            kept.push_back(std::move(drawn));
        }
    }
    // Operations that are gone take their drawings with them.
    drawn_ = std::move(kept);
    scene.Repaint();
}

}  // namespace vornik
