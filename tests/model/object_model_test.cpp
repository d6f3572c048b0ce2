/*
 * Exercises the graphic object model: the class registry that maps stored indices to classes,
 * pending and model transforms and the boxes they give, picking that tests the aperture-enlarged
 * box before the object, object lists that refuse changes while iterators are open,
 * reference-counted source blocks and the blocks that point at them, and binary records. TTestDot
 * is a minimal point object used as a child throughout. Records are checked byte for byte against
 * test::Bytes layouts and read back through test::Load, which also fails when a record is not read
 * to its end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/exceptions.h"
#include "model/class_registry.h"
#include "model/containers.h"
#include "model_bytes.h"

namespace vornik {
namespace {

using test::Bytes;

// A small object that is hit within the aperture of its one point.
class TTestDot : public TObject2D {
    VORNIK_GRAPHIC_CLASS(TTestDot)
public:
    // UpdateExtension is called in the constructor, so Box already holds the point before any test
    // reads it.
    explicit TTestDot(std::int32_t id, TPoint2D p = {}) : TObject2D(id), P(p) { UpdateExtension(); }
    TPoint2D P;
    // The box is the single point P carried through the model transform, so it has zero width and
    // height.
    void ComputeExtension() override {
        TPoint2D q = GetModelTransform().TransformPoint2D(P);
        Box = {q, q};
    }
    // GenericPick rejects points outside the aperture-enlarged box; only an in-box result goes on
    // to the distance test against P, which turns it into kPickOnObject and stores the exact
    // distance.
    int OnMe(const TPoint2D& p, double aperture, double& distance) override {
        int code = GenericPick(p, aperture, distance);
        if (code != kPickInBBox) return code;
        double d = PointDistance2D(p, P);
        if (d > aperture) return code;
        distance = d;
        return kPickOnObject;
    }
    void Assign(const TGraphicObject& source) override {
        TObject2D::Assign(source);
        // P is copied only when the source is also a TTestDot; any other source copies just the
        // base attributes.
        if (auto* s = dynamic_cast<const TTestDot*>(&source)) P = s->P;
    }
};
VORNIK_DEFINE_GRAPHIC_CLASS(TTestDot)

template <typename F>
std::string ErrorOf(F&& f) {
    // Returns the message of an EKernixException thrown by f, or "no error" if f returns; any
    // other exception passes through to the test.
    try {
        f();
    } catch (const EKernixException& e) {
        return e.what();
    }
    return "no error";
}

// ---- class registry ----

struct RegistryCase {
    const char* name;
    std::function<void()> call;
    const char* message;
};

class RegistryErrors : public testing::TestWithParam<RegistryCase> {};

TEST_P(RegistryErrors, FailWithTheirMessages) {
    EXPECT_EQ(ErrorOf(GetParam().call), GetParam().message);
}

// Valid indices run from 0 to 511 and slot 10 is empty in the global registry; Register512 uses
// its own registry and RegisterTakenSlot fails, so neither case changes the global table.
INSTANTIATE_TEST_SUITE_P(
    Registry, RegistryErrors,
    testing::Values(RegistryCase{"FindByIndex512", [] { PZ_00FindClassByIndex(512); },
                                 "PZ_00FindClassByIndex: Out of bound registration index"},
                    RegistryCase{"FindByIndexEmpty10", [] { PZ_00FindClassByIndex(10); },
                                 "PZ_00FindClassByIndex: Index not registered"},
                    RegistryCase{"FindUnknownName", [] { PZ_00FindClassIndex("TNothing"); },
                                 "PZ_00FindClassIndex: TNothing graphic class not found"},
                    RegistryCase{"Register512",
                                 [] {
                                     TGraphicClassRegistry r;
                                     r.RegisterClass(512, TTestDot::StaticClass());
                                 },
                                 "PZ_00RegisterClass: Out of bound registration index"},
                    RegistryCase{"RegisterTakenSlot", [] { PZ_00RegisterClass(1, TTestDot::StaticClass()); },
                                 "PZ_00RegisterClass: Index 1 already allocated by TSourceBlock2D"}),
    [](const testing::TestParamInfo<RegistryCase>& p) { return std::string(p.param.name); });

TEST(Registry, FindsTheStoredIndices) {
    EXPECT_EQ(PZ_00FindClassIndex("TContainer2D"), 0);
    EXPECT_EQ(PZ_00FindClassIndex("TSourceBlock2D"), 1);
    EXPECT_EQ(PZ_00FindClassIndex("TBlock2D"), 2);
    EXPECT_EQ(PZ_00FindClassIndex("TInsert"), 22);
    EXPECT_EQ(PZ_00FindClassByIndex(22).Name, "TInsert");
    TGraphicClassRegistry fresh;
    // 511 is the highest index a registry accepts.
    fresh.RegisterClass(511, TTestDot::StaticClass());
    EXPECT_EQ(fresh.FindClassIndex("TTestDot"), 511);
}

// ---- transformations and box ----

TEST(Object2D, PendingTransformsAccumulateAndFoldIntoTheModel) {
    // An identity pending matrix leaves HasTransform false. TransformBy composes into the pending
    // matrix and moves the box at once: (1, 0) goes to (11, 0), then the 90-degree rotation takes
    // it to (0, 11), while the model stays null. ApplyTransform folds the pending matrix into the
    // model, WorldToObject maps (0, 11) back to x 1, and ClearTransform drops the transform and
    // puts the box back at (1, 0).
    TTestDot d(1, {1, 0});
    d.SetPendingTransform(TMatrix4());
    EXPECT_FALSE(d.HasTransform());
    d.TransformBy(TMatrix4().Translation(10, 0, 0));
    d.TransformBy(TMatrix4().RotationZ(90, true));  // applied after the translation
    EXPECT_EQ(d.ModelTransform(), nullptr);
    EXPECT_NEAR(d.Box.FirstEdge.X, 0, 1e-12);
    EXPECT_NEAR(d.Box.FirstEdge.Y, 11, 1e-12);
    d.ApplyTransform();
    EXPECT_NE(d.ModelTransform(), nullptr);
    EXPECT_EQ(d.PendingTransform(), nullptr);
    EXPECT_NEAR(d.WorldToObject(Point2D(0, 11)).X, 1, 1e-12);
    d.ClearTransform();
    EXPECT_FALSE(d.HasTransform());
    EXPECT_EQ(d.Box, (TRect2D{{1, 0}, {1, 0}}));
}

// A box that touches the edge at x 5 counts as visible, one 0.001 short of it does not, and a
// hidden object is never visible.
TEST(Object2D, VisibleInCountsTouchingBorders) {
    TTestDot d(1, {5, 5});
    EXPECT_TRUE(d.IsVisibleIn(Rect2D(5, 0, 10, 5)));
    EXPECT_FALSE(d.IsVisibleIn(Rect2D(5.001, 0, 10, 5)));
    d.Visible = false;
    EXPECT_FALSE(d.IsVisibleIn(Rect2D(0, 0, 10, 10)));
}

// Assign copies Enabled and ToBeSaved but keeps the target's ID and also its layer, which stays 0;
// assigning an object to itself keeps its ID.
TEST(Object2D, AssignCopiesFlagsButNotIdentity) {
    TTestDot a(1, {1, 1}), b(2);
    a.Layer = 7;
    a.Enabled = false;
    a.ToBeSaved = false;
    b.Assign(a);
    EXPECT_EQ(b.ID, 2);
    EXPECT_EQ(b.Layer, 0);
    EXPECT_FALSE(b.Enabled);
    EXPECT_FALSE(b.ToBeSaved);
    b.Assign(b);
    EXPECT_EQ(b.ID, 2);
}

// ---- generic pick ----

struct PickCase {
    const char* name;
    TPoint2D p;
    bool enabled;
    int code;
    double distance;
};

class GenericPick : public testing::TestWithParam<PickCase> {};

// The box (0, 0)-(10, 5) is enlarged by the aperture 0.5, so (10.5, 5.5) is still inside. An
// in-box hit reports the aperture as its distance, while a miss or a disabled object reports
// kPickNoObject and kPickFarAway.
TEST_P(GenericPick, FollowsTheBoxRules) {
    TContainer2D c(1);
    c.Box = Rect2D(0, 0, 10, 5);
    c.Enabled = GetParam().enabled;
    double d = 0;
    EXPECT_EQ(c.GenericPick(GetParam().p, 0.5, d), GetParam().code);
    EXPECT_EQ(d, GetParam().distance);
}

INSTANTIATE_TEST_SUITE_P(
    Pick, GenericPick,
    testing::Values(PickCase{"Inside", {5, 2}, true, kPickInBBox, 0.5},
                    PickCase{"OnEnlargedBorder", {10.5, 5.5}, true, kPickInBBox, 0.5},
                    PickCase{"JustOutside", {10.5001, 2}, true, kPickNoObject, kPickFarAway},
                    PickCase{"DisabledEvenInside", {5, 2}, false, kPickNoObject, kPickFarAway}),
    [](const testing::TestParamInfo<PickCase>& p) { return std::string(p.param.name); });

// At x 4.08, child 11 is 0.08 away and child 12 only 0.02 away, so the nearest one, 12, is
// returned with its distance.
TEST(ContainerPick, ReturnsTheNearestChildsId) {
    TContainer2D c(1, {new TTestDot(10, {0, 0}), new TTestDot(11, {4, 0}), new TTestDot(12, {4.1, 0})});
    double d = 0;
    EXPECT_EQ(c.OnMe(Point2D(4.08, 0), 0.5, d), 12);
    EXPECT_NEAR(d, 0.02, 1e-12);
    EXPECT_EQ(c.OnMe(Point2D(2, 0), 0.5, d), kPickInBBox);
    EXPECT_EQ(d, 1.0);  // twice the aperture when no child was hit
    c.TransformBy(TMatrix4().Translation(0, 100, 0));
    // After the container is moved up by 100, the point (0.1, 100) finds child 10 at its moved
    // place.
    EXPECT_EQ(c.OnMe(Point2D(0.1, 100), 0.5, d), 10);
}

// ---- TGraphicObjList ----

TEST(ObjList, RefusesChangesWhileIteratorsAreOpen) {
    TGraphicObjList list;
    list.Add(std::make_unique<TTestDot>(1));
    {
        auto it = list.GetIterator();
        auto extra = std::make_unique<TTestDot>(2);
        // Add is given a raw pointer here; because the call fails, extra still owns the object and
        // frees it.
        EXPECT_EQ(ErrorOf([&] { list.Add(extra.get()); }),
                  "TGraphicObjList.Add: The list has active iterators.");
        EXPECT_EQ(ErrorOf([&] { list.Delete(1); }), "TGraphicObjList.Delete: The list has active iterators.");
        EXPECT_EQ(ErrorOf([&] { list.Clear(); }), "TGraphicObjList.Clear: The list has active iterators.");
        EXPECT_EQ(ErrorOf([&] { list.GetExclusiveIterator(); }),
                  "TGraphicObjList.GetExclusiveIterator: The list has active iterators.");
        EXPECT_EQ(list.Count(), 1);
        EXPECT_EQ(list.IteratorsCount(), 1);
    }
    {
        // The shared iterator stopped counting when its scope ended, so an exclusive one can be
        // taken, and that one in turn blocks GetIterator.
        auto ex = list.GetExclusiveIterator();
        EXPECT_EQ(ErrorOf([&] { list.GetIterator(); }),
                  "TGraphicObjList.GetIterator: The list has exclusive iterator.");
    }
    EXPECT_FALSE(list.HasIterators());
    EXPECT_FALSE(list.HasExclusiveIterator());
    EXPECT_EQ(ErrorOf([&] { list.Delete(99); }), "TGraphicObjList.Delete: Object not found");
    list.Delete(1);
    EXPECT_EQ(list.Count(), 0);
}

TEST(ObjList, IteratorsWalkSearchAndRemove) {
    TGraphicObjList list;
    for (int id = 1; id <= 3; ++id) list.Add(std::make_unique<TTestDot>(id));
    auto it = list.GetExclusiveIteratorUnchecked();
    EXPECT_EQ(it->First()->ID, 1);
    EXPECT_EQ(it->Next()->ID, 2);
    EXPECT_EQ(it->Next()->ID, 3);
    // Walking past the tail returns null and leaves no current object until Search sets one.
    EXPECT_EQ(it->Next(), nullptr);
    EXPECT_EQ(it->Current(), nullptr);
    EXPECT_EQ(it->Search(2)->ID, 2);
    it->DeleteCurrent();  // current becomes the successor
    EXPECT_EQ(it->Current()->ID, 3);
    // RemoveCurrent hands the object back to the caller, who wraps it in a unique_ptr to free it.
    std::unique_ptr<TGraphicObject> removed(it->RemoveCurrent());  // at the tail: the predecessor
    EXPECT_EQ(removed->ID, 3);
    EXPECT_EQ(it->Current()->ID, 1);
    EXPECT_EQ(it->Count(), 1);
    EXPECT_EQ(it->Search(7), nullptr);
}

TEST(IndexedObjectList, ChecksIndicesAndFreesWhenShrinking) {
    TIndexedObjectList l;
    // SetCount(2) creates two empty slots, and an index of Count or more throws for both GetObject
    // and SetObject.
    l.SetCount(2);
    EXPECT_EQ(l.GetObject(1), nullptr);
    l.SetObject(1, new TTestDot(5));
    EXPECT_EQ(ErrorOf([&] { l.GetObject(2); }), "TIndexedObjectList.GetObject: Index out of bounds.");
    EXPECT_EQ(ErrorOf([&] { l.SetObject(2, nullptr); }),
              "TIndexedObjectList.SetObject: Index out of bounds.");
    l.SetCount(1);  // frees the object in slot 1 (the sanitizer would report a leak)
    EXPECT_EQ(l.Count(), 1);
}

// ---- source blocks and references ----

TEST(SourceBlock, CannotBeFreedWhileReferenced) {
    TGraphicObjList blocks;
    // Source block names are cut to 13 characters. Each TBlock2D built on a source raises its
    // References. While the count is above zero, deleting the source from the list throws the
    // destructor's message and leaves it in place; destroying the block drops the count, and the
    // delete then succeeds.
    auto* source = blocks.Add(std::make_unique<TSourceBlock2D>(
        1, "LongerThanThirteen", std::vector<TGraphicObject*>{new TTestDot(3, {1, 2})}));
    EXPECT_EQ(source->NameText(), "LongerThanThi");
    auto ref = std::make_unique<TBlock2D>(2, source);
    EXPECT_EQ(source->References, 1);
    EXPECT_EQ(ref->Box, source->Box);
    EXPECT_EQ(ErrorOf([&] { blocks.Delete(1); }),
              "TSourceBlock2D.Destroy: This source block is referenced and cannot be deleted");
    EXPECT_EQ(blocks.Count(), 1);
    ref.reset();
    EXPECT_EQ(source->References, 0);
    blocks.Delete(1);
}

TEST(Block, ResolvesItsSourceByName) {
    TGraphicObjList blocks;
    auto* source = blocks.Add(
        std::make_unique<TSourceBlock2D>(1, "B", std::vector<TGraphicObject*>{new TTestDot(3, {1, 2})}));
    // A block built from a name has no source until UpdateReference finds it in the list. The
    // container passes UpdateReference on to its children, so the nested TInsert takes the
    // reference, and clearing the children releases it.
    TBlock2D missing(5, "C");
    EXPECT_EQ(ErrorOf([&] { missing.UpdateReference(blocks); }),
              "TBlock2D.UpdateReference: Source block not found");
    TContainer2D group(6, {new TInsert(7, "B")});
    group.UpdateReference(blocks);
    EXPECT_EQ(source->References, 1);
    EXPECT_EQ(ErrorOf([] { TBlock2D b(1, static_cast<TSourceBlock2D*>(nullptr)); }),
              "TBlock2D.Create: Invalid parameter");
    group.Objects.Clear();
    EXPECT_EQ(source->References, 0);
}

TEST(Block, PicksItsOriginThenTheSourceInBlockCoordinates) {
    TSourceBlock2D source(1, "B", {new TTestDot(3, {1, 0}), new TTestDot(4, {5, 5})});
    TBlock2D ref(2, &source);
    // Picks work in block coordinates. (101, 0) maps back to (1, 0) and hits child 3, whose ID is
    // returned. (100.1, 0) maps to (0.1, 0), which lies left of the source box (1, 0)-(5, 5) even
    // after the box is enlarged by 0.5.
    ref.TransformBy(TMatrix4().Translation(100, 0, 0));
    double d = 0;
    EXPECT_EQ(ref.OnMe(Point2D(101, 0), 0.5, d), 3);  // the child's ID through the source block's pick
    EXPECT_EQ(ref.OnMe(Point2D(100.1, 0), 0.5, d), kPickNoObject);  // origin (100, 0) is outside the box
    TSourceBlock2D around(5, "A", {new TTestDot(6, {-1, -1}), new TTestDot(7, {1, 1})});
    TBlock2D ref2(8, &around);
    // Here the origin lies inside the source box, and (0.1, 0) is 0.1 from it but more than 0.5
    // from both children, so the origin itself is hit.
    EXPECT_EQ(ref2.OnMe(Point2D(0.1, 0), 0.5, d), kPickOnObject);
    EXPECT_NEAR(d, 0.1, 1e-12);
    // A block whose name was never resolved picks nothing.
    TBlock2D unresolved(9, "A");
    EXPECT_EQ(unresolved.OnMe(Point2D(0, 0), 0.5, d), kPickNoObject);
}

// ---- streams ----

TEST(ContainerStream, CopiesAreDeepAndKeepChildIds) {
    TContainer2D c(1, {new TContainer2D(8), new TContainer2D(9)});
    TContainer2D copy(2);
    // Assign clones the children: the copy keeps the child IDs, with 8 at the head, but holds
    // distinct objects.
    copy.Assign(c);
    EXPECT_EQ(copy.Objects.Count(), 2);
    EXPECT_EQ(copy.Objects.Head()->Object->ID, 8);
    EXPECT_NE(copy.Objects.Head()->Object, c.Objects.Head()->Object);
}

TEST(ContainerStream, NestingDeeperThanTheLimitIsAnInvalidFile) {
    // A chain of containers, each holding the next, around one empty one.
    auto nested = [](int depth) {
        auto inner = std::make_unique<TContainer2D>(depth);
        for (int d = depth - 1; d >= 0; --d)
            inner = std::make_unique<TContainer2D>(d, std::vector<TGraphicObject*>{inner.release()});
        return inner;
    };
    // nested(n) wraps n containers around the innermost one, n + 1 in all, with the outermost
    // having ID 0. kMaxContainerDepth levels of wrapping still load, and one more throws
    // ECADFileNotValid.
    const auto fits = test::Save(*nested(kMaxContainerDepth));
    EXPECT_NO_THROW(test::Load(TContainer2D::StaticClass(), fits));
    const auto deep = test::Save(*nested(kMaxContainerDepth + 1));
    try {
        test::Load(TContainer2D::StaticClass(), deep);
        ADD_FAILURE() << "no error";
    } catch (const ECADFileNotValid& e) {
        EXPECT_STREQ(e.what(), "TContainer2D.LoadFromStream: containers nested more than 100 deep");
    }
}

// Each row pins one class's record byte for byte and reads it back.
struct StreamCase {
    const char* name;
    std::function<std::unique_ptr<TGraphicObject>()> make;
    std::vector<std::uint8_t> bytes;
};

class ObjectRecords : public testing::TestWithParam<StreamCase> {};

TEST_P(ObjectRecords, WriteTheFixtureAndReadItBack) {
    auto o = GetParam().make();
    // Saving must match the fixture exactly, and saving again what was read back must reproduce
    // the same bytes.
    ASSERT_EQ(test::Save(*o), GetParam().bytes);
    auto back = test::Load(o->Class(), GetParam().bytes);
    EXPECT_EQ(test::Save(*back), GetParam().bytes);
}

// Names are stored in a fixed 13-byte field padded with zeros; a 13-character name fills the field
// with no terminator.
std::vector<std::uint8_t> NameBytes(const std::string& s) {
    std::vector<std::uint8_t> v(s.begin(), s.end());
    v.resize(13, 0);
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Objects, ObjectRecords,
    testing::Values(
        StreamCase{"EmptyContainerFlags",
                   [] {
                       // Each record is the header (ID, layer, flags), the 128-byte matrix, and
                       // then the child count. Here the flags byte is 2 | 4 instead of the default
                       // 3.
                       auto c = std::make_unique<TContainer2D>(-5);
                       c->Layer = 9;
                       c->Visible = false;
                       c->ToBeSaved = false;
                       return c;
                   },
                   Bytes().Header(-5, 9, 2 | 4).Identity().I32(0).Get()},
        StreamCase{"ContainerWithChild",
                   [] {
                       auto c = std::make_unique<TContainer2D>(
                           1, std::vector<TGraphicObject*>{new TContainer2D(2)});
                       c->SetModelTransform(TMatrix4().Translation(3, 4, 0));
                       return c;
                   },
                   [] {
                       Bytes b;
                       b.Header(1, 0);
                       // The translation (3, 4) sits in row 3, columns 0 and 1, of the 16 doubles.
                       for (int r = 0; r < 4; ++r)
                           for (int c = 0; c < 4; ++c)
                               b.F64(r == c ? 1 : (r == 3 && c == 0) ? 3 : (r == 3 && c == 1) ? 4 : 0);
                       // A child follows the count as a 16-bit class index, 0 for TContainer2D,
                       // and then its own full record.
                       return b.I32(1).I16(0).Header(2, 0).Identity().I32(0).Get();
                   }()},
        StreamCase{"SourceBlock",
                   [] {
                       // A source block's record is the container part, then two single bytes,
                       // then its 13-byte name.
                       auto s = std::make_unique<TSourceBlock2D>(3, "Bolt", std::vector<TGraphicObject*>{});
                       s->IsLibraryBlock = true;
                       return s;
                   },
                   Bytes().Header(3, 0).Identity().I32(0).U8(1).U8(1).Append(NameBytes("Bolt")).Get()},
        StreamCase{"BlockByName",
                   [] {
                       // A block by name, and also an insert, stores the matrix, then the name
                       // field, then its origin as X, Y, W, with no child list.
                       auto b = std::make_unique<TBlock2D>(4, "Bolt");
                       b->OriginPoint = Point2D(1, 2);
                       return b;
                   },
                   Bytes().Header(4, 0).Identity().Append(NameBytes("Bolt")).Pt(1, 2).Get()},
        StreamCase{"Insert", [] { return std::make_unique<TInsert>(6, "ThirteenChars"); },
                   Bytes().Header(6, 0).Identity().Append(NameBytes("ThirteenChars")).Pt(0, 0).Get()}),
    [](const testing::TestParamInfo<StreamCase>& p) { return std::string(p.param.name); });

TEST(ObjectStream, LegacyFilesStoreA3x3Matrix) {
    // Up to "PZ-002" the transformation is 9 doubles; a translation by (5, 6).
    Bytes b;
    // The nine legacy doubles put the translation, 5 then 6, in their last row, and the child
    // count 0 follows them.
    b.Header(1, 0).F64(1).F64(0).F64(0).F64(0).F64(1).F64(0).F64(5).F64(6).F64(1).I32(0);
    // The context carries the file's version string, and an object loaded this way has
    // UseLayerAttributes on.
    auto o = test::Load(TContainer2D::StaticClass(), b.Get(), TStreamContext{"PZ-002", nullptr});
    auto* c = dynamic_cast<TContainer2D*>(o.get());
    ASSERT_NE(c->ModelTransform(), nullptr);
    EXPECT_EQ(c->ModelTransform()->TransformPoint2D(Point2D(0, 0)), Point2D(5, 6));
    EXPECT_TRUE(c->UseLayerAttributes);
}

struct BrokenCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

class BrokenRecords : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenRecords, AreInvalidStreams) {
    TStreamReader r(GetParam().bytes);
    EXPECT_THROW(ReadGraphicObject(TContainer2D::StaticClass(), r, {}), ECADFileNotValid);
}

// Each record is cut short, claims a child count it cannot hold, or names the unregistered class
// index 10, and every one of them must throw ECADFileNotValid.
INSTANTIATE_TEST_SUITE_P(
    Objects, BrokenRecords,
    testing::Values(BrokenCase{"TruncatedMatrix", Bytes().Header(1, 0).F64(1).Get()},
                    BrokenCase{"LyingChildCount", Bytes().Header(1, 0).Identity().I32(1000000).Get()},
                    BrokenCase{"NegativeChildCount", Bytes().Header(1, 0).Identity().I32(-1).Get()},
                    BrokenCase{"UnknownChildClass",
                               Bytes().Header(1, 0).Identity().I32(1).I16(10).Header(2, 0).Identity().Get()},
                    BrokenCase{"TruncatedChild",
                               Bytes().Header(1, 0).Identity().I32(1).I16(0).Header(2, 0).Get()}),
    [](const testing::TestParamInfo<BrokenCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace vornik
