#pragma once
// What the simulation draws, handed to whoever shows it: the drawing view in
// the window, a counter in benchmarks, a recorder in tests. Coordinates are
// drawing units; colours are 0x00BBGGRR as in the configuration.
#include "geometry/point.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vornik {

enum class TSimLineKind { Rapid, Feed, Arc };

struct TSimStyle {
    std::uint32_t Colour = 0;
    int Width = 1;
};

class ISimDisplay {
public:
    virtual ~ISimDisplay() = default;
    // Removes the graphics of the operation being simulated.
    virtual void ClearGraphics() {}
    // A rapid or feed line, or the straight pieces of an arc.
    virtual void Polyline(TSimLineKind kind, const TSimStyle& style, std::span<const TSpacePoint> points) = 0;
    // The area a disc sweeps along a move (true width), as a closed outline.
    virtual void SweptArea(const TSimStyle& style, std::span<const TPlanePoint> outline) {
        (void)style;
        (void)outline;
    }
    // A drilled hole or the tool's footprint.
    virtual void Circle(const TSimStyle& style, const TSpacePoint& centre, double radius, bool filled) {
        (void)style, (void)centre, (void)radius, (void)filled;
    }
    // Engraving points, each `diameter` wide.
    virtual void PointCloud(const TSimStyle& style, std::span<const TSpacePoint> points, double diameter) {
        (void)style, (void)points, (void)diameter;
    }
    virtual void ToolAt(const TSpacePoint& p) { (void)p; }
    virtual void ToolVisible(bool visible) { (void)visible; }
    // The six lines of the G-code window, the newest last.
    virtual void GCodeWindow(const std::vector<std::string>& lines) { (void)lines; }
    virtual void Status(const std::string& text) { (void)text; }
    // A text over the view (the time at the end of a run).
    virtual void ViewText(const std::string& text) { (void)text; }
    virtual void ZGauge(double z, bool rapid, double lowestRapid, double lowestFeed) {
        (void)z, (void)rapid, (void)lowestRapid, (void)lowestFeed;
    }
    // Lets the window handle pending events during a run, and waits.
    virtual void ProcessEvents() {}
    virtual void Sleep(int milliseconds) { (void)milliseconds; }
};

}  // namespace vornik
