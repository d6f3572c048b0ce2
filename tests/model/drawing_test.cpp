// The drawing component: IDs, adding and deleting, extents, transforms,
// source blocks, layers and Layers.ini.
#include <gtest/gtest.h>

#include "config/app_config.h"
#include "config/ini_file.h"
#include "drawing_support.h"
#include "geometry/exceptions.h"
#include "model/bitmap_object.h"
#include "model/label.h"
#include "model/primitives.h"
#include "model/splines.h"
#include "model/stl_surface.h"
#include "model/vector_text.h"
#include "test_support.h"

namespace vornik {
namespace {

// The line is created with ID 0; AddObject replaces it with the ID it is given or with one taken
// from the counter.
std::unique_ptr<TLine2D> Line(double x1, double y1, double x2, double y2) {
    return std::make_unique<TLine2D>(0, Point2D(x1, y1), Point2D(x2, y2));
}

// Trace of NextObjectID: -1 takes 0 and leaves 1; the explicit 10 is kept and raises the counter
// to 11; -1 then takes 11 and leaves 12; the explicit 3 is below the counter, so the counter stays
// 12. DeleteAllObjects resets it to 0.
TEST(DrawingIds, NegativeIdTakesTheCounterAndExplicitIdsRaiseIt) {
    TPZ_01Cmp2D d;
    EXPECT_EQ(d.AddObject(-1, Line(0, 0, 1, 1))->ID, 0);
    EXPECT_EQ(d.AddObject(10, Line(0, 0, 1, 1))->ID, 10);
    EXPECT_EQ(d.AddObject(-1, Line(0, 0, 1, 1))->ID, 11);
    EXPECT_EQ(d.AddObject(3, Line(0, 0, 1, 1))->ID, 3);
    EXPECT_EQ(d.NextObjectID, 12);
    d.DeleteAllObjects();
    EXPECT_EQ(d.NextObjectID, 0);
    EXPECT_EQ(d.ObjectsCount(), 0);
}

// AddObject puts an object on CurrentLayer, and AddObjectOnLayer puts it on the given layer
// without changing CurrentLayer. Both set Owner and fire OnAddObject. Each non-container object
// gets a tree node tagged with its layer, and DeleteObject removes that node.
TEST(DrawingObjects, AddSetsOwnerLayerTreeAndEvent) {
    TPZ_01Cmp2D d;
    test::RecordingTree tree;
    d.TreeGeo = &tree;
    int events = 0;
    d.OnAddObject = [&](TPZ_01Cmp2D&, TGraphicObject&) { ++events; };
    d.CurrentLayer = 4;
    TGraphicObject* a = d.AddObject(-1, Line(0, 0, 1, 1));
    TGraphicObject* b = d.AddObjectOnLayer(-1, 7, Line(0, 0, 2, 2));
    d.AddObject(-1, std::make_unique<TContainer2D>(0));  // containers get no node
    EXPECT_EQ(a->Owner, &d);
    EXPECT_EQ(a->Layer, 4);
    EXPECT_EQ(b->Layer, 7);
    EXPECT_EQ(d.CurrentLayer, 4);
    EXPECT_EQ(events, 3);
    // Three adds fired three events, but the container made no node, so only the lines on layers 4
    // and 7 are in the tree.
    ASSERT_EQ(tree.nodes.size(), 2u);
    EXPECT_EQ(tree.layerNodes, (std::vector<int>{4, 7}));
    d.DeleteObject(a->ID);
    EXPECT_EQ(tree.nodes.size(), 1u);
    // a took ID 0 and b took ID 1 from the counter; only a was deleted.
    EXPECT_EQ(d.GetObject(0), nullptr);
    EXPECT_NE(d.GetObject2D(1), nullptr);
    try {
        d.DeleteObject(99);
        FAIL();
    } catch (const ECADListObjNotFound& e) {
        EXPECT_STREQ(e.what(), "TCADCmp.DeleteObject: No object found");
    }
}

// AddWorkContainer sets ToBeSaved and UseLayerAttributes to false and adds no tree node.
TEST(DrawingObjects, WorkContainerIsNotSavedAndUsesItsOwnAttributes) {
    TPZ_01Cmp2D d;
    test::RecordingTree tree;
    d.TreeGeo = &tree;
    TContainer2D* c = d.AddWorkContainer(std::make_unique<TContainer2D>(0));
    EXPECT_FALSE(c->ToBeSaved);
    EXPECT_FALSE(c->UseLayerAttributes);
    EXPECT_TRUE(tree.nodes.empty());
}

TEST(DrawingObjects, AddingWhileAnIteratorIsOpenFails) {
    TPZ_01Cmp2D d;
    d.AddObject(-1, Line(0, 0, 1, 1));
    // The iterator stays open to the end of the test, so both AddObject and DeleteObject throw
    // ECADListBlocked.
    auto it = d.Objects.GetIterator();
    EXPECT_TRUE(d.HasIterators());
    EXPECT_THROW(d.AddObject(-1, Line(0, 0, 1, 1)), ECADListBlocked);
    EXPECT_THROW(d.DeleteObject(0), ECADListBlocked);
}

// With no objects, GetExtension leaves the box untouched, so the caller's value comes back
// unchanged.
TEST(DrawingExtents, EmptyDrawingLeavesTheBoxAlone) {
    TPZ_01Cmp2D d;
    TRect2D box = Rect2D(1, 2, 3, 4);
    d.GetExtension(box);
    EXPECT_EQ(box, Rect2D(1, 2, 3, 4));
}

// Only the first line counts: layer 2 is hidden and the third object is hidden itself, so the
// union is (0, 0)-(10, 5) even though the others reach further.
TEST(DrawingExtents, UnionOfVisibleObjectsOnVisibleLayers) {
    TPZ_01Cmp2D d;
    d.AddObject(-1, Line(0, 0, 10, 5));
    d.AddObjectOnLayer(-1, 2, Line(-50, -50, 100, 100));
    TGraphicObject* hidden = d.AddObject(-1, Line(-7, 0, 0, 0));
    hidden->Visible = false;
    d.Layers[2].Visible = false;
    TRect2D box;
    d.GetExtension(box);
    EXPECT_EQ(box, Rect2D(0, 0, 10, 5));
}

// Unlike an empty drawing, a drawing whose objects are all hidden yields a box with first corner
// +kExtentsFar and second corner -kExtentsFar.
TEST(DrawingExtents, AllHiddenGivesTheInvertedBox) {
    TPZ_01Cmp2D d;
    d.AddObject(-1, Line(0, 0, 10, 5))->Visible = false;
    TRect2D box;
    d.GetExtension(box);
    EXPECT_EQ(box, Rect2D(kExtentsFar, kExtentsFar, -kExtentsFar, -kExtentsFar));
}

// ID 77 matches no object and is skipped. The matrix goes straight into the model transform,
// leaving no pending one. A list holding only -1 means every object, so b moves a second time,
// from x 5 to x 10.
TEST(DrawingTransform, ListedIdsOrEverything) {
    TPZ_01Cmp2D d;
    auto* a = static_cast<TObject2D*>(d.AddObject(-1, Line(0, 0, 1, 0)));
    auto* b = static_cast<TObject2D*>(d.AddObject(-1, Line(0, 0, 1, 0)));
    TMatrix4 m = TMatrix4().Translation(5, 0, 0);
    std::vector<std::int32_t> ids{b->ID, 77};
    d.TransformObjects(ids, m);
    EXPECT_FALSE(a->HasTransform());
    ASSERT_NE(b->ModelTransform(), nullptr);
    EXPECT_EQ(b->PendingTransform(), nullptr);
    EXPECT_EQ(b->Box, Rect2D(5, 0, 6, 0));
    std::vector<std::int32_t> all{-1};
    d.TransformObjects(all, m);
    EXPECT_EQ(a->Box, Rect2D(5, 0, 6, 0));
    EXPECT_EQ(b->Box, Rect2D(10, 0, 11, 0));
}

// The line is released from its unique_ptr because the block constructor takes a vector of raw
// pointers.
std::unique_ptr<TSourceBlock2D> Block(std::string_view name) {
    return std::make_unique<TSourceBlock2D>(0, name,
                                            std::vector<TGraphicObject*>{Line(0, 0, 1, 1).release()});
}

// Source blocks take IDs from their own counter, so A gets 0 and B gets 1. DeleteSourceBlock
// refuses while a TBlock2D still refers to the source and succeeds once that reference is deleted.
TEST(DrawingBlocks, FindDeleteAndReferences) {
    TPZ_01Cmp2D d;
    TSourceBlock2D* a = d.AddSourceBlock(-1, Block("A"));
    d.AddSourceBlock(-1, Block("B"));
    EXPECT_EQ(d.FindSourceBlock("B")->ID, 1);
    EXPECT_EQ(d.GetSourceBlock(0), a);
    try {
        d.FindSourceBlock("C");
        FAIL();
    } catch (const ECADListObjNotFound& e) {
        EXPECT_STREQ(e.what(), "TPZ_01Cmp2D.FindSourceBlock: Source block C not found");
    }
    TGraphicObject* ref = d.AddObject(-1, std::make_unique<TBlock2D>(0, a));
    try {
        d.DeleteSourceBlock("A");
        FAIL();
    } catch (const EKernixException& e) {
        EXPECT_STREQ(e.what(), "TPZ_01Cmp2D.DeleteSourceBlock: Remove the references before the source");
    }
    d.DeleteObject(ref->ID);
    d.DeleteSourceBlock("A");
    EXPECT_EQ(d.SourceBlocks.Count(), 1);
}

// DeleteSavedSourceBlocks removes only SAVED, the one block that is neither a library block nor
// marked not to be saved; DeleteLibrarySourceBlocks then removes LIB. Neither resets NextBlockID,
// which stays at 3.
TEST(DrawingBlocks, SavedAndLibraryBlocksAreDeletedApart) {
    TPZ_01Cmp2D d;
    d.AddSourceBlock(-1, Block("SAVED"));
    d.AddSourceBlock(-1, Block("LIB"))->IsLibraryBlock = true;
    d.AddSourceBlock(-1, Block("WORK"))->ToBeSaved = false;
    d.DeleteSavedSourceBlocks();
    EXPECT_EQ(d.SourceBlocks.Count(), 2);
    d.DeleteLibrarySourceBlocks();
    EXPECT_EQ(d.SourceBlocks.Count(), 1);
    EXPECT_EQ(d.FindSourceBlock("WORK")->NameText(), "WORK");
    EXPECT_EQ(d.NextBlockID, 3);
}

// Each source holds a TBlock2D that refers to the other, so neither reference count can reach zero
// and FreeSourceBlocks throws.
TEST(DrawingBlocks, CircularReferencesCannotBeFreed) {
    TPZ_01Cmp2D d;
    TSourceBlock2D* a = d.AddSourceBlock(-1, Block("A"));
    TSourceBlock2D* b = d.AddSourceBlock(-1, Block("B"));
    a->Objects.Add(std::make_unique<TBlock2D>(0, b));
    b->Objects.Add(std::make_unique<TBlock2D>(0, a));
    try {
        d.FreeSourceBlocks();
        FAIL();
    } catch (const ECADSourceBlockIsReferenced& e) {
        EXPECT_NE(std::string(e.what()).find("circular reference"), std::string::npos);
    }
    // The destructor breaks the circle (checked by the leak sanitizer).
}

// One row per graphic class: the expected tree text key, image index and name suffix.
struct TreeCase {
    const char* name;
    std::function<std::unique_ptr<TGraphicObject>()> make;
    const char* key;  // nullptr: no node
    int image;
    const char* suffix;
};

class GeoTreeItems : public testing::TestWithParam<TreeCase> {};

TEST_P(GeoTreeItems, TextKeyAndImageByClass) {
    auto o = GetParam().make();
    // GeoTreeItemFor returns an empty optional for classes that get no tree node.
    auto item = GeoTreeItemFor(*o);
    if (!GetParam().key) {
        EXPECT_FALSE(item.has_value());
        return;
    }
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->TextKey, GetParam().key);
    EXPECT_EQ(item->Image, GetParam().image);
    EXPECT_EQ(item->Suffix, GetParam().suffix);
}

// Factory for the classes that can be built from an ID alone.
template <typename T>
std::function<std::unique_ptr<TGraphicObject>()> Make() {
    return [] { return std::make_unique<T>(0); };
}

// Only TInsert and TPZ_STLSurf carry a suffix: a space followed by the insert's block name, or a
// lone space for the surface. Containers and labels get no item.
INSTANTIATE_TEST_SUITE_P(Classes, GeoTreeItems,
                         testing::Values(TreeCase{"Point", Make<TPunto2D>(), "twGeo20", 2, ""},
                                         TreeCase{"Line", Make<TLine2D>(), "twGeo30", 3, ""},
                                         TreeCase{"Rectangle", Make<TRectangle2D>(), "twGeo40", 4, ""},
                                         TreeCase{"Arc", Make<TArco2D>(), "twGeo50", 5, ""},
                                         TreeCase{"FilledCircle", Make<TFilledCerchio2D>(), "twGeo60", 6, ""},
                                         TreeCase{"Polygon", Make<TPolygon2D>(), "twGeo80", 8, ""},
                                         TreeCase{"NurbsSpline", Make<TPZBSpline2D>(), "twGeo90", 9, ""},
                                         TreeCase{"EllipticalArc", Make<TEllipseOpen2D>(), "twGeo70", 7, ""},
                                         TreeCase{"Text", Make<TJustifiedVectText2D>(), "twGeoC0", 13, ""},
                                         TreeCase{"Bitmap", Make<TBitmap2D>(), "twGeoA0", 10, ""},
                                         TreeCase{"Insert",
                                                  [] { return std::make_unique<TInsert>(0, "WHEEL"); },
                                                  "twGeoB0", 12, " WHEEL"},
                                         TreeCase{"Surface", Make<TPZ_STLSurf>(), "twGeoD0", 14, " "},
                                         TreeCase{"Container", Make<TContainer2D>(), nullptr, 0, ""},
                                         TreeCase{"Label", Make<TEtichetta>(), nullptr, 0, ""}),
                         [](const testing::TestParamInfo<TreeCase>& p) { return std::string(p.param.name); });

// Layers are indexed 0 to 255 and start out named Layer_N, with the default pen and a white brush.
// SetName keeps at most 31 characters and sets Modified only when the name changes, so setting the
// default name again leaves Modified false.
TEST(Layers, NewLayersAndNames) {
    TPZ_20Layers layers;
    EXPECT_EQ(layers[0].Name(), "Layer_0");
    EXPECT_EQ(layers[255].Name(), "Layer_255");
    EXPECT_EQ(layers[3].Pen(), TLayerPen{});
    EXPECT_EQ(layers[3].Brush().Color, kLayerWhite);
    EXPECT_FALSE(layers[3].Modified);
    EXPECT_THROW(layers[256], ECADOutOfBound);
    layers[3].SetName("Layer_3");
    EXPECT_FALSE(layers[3].Modified);
    layers[3].SetName("A name that is much longer than thirty-one characters");
    EXPECT_EQ(layers[3].Name(), "A name that is much longer than");
    EXPECT_TRUE(layers[3].Modified);
}

// With no Layers.ini, every layer takes kDefaultLayersColor. SetDefaultLayersColor then repaints
// only layers that are not Modified, without marking them, so layer 5, modified through its pen
// width, keeps the old colour.
TEST(Layers, DefaultColorRecoloursOnlyUnchangedLayers) {
    test::TempDir dir;
    TPZ_01Cmp2D d;
    d.LoadLayerSettings(dir / "Layers.ini");
    EXPECT_EQ(d.DefaultLayersColor(), kDefaultLayersColor);
    d.Layers[5].SetPenWidth(3);
    d.SetDefaultLayersColor(0xFF);
    EXPECT_EQ(d.Layers[0].Pen().Color, 0xFFu);
    EXPECT_EQ(d.Layers[255].Pen().Color, 0xFFu);
    EXPECT_FALSE(d.Layers[255].Modified);
    EXPECT_EQ(d.Layers[5].Pen().Color, kDefaultLayersColor);
}

// SaveLayerSettings writes only Modified layers, so each of the three sections holds key 3 alone.
// Loading with default colour 123 restores layer 3 from the file as unmodified and gives unlisted
// layers the default name, colour 123 and pen width 1.
TEST(Layers, SettingsFileHoldsOnlyChangedLayers) {
    test::TempDir dir;
    TPZ_01Cmp2D d;
    d.LoadLayerSettings(dir / "Layers.ini");
    d.Layers[3].SetPenColor(255);
    d.Layers[3].SetName("Cut");
    d.SaveLayerSettings(dir / "Layers.ini");
    IniFile ini = *IniFile::Load(dir / "Layers.ini");
    for (const char* section : {"LayersCol", "LayersPen", "LayersName"})
        EXPECT_EQ(ini.Keys(section), std::vector<std::string>{"3"}) << section;
    TPZ_01Cmp2D e;
    e.LoadLayerSettings(dir / "Layers.ini", 123);
    EXPECT_EQ(e.Layers[3].Name(), "Cut");
    EXPECT_EQ(e.Layers[3].Pen().Color, 255u);
    EXPECT_FALSE(e.Layers[3].Modified);
    EXPECT_EQ(e.Layers[4].Name(), "Layer_4");
    EXPECT_EQ(e.Layers[4].Pen().Color, 123u);
    EXPECT_EQ(e.Layers[4].Pen().Width, 1);
}

TEST(Layers, SettingsOfAConfigurationComeFromItsDataFolder) {
    test::TempDir dir;
    // No Layers.ini: every layer takes the configuration's DefLayers colour.
    TAppConfig config(dir.path());
    config.DefLayers = 0x123456;
    TPZ_01Cmp2D d;
    // The configuration overload reads Layers.ini from the configuration's folder and uses
    // DefLayers as the default colour.
    d.LoadLayerSettings(config);
    EXPECT_EQ(d.Layers[0].Pen().Color, 0x123456u);
    EXPECT_EQ(d.Layers[255].Pen().Color, 0x123456u);
    EXPECT_EQ(d.Layers[7].Name(), "Layer_7");
    // Its Layers.ini names and colours the layers it lists.
    d.Layers[2].SetPenColor(255);
    d.Layers[2].SetName("Cut");
    // LayerSettingsFile gives the path of Layers.ini in the folder, which is the file the
    // configuration overload reads back below.
    d.SaveLayerSettings(LayerSettingsFile(dir.path()));
    EXPECT_TRUE(std::filesystem::exists(dir / "Layers.ini"));
    TPZ_01Cmp2D e;
    e.LoadLayerSettings(config);
    EXPECT_EQ(e.Layers[2].Name(), "Cut");
    EXPECT_EQ(e.Layers[2].Pen().Color, 255u);
    EXPECT_EQ(e.Layers[0].Pen().Color, 0x123456u);
    EXPECT_FALSE(e.Layers[2].Modified);
}

}  // namespace
}  // namespace vornik
