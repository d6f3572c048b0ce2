#pragma once
// The pages of the entity info grid: the data of one object (its class's
// rows, in drawing coordinates, after the object's model transformation),
// the live rows of a primitive being drawn and the distance between two
// points. A page is plain data; the window shows it and hands edited pages
// back to ApplyEntityPage.
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/point.h"

namespace vornik {

class TGraphicObject;
class TPrimitive2D;

struct TInfoRow {
    std::string TitleKey;        // language key of the title ([String])
    std::string TitleSuffix;     // shown after the title (a vertex number)
    std::vector<double> Values;  // one number, or X and Y
    bool Editable = false;
    bool Angle = false;    // degrees
    bool Integer = false;  // a count, shown without decimals
};

struct TInfoPage {
    std::string CaptionKey;  // empty: the object has no page
    std::string CaptionSuffix;
    std::vector<TInfoRow> Rows;
    // Polyline pages show at most this many vertices; the rest are not edited.
    static constexpr int kMaxVertexRows = 2000;
    bool Editable() const;
};

// The page of an object, or a page without caption when its class has none.
TInfoPage EntityPage(const TGraphicObject& object);

// Writes an edited page back into `object` (its rows as EntityPage gave
// them, only values changed). Returns the language key of the refusal, with
// `object` untouched: "1490" a radius or size not above zero, "1491" two
// points that must differ and are equal, "1492" a number that is not finite.
// Opacity is limited to 1..100 percent, not refused.
std::string ApplyEntityPage(TGraphicObject& object, const TInfoPage& edited);
// The refusal ApplyEntityPage would give, without changing anything (so an
// undo step is recorded only for an edit that will be made).
std::string CheckEntityPage(const TGraphicObject& object, const TInfoPage& edited);

// The rows of two points as the line and distance pages show them: the
// points, their differences, the distance and the angle of P1 -> P2.
TInfoPage TwoPointsPage(const std::string& captionKey, const TPoint2D& p1, const TPoint2D& p2);

// The live page of a primitive while it is drawn (a rubber band): lines as
// two points, rectangles with width and height, circles, arcs, ellipses by
// their extents. A page without caption for other classes.
TInfoPage LivePage(const TPrimitive2D& drawn);

}  // namespace vornik
