#pragma once
// TViewSimDisplay: what the simulation draws, into the drawing view. Moves
// go to the view's simulation container; the tool's place, the G-code
// window's lines, the status and the Z gauge are kept for the window to
// show once per timer tick (a tick may play thousands of points); feed
// moves cut into the solid view when there is one.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "geometry/point.h"
#include "simulation/sim_display.h"
#include "view/display_objects.h"

namespace vornik {

class TPZScene;
class TNcVisu;
class TLeggeGCode;
class TScriveGCode;
class TSimulatore2D;
struct TSession;

class TViewSimDisplay final : public ISimDisplay {
public:
    explicit TViewSimDisplay(TPZScene& scene) : scene_(scene) {}

    void ClearGraphics() override;
    void Polyline(TSimLineKind kind, const TSimStyle& style, std::span<const TSpacePoint> points) override;
    void SweptArea(const TSimStyle& style, std::span<const TPlanePoint> outline) override;
    void Circle(const TSimStyle& style, const TSpacePoint& c, double radius, bool filled) override;
    void PointCloud(const TSimStyle& style, std::span<const TSpacePoint> points, double diameter) override;
    void ToolAt(const TSpacePoint& p) override { Tool = p; }
    void ToolVisible(bool visible) override { ToolShown = visible; }
    void GCodeWindow(const std::vector<std::string>& lines) override {
        GCodeLines = lines;
        GCodeChanged = true;
    }
    void Status(const std::string& text) override { StatusText = text; }
    void ViewText(const std::string& text) override;
    void ZGauge(double z, bool rapid, double lowestRapid, double lowestFeed) override {
        Z = z, ZRapid = rapid, LowestRapid = lowestRapid, LowestFeed = lowestFeed;
        ZChanged = true;
    }

    // The solid view and, for a laser, the depth its beam cuts to (through
    // the sheet); NaN for milling, whose moves cut at their own depth.
    TNcVisu* Material = nullptr;
    double ThroughZ = std::nan("");
    TSpacePoint Tool{};
    bool ToolShown = false;
    std::vector<std::string> GCodeLines;
    std::string StatusText;
    double Z = 0, LowestRapid = 1e300, LowestFeed = 1e300;
    bool ZRapid = true, ZChanged = false, GCodeChanged = false, MaterialChanged = false;

private:
    TSpacePoint Through(TSpacePoint p) const;
    void Cut(std::span<const TSpacePoint> points);

    TPZScene& scene_;
    std::vector<TPoint3D> line_;
};

// The simulator of one window (the simulate sheet, the editor's backplot),
// drawing into the view. Its writer and reader are copies of the session's,
// so the output command's and the other window's modal state stay theirs.
struct TViewSimEngine {
    explicit TViewSimEngine(TSession& session);
    ~TViewSimEngine();
    // Before a run: the session's current post (it may have changed) and the
    // machine chosen for it. Returns why a chosen machine could not be read,
    // or nothing.
    std::string TakePost(TSession& session);

    std::unique_ptr<TScriveGCode> Writer;
    std::unique_ptr<TLeggeGCode> Reader;
    TViewSimDisplay Display;
    std::unique_ptr<TSimulatore2D> Sim;
};

}  // namespace vornik
