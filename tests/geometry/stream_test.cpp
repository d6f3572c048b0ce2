/*
 * Checks the binary stream pair: TStreamWriter appends little-endian integers, floats, bools and
 * raw bytes, and TStreamReader reads them back in the same order. When too few bytes remain, the
 * reader throws ECADFileNotValid with its own message. The vertex tests pin the on-stream layout
 * of TAVertice and TAVertice3d field by field, and check that building a vertex from a reader
 * gives back an equal value.
 */
#include "geometry/stream.h"

#include <gtest/gtest.h>

#include <limits>

#include "geometry/exceptions.h"
#include "geometry/vertex.h"

using namespace vornik;

TEST(Stream, IntegersAndDoublesAreLittleEndian) {
    TStreamWriter w;
    w.WriteI32(-2);
    w.WriteU16(0x1234);
    w.WriteDouble(1.0);
    w.WriteSingle(-2.0f);
    const std::vector<std::uint8_t> expected{0xFE, 0xFF, 0xFF, 0xFF,                    // -2
                                             0x34, 0x12,                                // 0x1234
                                             0,    0,    0,    0,    0, 0, 0xF0, 0x3F,  // 1.0
                                             0,    0,    0,    0xC0};                   // -2.0f
    EXPECT_EQ(w.Bytes(), expected);
    // Reading the same bytes back must consume exactly what was written, so AtEnd holds after the
    // fourth read.
    TStreamReader r(w.Bytes());
    EXPECT_EQ(r.ReadI32(), -2);
    EXPECT_EQ(r.ReadU16(), 0x1234);
    EXPECT_EQ(r.ReadDouble(), 1.0);
    EXPECT_EQ(r.ReadSingle(), -2.0f);
    EXPECT_TRUE(r.AtEnd());
}

