#include "app/machining/machining_display.h"

#include <algorithm>
#include <cmath>

#include "app/session.h"
#include "machining/clipper_bridge.h"
#include "model/vector_text.h"
#include "nc/operation_view.h"
#include "simulation/simulator.h"
#include "view/pz_scene.h"

namespace vornik {

namespace {

constexpr double kArrowPixels = 24;  // the direction arrow's length on the screen
constexpr double kHeadShare = 0.33;  // the head's length as a share of the arrow's
constexpr int kMaxArcPieces = 64;

TPoint3D P3(const TPlanePoint& p) {
    return TPoint3D(p.X, p.Y, 0);
}

// The curve as a polyline, arcs in straight pieces within `chordTol`.
std::vector<TPoint3D> Flatten(const TACurva& c, double chordTol) {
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
    const TSpan s = TSpan::Of(c.Vertices[seg - 1], c.Vertices[seg]);
    const double eps = std::min(1e-3, s.Length() * 1e-3);
    const TPlanePoint a = atEnd ? s.PointAtLength(s.Length() - eps) : s.PointAtLength(0);
    const TPlanePoint b = atEnd ? s.PointAtLength(s.Length()) : s.PointAtLength(eps);
    const double dx = b.X - a.X, dy = b.Y - a.Y, len = std::hypot(dx, dy);
    if (len <= 0) return {1, 0};
    return {dx / len, dy / len};
}

// Draws simulated moves into a display container.
class TContainerSim final : public ISimDisplay {
public:
    explicit TContainerSim(TDisplayContainer& c) : c_(c) {}
    void Polyline(TSimLineKind, const TSimStyle& style, std::span<const TSpacePoint> points) override {
        std::vector<TPoint3D> pts;
        pts.reserve(points.size());
        for (const auto& p : points) pts.emplace_back(p.X, p.Y, p.Z);
        c_.Polyline(pts, {ColorFromWin(style.Colour), static_cast<float>(std::max(1, style.Width))});
    }
    void PointCloud(const TSimStyle& style, std::span<const TSpacePoint> points, double) override {
        for (const auto& p : points) c_.Point(TPoint3D(p.X, p.Y, p.Z), {ColorFromWin(style.Colour), 1}, 2);
    }

private:
    TDisplayContainer& c_;
};

}  // namespace

TMachiningDisplay::TMachiningDisplay(TSession& session) : session_(session) {
    // Arrows and markers keep their size on the screen: redraw them when the
    // view's scale changes.
    connect(session_.Scene, &TPZScene::ViewChanged, this, [this] {
        if (chains_) DrawChains();
        if (tabs_) DrawTabs();
    });
}

TMachiningDisplay::~TMachiningDisplay() = default;

void TMachiningDisplay::ShowChains(const TListaCatene& chains, std::int32_t compSide, int highlight) {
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
    const double pixel = scene.PixelSize() > 0 ? scene.PixelSize() : 1;
    const double chordTol = std::max(config.ChainTol, pixel / 2);
    const double length = kArrowPixels * pixel, head = length * kHeadShare;
    const bool reversed = chains_->ReverseAll;
    for (int i = 0; i < chains_->Count(); ++i) {
        const TCatena& chain = chains_->Chains[static_cast<std::size_t>(i)];
        if (chain.Count() < 1) continue;
        c.Polyline(Flatten(chain, chordTol), i == highlight_ ? marked : normal);
        if (chain.Count() < 2) continue;
        // The arrow points along the travel at the start (at the end, backwards, when reversed).
        const std::size_t seg = reversed ? chain.Vertices.size() - 1 : 1;
        const TPlanePoint at = reversed ? chain.Vertices.back().Point : chain.Vertices.front().Point;
        TPlanePoint d = Direction(chain, seg, reversed);
        if (reversed) d = {-d.X, -d.Y};
        const TPlanePoint tip{at.X + d.X * length, at.Y + d.Y * length};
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
    const double w = tabs_->Width > 0 ? tabs_->Width : 1;
    auto marker = [&](const TPlanePoint& at) {
        c.Point(P3(at), style, 4);
        std::vector<TPoint3D> circle;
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
    for (const TDatiTab& t : tabs_->Tabs) marker(t.ChainPoint);
    if (hasPending_) marker(pending_.ChainPoint);
    scene.Repaint();
}

void TMachiningDisplay::DrawShownToolpaths() {
    if (!session_.Operations || !session_.Writer || !session_.Reader) return;
    TContainerSim sink(session_.Scene->DrawingContainer);
    for (const auto& op : session_.Operations->Operations) {
        if (!op->PathShown || op->Toolpath.empty()) continue;
        TSimulatore2D sim(session_.Config, &session_.Language, *session_.Writer, *session_.Reader, sink);
        sim.DrawToolpath(ProgramView(*op));
    }
}

std::string TMachiningDisplay::TimeText(const TOpManagerField& op) const {
    struct TNoDisplay final : ISimDisplay {
        void Polyline(TSimLineKind, const TSimStyle&, std::span<const TSpacePoint>) override {}
    } none;
    TSimulatore2D sim(session_.Config, &session_.Language, *session_.Writer, *session_.Reader, none);
    sim.DrawToolpath(ProgramView(op));
    return sim.TimeText();
}

}  // namespace vornik
