/*
 * Turns the simulator's drawing calls into shapes in the scene's simulation container and, when a
 * solid view is attached, into cuts of that material. Every shape call refills one scratch point
 * buffer before handing it to the container. The engine gives a window its own writer and reader,
 * taken from the session's, and builds the simulator on them and on the display. TakePost
 * refreshes those two from the session before a run.
 */
#include "app/simulation/view_sim_display.h"

#include <algorithm>
#include <numbers>

#include "app/apply_language.h"
#include "app/session.h"
#include "nc/gcode_reader.h"
#include "nc/gcode_writer.h"
#include "simulation/simulator.h"
#include "simulation/material.h"
#include "view/pz_scene.h"

namespace vornik {

namespace {

TPoint3D P3(const TSpacePoint& p) {
    return TPoint3D(p.X, p.Y, p.Z);
}

// Widths below 1 are drawn as 1, so a zero or negative style width still shows a line.
TShapeStyle StyleOf(const TSimStyle& s) {
    return {ColorFromWin(s.Colour), static_cast<float>(std::max(1, s.Width))};
}

}  // namespace

void TViewSimDisplay::ClearGraphics() {
    scene_.SimulationContainer.Clear();
}

void TViewSimDisplay::Polyline(TSimLineKind kind, const TSimStyle& style,
                               std::span<const TSpacePoint> points) {
    line_.clear();
    for (const TSpacePoint& p : points) line_.push_back(P3(p));
    scene_.SimulationContainer.Polyline(line_, StyleOf(style));
    // Rapid moves are drawn but never cut the solid; every other kind of line cuts along its
    // segments.
    if (Material && kind != TSimLineKind::Rapid) Cut(points);
}

void TViewSimDisplay::SweptArea(const TSimStyle& style, std::span<const TPlanePoint> outline) {
    line_.clear();
    for (const TPlanePoint& p : outline) line_.push_back(TPoint3D(p.X, p.Y, 0));
    scene_.SimulationContainer.FilledPolygon(line_, StyleOf(style));
}

void TViewSimDisplay::Circle(const TSimStyle& style, const TSpacePoint& c, double radius, bool filled) {
    line_.clear();
    // The loop makes 33 points, and the last, at angle 2π, lands on the first, so the outline
    // closes.
    for (int i = 0; i <= 32; ++i) {
        const double a = 2 * std::numbers::pi * i / 32;
        line_.push_back(TPoint3D(c.X + radius * std::cos(a), c.Y + radius * std::sin(a), c.Z));
    }
    if (filled)
        scene_.SimulationContainer.FilledPolygon(line_, StyleOf(style));
    else
        scene_.SimulationContainer.Polyline(line_, StyleOf(style));
}

void TViewSimDisplay::PointCloud(const TSimStyle& style, std::span<const TSpacePoint> points,
                                 double diameter) {
    // The diameter becomes pixels through the scene's pixel size, guarded against zero, and is
    // held between 1 and 64. For example, 0.5 at 0.01 per pixel gives 50, while 2.0 gives 200 and
    // is clamped to 64.
    const float size =
        static_cast<float>(std::clamp(diameter / std::max(1e-12, scene_.PixelSize()), 1.0, 64.0));
    for (const TSpacePoint& p : points) {
        scene_.SimulationContainer.Point(P3(p), StyleOf(style), size);
        if (Material) {
            const TSpacePoint at = Through(p);
            // Each point cuts as a zero-length move at its own place, or at the through depth for
            // a laser.
            Material->CutMove(at, at);
        }
    }
    if (Material && !points.empty()) MaterialChanged = true;
}

void TViewSimDisplay::ViewText(const std::string& text) {
    scene_.ShowStatusText(Q(text));
}

TSpacePoint TViewSimDisplay::Through(TSpacePoint p) const {
    // A NaN ThroughZ (milling) keeps the move's own depth; a number replaces Z so the cut goes
    // down to it.
    if (!std::isnan(ThroughZ)) p.Z = ThroughZ;
    return p;
}

void TViewSimDisplay::Cut(std::span<const TSpacePoint> points) {
    // The test i + 1 < size avoids size() - 1 underflowing, so empty and one-point spans cut
    // nothing, though MaterialChanged is still set below.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const TSpacePoint a = Through(points[i]), b = Through(points[i + 1]);
        // A plunge is where the tool enters the stock: it takes the rapid
        // colour, as the entry moves of the solid view do.
        const bool plunge = a.X == b.X && a.Y == b.Y;
        // The comparison is exact, so only a move with no X or Y change counts as a plunge, and a
        // zero-length move does too.
        Material->CutMove(a, b, plunge);
    }
    MaterialChanged = true;
}

// The members are built in declaration order, and Sim is built last from *Writer, *Reader and
// Display, which must already exist.
TViewSimEngine::TViewSimEngine(TSession& session)
    : Writer(std::make_unique<TScriveGCode>(session.Writer->NewRun())),
      Reader(std::make_unique<TLeggeGCode>(*session.Reader)),
      Display(*session.Scene),
      Sim(std::make_unique<TSimulatore2D>(session.Config, &session.Language, *Writer, *Reader, Display)) {}

TViewSimEngine::~TViewSimEngine() = default;

// The writer and reader are assigned in place, not replaced, so the objects the simulator was
// constructed with stay the ones it uses.
std::string TViewSimEngine::TakePost(TSession& session) {
    *Writer = session.Writer->NewRun();
    *Reader = *session.Reader;
    return session.ApplyPostMachine(*Sim);
}

}  // namespace vornik
