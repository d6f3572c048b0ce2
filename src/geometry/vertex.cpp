/*
 * Reads and writes the fixed-size stream records of TAVertice and TAVertice3d, one field at a time
 * in declaration order. Each reader must keep exactly the field order of its writer.
 */
#include "geometry/vertex.h"

#include "geometry/stream.h"

namespace vornik {

TAVertice::TAVertice(TStreamReader& r) {
    // Checks for all 44 bytes (4 + 4×8 + 4 + 4) before reading, so a short stream throws before
    // any field is read.
    r.RequireRecords(1, kStreamSize);
    Kind = r.ReadI32();
    Point.X = r.ReadDouble();
    Point.Y = r.ReadDouble();
    Center.X = r.ReadDouble();
    Center.Y = r.ReadDouble();
    Tag = r.ReadI32();
    Ident = r.ReadI32();
}

void TAVertice::SaveToStream(TStreamWriter& w) const {
    w.WriteI32(Kind);
    w.WriteDouble(Point.X);
    w.WriteDouble(Point.Y);
    w.WriteDouble(Center.X);
    w.WriteDouble(Center.Y);
    w.WriteI32(Tag);
    w.WriteI32(Ident);
}

TAVertice3d::TAVertice3d(TStreamReader& r) {
    // The spatial record has no Ident: 4 + 6×8 + 4 = 56 bytes.
    r.RequireRecords(1, kStreamSize);
    Kind = r.ReadI32();
    Point.X = r.ReadDouble();
    Point.Y = r.ReadDouble();
    Point.Z = r.ReadDouble();
    Center.X = r.ReadDouble();
    Center.Y = r.ReadDouble();
    Center.Z = r.ReadDouble();
    Tag = r.ReadI32();
}

void TAVertice3d::SaveToStream(TStreamWriter& w) const {
    w.WriteI32(Kind);
    w.WriteDouble(Point.X);
    w.WriteDouble(Point.Y);
    w.WriteDouble(Point.Z);
    w.WriteDouble(Center.X);
    w.WriteDouble(Center.Y);
    w.WriteDouble(Center.Z);
    w.WriteI32(Tag);
}

}  // namespace vornik
