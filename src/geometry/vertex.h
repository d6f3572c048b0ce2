#pragma once
// Path vertices. A path is a list of vertices, each closing the segment that
// runs from the previous vertex to it; the first vertex is only the start.
#include <cstdint>

#include "geometry/point.h"

namespace vornik {

class TStreamReader;
class TStreamWriter;

// Kind of the segment that ends at a vertex. Tangent rules take every value
// other than kStraight and kArcCCW as clockwise.
enum : std::int32_t { kArcCW = -1, kStraight = 0, kArcCCW = 1 };

// Planar vertex; stream form 44 bytes: Kind, Point X Y, Center X Y, Tag, Ident.
struct TAVertice {
    std::int32_t Kind = kStraight;
    TPlanePoint Point;
    TPlanePoint Center;  // arc centre; (0, 0) for a straight segment unless given
    std::int32_t Tag = 0;
    std::int32_t Ident = -1;

    static constexpr std::size_t kStreamSize = 44;

    TAVertice() = default;
    TAVertice(const TPlanePoint& point, const TPlanePoint& center) : Point(point), Center(center) {}
    TAVertice(std::int32_t kind, const TPlanePoint& point, const TPlanePoint& center, std::int32_t tag)
        : Kind(kind), Point(point), Center(center), Tag(tag) {}
    TAVertice(const TPlanePoint& point, std::int32_t tag) : Point(point), Tag(tag) {}
    // Reads the stream form, Ident included; throws ECADFileNotValid (the
    // reader's message) on a short stream.
    explicit TAVertice(TStreamReader& r);

    void Assign(const TAVertice& v) { *this = v; }
    void SaveToStream(TStreamWriter& w) const;

    friend bool operator==(const TAVertice&, const TAVertice&) = default;
};

// Spatial vertex; stream form 56 bytes: Kind, Point X Y Z, Center X Y Z, Tag.
struct TAVertice3d {
    std::int32_t Kind = kStraight;
    TSpacePoint Point;
    TSpacePoint Center;
    std::int32_t Tag = 0;

    static constexpr std::size_t kStreamSize = 56;

    TAVertice3d() = default;
    explicit TAVertice3d(const TSpacePoint& point) : Point(point) {}
    TAVertice3d(std::int32_t kind, const TSpacePoint& point, const TSpacePoint& center, std::int32_t tag)
        : Kind(kind), Point(point), Center(center), Tag(tag) {}
    // The planar vertex lifted to height z: Kind and Tag kept, point and
    // centre both at z.
    TAVertice3d(const TAVertice& v, double z)
        : Kind(v.Kind), Point{v.Point.X, v.Point.Y, z}, Center{v.Center.X, v.Center.Y, z}, Tag(v.Tag) {}
    // Reads the stream form; throws ECADFileNotValid on a short stream.
    explicit TAVertice3d(TStreamReader& r);

    void Assign(const TAVertice3d& v) { *this = v; }
    void SaveToStream(TStreamWriter& w) const;

    friend bool operator==(const TAVertice3d&, const TAVertice3d&) = default;
};

}  // namespace vornik
