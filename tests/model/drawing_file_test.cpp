// The drawing file: byte-exact round trips, the older version tags, the
// section rules and broken files.
#include "model/file/drawing_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <span>
#include <vector>

#include "config/file_util.h"
#include "drawing_support.h"
#include "geometry_asserts.h"
#include "geometry/exceptions.h"
#include "model/bitmap_object.h"
#include "model/label.h"
#include "model/primitives.h"
#include "model/splines.h"
#include "model/stl_surface.h"
#include "model/vector_text.h"
#include "model_bytes.h"
#include "test_support.h"

namespace vornik {
namespace {

using Bytes = std::vector<std::uint8_t>;
// The fixture directory: old-version samples, damaged samples and the files rewritten when
// VORNIK_UPDATE_FIXTURES is set.
const std::filesystem::path kFixtures = std::filesystem::path(VORNIK_TEST_DATA_DIR) / "tvd";

Bytes Save(const TPZ_01Cmp2D& d) {
    TStreamWriter w;
    d.SaveToStream(w);
    return w.TakeBytes();
}

// merge false replaces the drawing's objects, and merge true appends the loaded ones after them,
// as LoadingReplacesOrMerges shows.
void Load(TPZ_01Cmp2D& d, const Bytes& bytes, bool merge = false) {
    TStreamReader r(bytes);
    d.LoadFromStream(r, merge);
}

Bytes ReadFixture(const std::string& name) {
    auto text = ReadFileBytes(kFixtures / name);
    // Throws rather than returning empty bytes, so a missing fixture fails loudly instead of
    // looking like an empty file.
    if (!text) throw std::runtime_error("missing fixture " + name);
    return Bytes(text->begin(), text->end());
}

std::unique_ptr<TLine2D> Line(double x1, double y1, double x2, double y2) {
    return std::make_unique<TLine2D>(0, Point2D(x1, y1), Point2D(x2, y2));
}

// One object of every stored class, a nested container, a source block used
// by a block reference and by an insert inside another block, and modified layers.
void FillEveryClass(TPZ_01Cmp2D& d) {
    // Only layers 1 and 2 are changed, so the round-trip test can expect layer 3 to load as
    // unmodified.
    d.Layers[1].SetName("Cut");
    d.Layers[1].SetPenColor(0x0000FF);
    d.Layers[2].SetBrush({0x00FF00, 1});
    d.Layers[2].DecorativePen = {1, 0, 1};
    d.Layers[2].Opaque = true;

    auto bolt = std::make_unique<TSourceBlock2D>(
        0, "BOLT", std::vector<TGraphicObject*>{new TCerchio2D(0, Point2D(0, 0), Point2D(2, 0))});
    // The returned pointer is kept for the block reference added further down.
    TSourceBlock2D* boltRaw = d.AddSourceBlock(-1, std::move(bolt));
    auto plate = std::make_unique<TSourceBlock2D>(
        0, "PLATE",
        std::vector<TGraphicObject*>{new TFrame2D(0, Point2D(0, 0), Point2D(20, 10)),
                                     new TInsert(0, "BOLT")});
    // Links the TInsert named "BOLT" against the blocks already in the drawing, so BOLT must be
    // added before PLATE.
    plate->UpdateReference(d.SourceBlocks);
    d.AddSourceBlock(-1, std::move(plate));

    // Objects go onto the current layer: layer 1 until it is switched to 2 below, and the reload
    // must report 2.
    d.CurrentLayer = 1;
    d.AddObject(-1, std::make_unique<TPunto2D>(0, Point2D(1, 2)));
    d.AddObject(-1, Line(0, 0, 10, 0));
    std::vector<TPoint2D> pts{Point2D(0, 0), Point2D(5, 5), Point2D(10, 0)};
    d.AddObject(-1, std::make_unique<TPolyline2D>(0, pts));
    d.AddObject(-1, std::make_unique<TPolygon2D>(0, pts));
    d.AddObject(-1, std::make_unique<TRectangle2D>(0, Point2D(0, 0), Point2D(4, 3)));
    d.AddObject(-1, std::make_unique<TFrame2D>(0, Point2D(1, 1), Point2D(4, 3)));
    d.AddObject(-1, std::make_unique<TCerchio2D>(0, Point2D(0, 0), Point2D(3, 0)));
    d.AddObject(-1, std::make_unique<TFilledCerchio2D>(0, Point2D(0, 0), Point2D(2, 0)));
    d.AddObject(-1, std::make_unique<TEllipse2D>(0, Point2D(0, 0), Point2D(6, 4)));
    d.AddObject(-1, std::make_unique<TFilledEllipse2D>(0, Point2D(0, 0), Point2D(6, 4)));
    d.AddObject(-1, std::make_unique<TArco2D>(0, Point2D(0, 0), Point2D(5, 0), 0.5, 2.0));
    auto* arc = d.AddObject(-1, std::make_unique<TArco2D>(0, Point2D(1, 1), Point2D(4, 1), 1.0, 3.0));
    // Only this arc is made clockwise, so the direction flag is saved with both values.
    arc->SetDirection(kArcClockwise);
    d.AddObject(-1, std::make_unique<TEllipseOpen2D>(0, Point2D(0, 0), Point2D(8, 4), 0.2, 2.5));
    d.AddObject(-1, std::make_unique<TBSpline2D>(0, pts));
    auto nurbs = std::make_unique<TPZBSpline2D>(0, pts);
    nurbs->Degree = 2;
    // Clamped knot vector: 3 control points + degree 2 + 1 = 6 knots.
    nurbs->Knots = {0, 0, 0, 1, 1, 1};
    nurbs->Weights = {1, 0.5, 1};
    nurbs->Rational = true;
    d.AddObject(-1, std::move(nurbs));
    d.CurrentLayer = 2;
    d.AddObject(
        -1, std::make_unique<TJustifiedVectText2D>(0, Point2D(0, 0), Point2D(30, 5), 5, "Vornik", nullptr));
    TRaster32 image(2, 2, 0xFF102030u);
    // One white pixel in an otherwise uniform 2x2 image, so pixel order matters to the bytes.
    image.At(1, 0) = 0xFFFFFFFFu;
    d.AddObject(-1, std::make_unique<TBitmap2D>(0, image, Point2D(0, 0), Point2D(20, 20)));
    d.AddObject(-1, std::make_unique<TLine3D>(0, TPoint3D(0, 0, 0), TPoint3D(1, 2, 3)));
    // A container holding a line, a text and a nested container, with IDs 5 and 6 on the inner
    // objects, translated by 100 in x as a whole.
    auto box = std::make_unique<TContainer2D>(
        0, std::vector<TGraphicObject*>{
               Line(0, 0, 1, 1).release(),
               new TJustifiedVectText2D(5, Point2D(0, 0), Point2D(10, 2), 2, "in box", nullptr),
               new TContainer2D(6, std::vector<TGraphicObject*>{Line(2, 2, 3, 3).release()})});
    box->TransformBy(TMatrix4().Translation(100, 0, 0));
    d.AddObject(-1, std::move(box));
    auto* ref = d.AddObject(-1, std::make_unique<TBlock2D>(0, boltRaw));
    // The block reference is rotated and the transform applied, so its stored matrix is not the
    // identity.
    ref->TransformBy(TMatrix4().RotationZ(30, true));
    ref->ApplyTransform();
    auto label = std::make_unique<TEtichetta>(0);
    label->Entries = {{"A", 0, 0, 10, 1}, {"B-2", 0, -15, 5.5f, 1.25f}};
    label->FontIndex = 2;
    d.AddObject(-1, std::move(label));
    auto surf = std::make_unique<TPZ_STLSurf>(0);
    // Two triangles sharing the edge (1,0,0)-(0,1,0), both with normal +z.
    surf->Mesh = {{{0, 0, 1}, {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}},
                  {{0, 0, 1}, {{{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}}};
    d.AddObject(-1, std::move(surf));
}

TEST(DrawingFile, EmptyDrawingWritesTheMarksAndAnEmptyOperationsBlock) {
    TPZ_01Cmp2D d;
    test::Bytes expected;
    // The tag, two 16-bit values, mark 2 with block count 0, mark 3 with object count 0, and mark
    // 4 followed by -1 for an operations block with nothing in it.
    expected.Text("PZ-3.6").I16(1).I16(256).U8(2).I32(0).U8(3).I32(0).U8(4).I32(-1);
    EXPECT_EQ(Save(d), expected.Get());
}

TEST(DrawingFile, EveryClassRoundTripsByteForByte) {
    TPZ_01Cmp2D a;
    FillEveryClass(a);
    Bytes first = Save(a);
    TPZ_01Cmp2D b;
    test::RecordingSink sink;
    // Any message raised while loading lands in the sink instead of elsewhere.
    b.Messages = &sink;
    Load(b, first);
    // A byte-exact second save proves every class reads all it wrote, in order.
    EXPECT_EQ(Save(b), first);
    EXPECT_EQ(b.ObjectsCount(), a.ObjectsCount());
    EXPECT_EQ(b.SourceBlocks.Count(), 2);
    ASSERT_NE(b.Label, nullptr);
    EXPECT_EQ(b.Label->Entries, dynamic_cast<TEtichetta&>(*a.GetObject(a.Label ? a.Label->ID : 20)).Entries);
    EXPECT_EQ(b.Label->FontIndex, 2);
    // The label was never marked for an operation when it was built, yet it loads with
    // ForOperation set.
    EXPECT_TRUE(b.Label->ForOperation);
    EXPECT_EQ(b.CurrentLayer, 2);
    EXPECT_EQ(b.Layers[1].Name(), "Cut");
    EXPECT_EQ(b.Layers[2].DecorativePen, (std::vector<std::uint8_t>{1, 0, 1}));
    EXPECT_FALSE(b.Layers[3].Modified);

    // The fixture is the fuzz corpus's richest seed; rewrite it on purpose only.
    if (std::getenv("VORNIK_UPDATE_FIXTURES")) {
        std::ofstream(kFixtures / "every_class.tvd", std::ios::binary)
            .write(reinterpret_cast<const char*>(first.data()), static_cast<std::streamsize>(first.size()));
    }
    // Compared against the stored fixture as well, so any change to the written format fails here.
    EXPECT_EQ(ReadFixture("every_class.tvd"), first);
}

// Splines of orders no program draws, at the highest precision: each
// profile point costs about order * order steps, and this file once took
// minutes to open. The profiles are sampled more coarsely instead.
TEST(DrawingFile, HighOrderSplinesGetBoundedProfiles) {
    std::vector<TPoint2D> pts;
    // 41 points zig-zagging between y = 0 and y = 1.
    for (int i = 0; i < 41; ++i) pts.push_back(Point2D(i, i % 2));
    if (std::getenv("VORNIK_UPDATE_FIXTURES")) {
        TPZ_01Cmp2D d;
        // The uniform spline uses only the first 40 points, so its last profile point must equal
        // pts[39].
        auto uniform = std::make_unique<TBSpline2D>(0, std::span(pts).first(40));
        uniform->Order = 40;
        uniform->SetCurvePrecision(65000);
        d.AddObject(-1, std::move(uniform));
        auto nurbs = std::make_unique<TPZBSpline2D>(0, pts);
        nurbs->Degree = 40;
        nurbs->Knots.assign(41, 0.0);
        // 41 zeros, then ones up to 82 knots: 41 points + degree 40 + 1.
        nurbs->Knots.resize(82, 1.0);
        nurbs->SetCurvePrecision(65000);
        d.AddObject(-1, std::move(nurbs));
        d.SaveToFile(kFixtures / "high_order_splines.tvd");
    }
    TPZ_01Cmp2D d;
    Load(d, ReadFixture("high_order_splines.tvd"));
    ASSERT_EQ(d.ObjectsCount(), 2);
    for (int i = 0; i < 2; ++i) {
        auto* curve = dynamic_cast<TCurve2D*>(d.GetObject2D(i));
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(curve->CurvePrecision(), 65000);
        curve->BeginUseProfilePoints();
        // The profile must be sampled more coarsely than the stored precision of 65000 but still
        // have more than 100 points.
        EXPECT_GT(curve->ProfileCount(), 100) << i;
        EXPECT_LT(curve->ProfileCount(), 65000) << i;
        EXPECT_PT_NEAR(curve->ProfilePoints().Get(0), pts.front(), 1e-9);
        // Both ends coincide with the first and last control points: index 39 for the 40-point
        // uniform spline and 40 for the NURBS.
        EXPECT_PT_NEAR(curve->ProfilePoints().Get(curve->ProfileCount() - 1), pts[i == 0 ? 39 : 40], 1e-9);
        curve->EndUseProfilePoints();
    }
}

TEST(DrawingFile, SaveToFileAndLoadFromFile) {
    test::TempDir dir;
    TPZ_01Cmp2D a;
    FillEveryClass(a);
    a.SaveToFile(dir / "a.tvd");
    TPZ_01Cmp2D b;
    b.LoadFromFile(dir / "a.tvd", false);
    EXPECT_EQ(Save(b), Save(a));
    // A missing drawing file throws ECADFileNotValid.
    EXPECT_THROW(b.LoadFromFile(dir / "missing.tvd", false), ECADFileNotValid);
}

struct VersionCase {
    const char* file;
    const char* tag;
    const char* layerName;
    bool visible, streamable;
    std::vector<std::uint8_t> pattern;
};

class DrawingVersions : public testing::TestWithParam<VersionCase> {};

TEST_P(DrawingVersions, ReadsTheLayoutOfTheTag) {
    const VersionCase& c = GetParam();
    TPZ_01Cmp2D d;
    Load(d, ReadFixture(c.file));
    EXPECT_EQ(d.FileVersion, c.tag);
    // Each version fixture stores its changes on layer 3, with pen colour 0xFF and width 2. Layer
    // 4 is left unmodified.
    const TPZ_21Layer& layer = d.Layers[3];
    EXPECT_EQ(layer.Name(), c.layerName);
    EXPECT_EQ(layer.Visible, c.visible);
    EXPECT_EQ(layer.Streamable, c.streamable);
    EXPECT_EQ(layer.DecorativePen, c.pattern);
    EXPECT_TRUE(layer.Active);
    EXPECT_TRUE(layer.Modified);
    EXPECT_EQ(layer.Pen().Color, 0xFFu);
    EXPECT_EQ(layer.Pen().Width, 2);
    EXPECT_FALSE(d.Layers[4].Modified);
    // The line (0,0)-(5,0) moved by the stored matrix, legacy 3x3 or 4x4.
    ASSERT_EQ(d.ObjectsCount(), 1);
    auto* line = d.GetObject2D(0);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Layer, 3);
    // (0,0)-(5,0) moved by (10,20) gives the degenerate box (10,20)-(15,20).
    EXPECT_EQ(line->Box, Rect2D(10, 20, 15, 20));
    EXPECT_EQ(d.CurrentLayer, 3);
}

const std::vector<std::uint8_t> kPattern{1, 0, 1};

INSTANTIATE_TEST_SUITE_P(Tags, DrawingVersions,
                         testing::Values(VersionCase{"v_CAD3.tvd", "CAD3  ", "Layer 3", true, false, {}},
                                         VersionCase{"v_CAD31.tvd", "CAD31 ", "Layer 3", true, true, {}},
                                         VersionCase{"v_CAD33.tvd", "CAD33 ", "Cut", true, false, {}},
                                         VersionCase{"v_CAD4.tvd", "CAD4  ", "Cut", false, false, {}},
                                         VersionCase{"v_CAD41.tvd", "CAD41 ", "Cut", false, false, kPattern},
                                         VersionCase{"v_CAD422.tvd", "CAD422", "Cut", false, false, kPattern},
                                         VersionCase{"v_PZ001.tvd", "PZ-001", "Cut", false, false, kPattern},
                                         VersionCase{"v_PZ002.tvd", "PZ-002", "Cut", false, false, kPattern},
                                         VersionCase{"v_PZ003.tvd", "PZ-003", "Cut", false, false, kPattern},
                                         VersionCase{"v_PZ004.tvd", "PZ-004", "Cut", false, false, kPattern},
                                         VersionCase{"v_PZ32.tvd", "PZ-3.2", "Cut", false, false, kPattern},
                                         VersionCase{"v_PZ36.tvd", "PZ-3.6", "Cut", false, false, kPattern}),
                         [](const testing::TestParamInfo<VersionCase>& p) {
                             std::string n = p.param.file;
                             // Strips the "v_" prefix and the ".tvd" suffix: "v_CAD3.tvd" has size
                             // 10, so substr(2, 4) gives "CAD3".
                             return n.substr(2, n.size() - 6);
                         });

TEST(DrawingFile, NewerVersionIsRefusedUnlessTheHookResumes) {
    TPZ_01Cmp2D d;
    d.AddObject(-1, Line(0, 0, 1, 1));
    try {
        // Merges into a drawing that already holds one line, to show what a resumed load adds.
        Load(d, ReadFixture("v_PZ37.tvd"), true);
        FAIL();
    } catch (const ECADFileNotValid& e) {
        EXPECT_STREQ(e.what(),
                     "TPZCmp.LoadFromStream: Invalid stream version.\r\nFile created with a higher version "
                     "3.7\r\nUpdate your product...");
    }
    d.OnInvalidFileVersion = [](TPZ_01Cmp2D&, TStreamType type, TStreamReader&, bool& resume) {
        // Resumes only for the drawing stream; the hook must set resume, or the newer version is
        // refused as above.
        resume = type == TStreamType::stDrawing;
    };
    Load(d, ReadFixture("v_PZ37.tvd"), true);
    // The line added before plus what the resumed file adds makes two objects.
    EXPECT_EQ(d.ObjectsCount(), 2);
}

TEST(DrawingFile, NonStreamableLayerWritesTheCountAndTheEndMark) {
    TPZ_01Cmp2D d;
    d.AddObject(-1, Line(0, 0, 1, 1));
    // The second line is the only object on layer 5, which is made non-streamable below.
    d.AddObjectOnLayer(-1, 5, Line(0, 0, 2, 2));
    d.AddObject(-1, Line(0, 0, 3, 3));
    d.AddWorkContainer(std::make_unique<TContainer2D>(0));
    d.Layers[5].Streamable = false;
    Bytes bytes = Save(d);
    TStreamReader r(bytes);
    r.Skip(16);
    // Offset 16 holds the object count written, and it is 4.
    EXPECT_EQ(r.ReadI32(), 4);
    test::Bytes tail;
    tail.I16(-1).U8(4).I32(-1);
    // The saved bytes end with a -1 object mark, then mark 4 and -1 for the empty operations
    // block.
    EXPECT_TRUE(std::equal(tail.Get().rbegin(), tail.Get().rend(), bytes.rbegin()));
    TPZ_01Cmp2D e;
    Load(e, bytes);
    EXPECT_EQ(e.ObjectsCount(), 2);
    // The non-streamable line is dropped, so the (0,0)-(3,3) line becomes the second object.
    EXPECT_EQ(e.GetObject2D(1)->Box, Rect2D(0, 0, 3, 3));

    TPZ_01Cmp2D only;
    only.AddObjectOnLayer(-1, 5, Line(0, 0, 2, 2));
    only.Layers[5].Streamable = false;
    test::Bytes expected;
    // With the only object non-streamable, the count is still 1 and a lone -1 stands where its
    // record would be.
    expected.Text("PZ-3.6").I16(1).I16(256).U8(2).I32(0).U8(3).I32(1).I16(-1).U8(4).I32(-1);
    EXPECT_EQ(Save(only), expected.Get());
}

TEST(DrawingFile, LoadingReplacesOrMerges) {
    TPZ_01Cmp2D source;
    source.AddObject(-1, Line(0, 0, 1, 1));
    Bytes file = Save(source);

    TPZ_01Cmp2D d;
    d.AddObject(-1, Line(5, 5, 6, 6));
    d.AddObject(-1, Line(5, 5, 7, 7));
    // Merging appends the file's line after the two present lines, at index 2.
    Load(d, file, true);
    EXPECT_EQ(d.ObjectsCount(), 3);
    EXPECT_EQ(d.GetObject2D(2)->Box, Rect2D(0, 0, 1, 1));
    // Replacing discards those lines and leaves only the file's one.
    Load(d, file, false);
    EXPECT_EQ(d.ObjectsCount(), 1);
    EXPECT_EQ(d.GetObject2D(0)->Box, Rect2D(0, 0, 1, 1));
}

// A line's record after its class index: header, matrix, two points, flag.
constexpr std::size_t kLineRecord = 6 + 128 + 2 + 48 + 1;
// Where the first object's class index lies in a drawing without layers or blocks.
constexpr std::size_t kFirstObject = 6 + 2 + 2 + 1 + 4 + 1 + 4;

TEST(DrawingFile, UnregisteredClassEndsTheObjectsButKeepsThoseRead) {
    TPZ_01Cmp2D source;
    for (int i = 0; i < 3; ++i) source.AddObject(-1, Line(0, 0, i + 1, 0));
    Bytes file = Save(source);
    // Offset 20 + 2 + 185 = 207 is the first byte of the second object's class index. Setting it
    // to an unregistered value ends the objects after the first, with one message.
    file[kFirstObject + 2 + kLineRecord] = 200;
    TPZ_01Cmp2D d;
    test::RecordingSink sink;
    d.Messages = &sink;
    Load(d, file);
    EXPECT_EQ(d.ObjectsCount(), 1);
    EXPECT_EQ(sink.texts, std::vector<std::string>{std::string(kMsgClassNotFound)});
}

TEST(DrawingFile, UnresolvedBlockReferenceIsReportedAndSkipped) {
    TPZ_01Cmp2D source;
    // A block reference and an insert that both name a block the drawing does not have.
    source.AddObject(-1, std::make_unique<TBlock2D>(0, "MISSING"));
    source.AddObject(
        -1, std::make_unique<TContainer2D>(0, std::vector<TGraphicObject*>{new TInsert(0, "MISSING")}));
    source.AddObject(-1, Line(0, 0, 1, 1));
    TPZ_01Cmp2D d;
    test::RecordingSink sink;
    d.Messages = &sink;
    Load(d, Save(source));
    // Both unresolved objects are dropped and only the line loads, with one message each.
    EXPECT_EQ(d.ObjectsCount(), 1);
    EXPECT_EQ(sink.texts.size(), 2u);
    EXPECT_EQ(sink.texts[0], kMsgSourceBlockNotFound);
}

struct FakeOperations final : IDrawingOperations {
    std::vector<std::int32_t> read;
    void SaveOperations(TStreamWriter& w) const override {
        // The two values the loader must read back, in order.
        w.WriteI32(0);
        w.WriteI32(42);
    }
    void LoadOperations(TStreamReader& r, const TStreamContext&) override {
        read.push_back(r.ReadI32());
        read.push_back(r.ReadI32());
    }
};

TEST(DrawingFile, OperationsBlockGoesThroughTheOperationManager) {
    TPZ_01Cmp2D a;
    FakeOperations ops;
    a.Operations = &ops;
    a.AddObject(-1, Line(0, 0, 1, 1));
    Bytes file = Save(a);
    // Without a manager the operations are left unread and the drawing loads.
    TPZ_01Cmp2D plain;
    // With no Operations manager set, the block after the objects is not read, and the drawing
    // still loads.
    Load(plain, file);
    EXPECT_EQ(plain.ObjectsCount(), 1);
    TPZ_01Cmp2D b;
    FakeOperations readBack;
    b.Operations = &readBack;
    Load(b, file);
    EXPECT_EQ(readBack.read, (std::vector<std::int32_t>{0, 42}));
    // A file that ends right after the objects has no operations.
    file.resize(file.size() - 9);
    readBack.read.clear();
    Load(b, file);
    EXPECT_TRUE(readBack.read.empty());
    EXPECT_EQ(b.ObjectsCount(), 1);
}

TEST(DrawingFile, EveryCutShortFileIsInvalidOrComplete) {
    TPZ_01Cmp2D a;
    FillEveryClass(a);
    Bytes file = Save(a);
    // Every fifth length keeps the test quick; the fuzz target covers the rest.
    for (std::size_t n = 0; n < file.size(); n += 5) {
        // A prefix of n bytes; loading it must either throw ECADFileNotValid or yield every
        // object. Any other exception fails the test.
        Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
        TPZ_01Cmp2D d;
        try {
            Load(d, cut);
            // Only a cut after the objects may load.
            EXPECT_EQ(d.ObjectsCount(), a.ObjectsCount()) << "cut at " << n;
        } catch (const ECADFileNotValid&) {
        }
    }
}

TEST(DrawingFile, ObjectsReadBeforeABrokenOneStay) {
    TPZ_01Cmp2D source;
    for (int i = 0; i < 3; ++i) source.AddObject(-1, Line(0, 0, i + 1, 0));
    Bytes file = Save(source);
    // 20 + 2 * (2 + 185) + 40 = 434 bytes: two full lines and the first 40 bytes of the third.
    file.resize(kFirstObject + 2 * (2 + kLineRecord) + 40);
    TPZ_01Cmp2D d;
    try {
        Load(d, file);
        FAIL();
    } catch (const ECADFileNotValid& e) {
        EXPECT_NE(std::string(e.what()).find("object 3"), std::string::npos) << e.what();
    }
    EXPECT_EQ(d.ObjectsCount(), 2);
}

struct BrokenCase {
    const char* name;
    std::function<void(Bytes&)> patch;
    const char* message;  // part of the message
};

class BrokenDrawings : public testing::TestWithParam<BrokenCase> {};

void PutI32(Bytes& b, std::size_t at, std::int32_t v) {
    // Overwrites four bytes at the offset with v in host byte order.
    std::memcpy(b.data() + at, &v, 4);
}

TEST_P(BrokenDrawings, AreInvalidFiles) {
    TPZ_01Cmp2D source;
    source.AddObject(-1, Line(0, 0, 1, 1));
    source.AddObject(
        -1, std::make_unique<TContainer2D>(0, std::vector<TGraphicObject*>{Line(0, 0, 1, 1).release()}));
    Bytes file = Save(source);
    GetParam().patch(file);
    TPZ_01Cmp2D d;
    try {
        Load(d, file);
        FAIL();
    } catch (const ECADFileNotValid& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenDrawings,
    testing::Values(
        BrokenCase{"NoTag", [](Bytes& b) { b.resize(4); }, "no version tag"},
        BrokenCase{"NoLayersStart", [](Bytes& b) { b[6] = 2; }, "TLayers.LoadFromStream: No layers found"},
        BrokenCase{"LayerIndexOutOfRange",
                   [](Bytes& b) {
                       // Bytes 0x2C, 0x01 make the layer index 300, out of range.
                       b[8] = 0x2C;
                       b[9] = 1;
                   },
                   "Invalid layer index 300"},
        BrokenCase{"NoBlocksMark", [](Bytes& b) { b[10] = 7; }, "TPZCmp.MergeFromStream: no blocks found"},
        BrokenCase{"NoObjectsMark", [](Bytes& b) { b[15] = 7; }, "TPZCmp.MergeFromStream: no objects found"},
        BrokenCase{"HugeObjectCount",
                   [](Bytes& b) {
                       // Drops mark 4 and its -1. With a count of 0x7FFFFFFF, the reader runs out
                       // after the two real objects, at object 3.
                       b.resize(b.size() - 5);
                       PutI32(b, 16, 0x7FFFFFFF);
                   },
                   "object 3"},
        BrokenCase{"HugeChildCount",
                   [](Bytes& b) { PutI32(b, kFirstObject + 2 + kLineRecord + 2 + 134, 0x7FFFFFFF); },
                   "object 2"},
        BrokenCase{"EndsInsideTheLayers", [](Bytes& b) { b.resize(8); }, "no blocks found"}),
    [](const testing::TestParamInfo<BrokenCase>& p) { return std::string(p.param.name); });

TEST(BlockLibrary, LoadsTheBlocksWithNewIds) {
    TPZ_01Cmp2D lib;
    // Stored with ID 7 and marked as a library block.
    auto block = std::make_unique<TSourceBlock2D>(7, "SCREW",
                                                  std::vector<TGraphicObject*>{Line(0, 0, 1, 1).release()});
    block->IsLibraryBlock = true;
    lib.AddSourceBlock(7, std::move(block));
    TStreamWriter w;
    // A library stream: the version tag, then mark 2 and the blocks.
    w.WriteBytes(std::string_view("PZ-3.6"));
    w.WriteU8(2);
    lib.SaveSourceBlocks(w, true);
    Bytes file = w.TakeBytes();

    TPZ_01Cmp2D d;
    d.AddSourceBlock(-1, std::make_unique<TSourceBlock2D>(0, "OWN", std::vector<TGraphicObject*>{}));
    TStreamReader r(file);
    d.LoadLibrary(r);
    // Renumbered on load: 7 becomes 1 because the drawing already holds OWN.
    EXPECT_EQ(d.FindSourceBlock("SCREW")->ID, 1);
    EXPECT_TRUE(d.FindSourceBlock("SCREW")->IsLibraryBlock);
    // Library blocks are not part of the drawing's file.
    TPZ_01Cmp2D e;
    Load(e, Save(d));
    // Saving d writes only OWN, so the reloaded drawing has one block.
    EXPECT_EQ(e.SourceBlocks.Count(), 1);

    Bytes old = file;
    // Changing the tag's last character gives an older tag, which LoadLibrary refuses with its own
    // message.
    old[5] = '2';
    TStreamReader r2(old);
    EXPECT_THROW(
        {
            try {
                d.LoadLibrary(r2);
            } catch (const ECADFileNotValid& ex) {
                EXPECT_STREQ(ex.what(), "TCADCmp.LoadLibrary: Invalid stream version.");
                throw;
            }
        },
        ECADFileNotValid);
    // Byte 6 is the blocks mark right after the tag; any other value is refused.
    file[6] = 3;
    TStreamReader r3(file);
    EXPECT_THROW(d.LoadLibrary(r3), ECADFileNotValid);
}

TEST(StlSurface, AsciiTextIsReadAndWrittenBackBinary) {
    const std::string ascii =
        "solid part\n facet normal 0 0 -1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n   vertex 0 1 0\n"
        "  endloop\n endfacet\nendsolid part\n";
    TStreamReader r(std::span(reinterpret_cast<const std::uint8_t*>(ascii.data()), ascii.size()));
    auto mesh = ReadStlMesh(r);
    ASSERT_EQ(mesh.size(), 1u);
    EXPECT_EQ(mesh[0].Normal, (std::array<float, 3>{0, 0, -1}));
    // The ASCII reader keeps the vertices in the order given.
    EXPECT_EQ(mesh[0].Vertices[1], (std::array<float, 3>{1, 0, 0}));
    EXPECT_TRUE(r.AtEnd());
}

TEST(StlSurface, BinaryTriangleTurningAgainstItsNormalIsReversed) {
    TStreamWriter w;
    TStlTriangle t{{0, 0, -1}, {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}};
    WriteStlMesh(w, {t});
    TStreamReader r(w.Bytes());
    auto mesh = ReadStlMesh(r);
    ASSERT_EQ(mesh.size(), 1u);
    // The first and third vertices are swapped to turn the triangle with its normal.
    EXPECT_EQ(mesh[0].Vertices[0], (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(mesh[0].Vertices[2], (std::array<float, 3>{0, 0, 0}));

    Bytes lying = w.Bytes();
    // Offset 80 is the binary STL triangle count after the 80-byte header. A huge count with only
    // one triangle of data must be refused.
    PutI32(lying, 80, 0x7FFFFFFF);
    TStreamReader r2(lying);
    EXPECT_THROW(ReadStlMesh(r2), ECADFileNotValid);
}

}  // namespace
}  // namespace vornik
