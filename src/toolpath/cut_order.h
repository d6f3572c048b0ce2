#pragma once
// Cut planning: the order in which a laser cuts its contours and where each
// one starts. A part that drops out of the sheet before its holes are cut
// moves, so every contour lying inside another is cut before it; with many
// parts the rapids between them matter, so the shortest order is a tour
// that keeps that rule and shortens the travel, choosing each closed
// contour's start point on its outline.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "geometry/point.h"
#include "machining/curve.h"

namespace vornik {

// The operation's CutOrder value. Method keeps the order each generator has
// always used (files made before the option read as 0).
enum class ECutOrder : std::uint8_t {
    Method = 0,
    AsDrawn = 1,
    InnerFirst = 2,
    Shortest = 3,
};

// "method", "as-drawn", "inner-first", "shortest"; "method" for values out of range.
std::string_view CutOrderName(std::uint8_t order);

// One contour to cut, as a polyline in cutting direction. Closed contours
// list their outline once (the closing edge back to the first point is
// implied) and may start anywhere on it unless FixedStart; open ones start at
// either end unless FixedStart, which keeps them running from the front.
struct TCutContour {
    std::vector<TPlanePoint> Points;
    bool Closed = true;
    bool FixedStart = false;
};

// Where and how one contour is cut.
struct TCutStep {
    std::size_t Contour = 0;  // index in the planned list
    TPlanePoint Start{0, 0};  // the first point cut
    TPlanePoint End{0, 0};    // the last point cut (Start for closed contours)
    bool Reversed = false;    // an open contour cut from its back end
};

struct TCutPlan {
    std::vector<TCutStep> Steps;
    double Travel = 0;  // from the start position through every contour, straight lines
};

// A closed or open curve as a contour: arcs flattened within chordTol.
TCutContour CutContourOf(const TACurva& curve, double chordTol, bool fixedStart);

// For every contour, the closed contour directly around it, or -1. A contour
// lies inside a closed one when its box does and a point of it is inside the
// outline. Bounding boxes in a grid keep this near linear.
std::vector<int> EnclosingContours(std::span<const TCutContour> contours);

// Plans the contours from `from`. Method and AsDrawn keep the list's order
// and starts; InnerFirst moves every contour ahead of the ones around it and
// keeps the drawing order otherwise; Shortest builds a nearest-neighbour tour
// that only takes a contour once everything inside it is cut, improves it by
// moving and reversing stretches that keep that rule, and chooses start
// points.
TCutPlan PlanCuts(std::span<const TCutContour> contours, const TPlanePoint& from, ECutOrder order);

// The nearest-neighbour tour alone (the start of Shortest), for comparison.
TCutPlan PlanNearestNeighbour(std::span<const TCutContour> contours, const TPlanePoint& from);

// The straight rapid length of the plan's steps from `from`.
double PlanTravel(std::span<const TCutStep> steps, const TPlanePoint& from);

}  // namespace vornik