// EXPECT_EQ compares doubles exactly, so -0.1 and the int64 minimum show that no bits are lost in
// either direction.
TEST(Stream, RoundTripsEveryWidth) {
    TStreamWriter w;
    w.WriteU8(200);
    w.WriteI8(-3);
    w.WriteBool(true);
    w.WriteI16(-30000);
    w.WriteU32(4000000000u);
    w.WriteI64(std::numeric_limits<std::int64_t>::min());
    w.WriteDouble(-0.1);
    w.WriteBytes(std::string_view("PZ-3.6"));
    TStreamReader r(w.Bytes());
    EXPECT_EQ(r.ReadU8(), 200);
    EXPECT_EQ(r.ReadI8(), -3);
    EXPECT_TRUE(r.ReadBool());
    EXPECT_EQ(r.ReadI16(), -30000);
    EXPECT_EQ(r.ReadU32(), 4000000000u);
    EXPECT_EQ(r.ReadI64(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(r.ReadDouble(), -0.1);
    // WriteBytes adds no length prefix, since AtEnd holds right after these 6 bytes, so the reader
    // must be told the count.
    EXPECT_EQ(r.ReadString(6), "PZ-3.6");
    EXPECT_TRUE(r.AtEnd());
}

TEST(Stream, ShortReadThrowsTheReadersMessageAndConsumesNothing) {
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    TStreamReader r(bytes);
    try {
        r.ReadU32();
        FAIL() << "no exception";
    } catch (const ECADFileNotValid& e) {
        EXPECT_STREQ(e.what(), "LoadFromStream: Invalid stream.");
    }
    // Position 0 after the throw shows that the length is checked before advancing, so the same
    // bytes still read as 0x0201, bytes 1 and 2 taken low first.
    EXPECT_EQ(r.Position(), 0u);
    EXPECT_EQ(r.ReadU16(), 0x0201);
    // A reader built with a message throws that message instead of the default one.
    TStreamReader named(bytes, "TLayers.LoadFromStream: No layers found");
    named.Skip(3);
    try {
        named.ReadU8();
        FAIL() << "no exception";
    } catch (const ECADFileNotValid& e) {
        EXPECT_STREQ(e.what(), "TLayers.LoadFromStream: No layers found");
    }
}

TEST(Stream, LyingCountFailsBeforeAnyAllocation) {
    const std::vector<std::uint8_t> bytes(100);
    TStreamReader r(bytes);
    // RequireRecords checks count times size against the bytes left: 2 * 44 = 88 fits in 100, but
    // 3 * 44 = 132 does not. The maximum count times 8 would overflow yet must still fail.
    EXPECT_NO_THROW(r.RequireRecords(2, 44));
    EXPECT_THROW(r.RequireRecords(3, 44), ECADFileNotValid);
    EXPECT_THROW(r.RequireRecords(std::numeric_limits<std::uint64_t>::max(), 8), ECADFileNotValid);
    EXPECT_THROW(r.ReadBytes(std::numeric_limits<std::size_t>::max()), ECADFileNotValid);
}

// Layout: int32 kind (-1 for kArcCW), the point's two doubles, the centre's two doubles, int32
// tag, int32 ident, so 4 + 32 + 4 + 4 = 44 bytes.
TEST(VertexStream, PlanarVertexIs44BytesInFieldOrder) {
    TAVertice v(kArcCW, {1.5, -2}, {3, 4}, 77);
    v.Ident = 9;
    TStreamWriter w;
    v.SaveToStream(w);
    ASSERT_EQ(w.Size(), TAVertice::kStreamSize);
    ASSERT_EQ(w.Size(), 44u);
    TStreamReader fields(w.Bytes());
    EXPECT_EQ(fields.ReadI32(), -1);
    EXPECT_EQ(fields.ReadDouble(), 1.5);
    EXPECT_EQ(fields.ReadDouble(), -2);
    EXPECT_EQ(fields.ReadDouble(), 3);
    EXPECT_EQ(fields.ReadDouble(), 4);
    EXPECT_EQ(fields.ReadI32(), 77);
    EXPECT_EQ(fields.ReadI32(), 9);
    TStreamReader r(w.Bytes());
    EXPECT_EQ(TAVertice(r), v);
}

// The spatial layout has no ident: int32 kind, six doubles, int32 tag, so 4 + 48 + 4 = 56 bytes.
TEST(VertexStream, SpatialVertexIs56BytesInFieldOrder) {
    TAVertice3d v(kArcCCW, {1, 2, 3}, {4, 5, 6}, -5);
    TStreamWriter w;
    v.SaveToStream(w);
    ASSERT_EQ(w.Size(), 56u);
    TStreamReader fields(w.Bytes());
    EXPECT_EQ(fields.ReadI32(), 1);
    for (double expected : {1, 2, 3, 4, 5, 6}) EXPECT_EQ(fields.ReadDouble(), expected);
    EXPECT_EQ(fields.ReadI32(), -5);
    TStreamReader r(w.Bytes());
    EXPECT_EQ(TAVertice3d(r), v);
}

TEST(VertexStream, ShortVertexFails) {
    TStreamWriter w;
    TAVertice().SaveToStream(w);
    std::vector<std::uint8_t> bytes = w.Bytes();
    // 43 bytes is one short of a planar vertex, so both constructors throw, and the planar one
    // leaves the reader at 0.
    bytes.resize(43);
    TStreamReader r(bytes);
    EXPECT_THROW(TAVertice{r}, ECADFileNotValid);
    EXPECT_EQ(r.Position(), 0u);
    TStreamReader r3(bytes);
    EXPECT_THROW(TAVertice3d{r3}, ECADFileNotValid);
}

TEST(Vertex, ConstructorsSetIdentAndDefaults) {
    TAVertice empty;
    EXPECT_EQ(empty.Kind, 0);
    EXPECT_EQ(empty.Ident, -1);
    EXPECT_EQ(empty.Tag, 0);
    TAVertice pc({1, 2}, {3, 4});
    EXPECT_EQ(pc.Kind, kStraight);
    EXPECT_EQ(pc.Center, (TPlanePoint{3, 4}));
    EXPECT_EQ(pc.Ident, -1);
    TAVertice pt({1, 2}, 8);
    EXPECT_EQ(pt.Center, (TPlanePoint{0, 0}));
    EXPECT_EQ(pt.Tag, 8);
    EXPECT_EQ(pt.Ident, -1);
    TAVertice copy;
    pt.Ident = 4;
    copy.Assign(pt);
    EXPECT_EQ(copy, pt);

    // Lifting gives the height as z of both the point and the centre, and keeps kind and tag.
    TAVertice3d lifted(TAVertice(kArcCCW, {1, 2}, {3, 4}, 6), 2.5);
    EXPECT_EQ(lifted, TAVertice3d(kArcCCW, {1, 2, 2.5}, {3, 4, 2.5}, 6));
    TAVertice3d p3(TSpacePoint{1, 2, 3});
    EXPECT_EQ(p3, TAVertice3d(kStraight, {1, 2, 3}, {0, 0, 0}, 0));
}
