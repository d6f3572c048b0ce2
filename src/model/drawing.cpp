/*
 * The drawing component's implementation: it numbers objects and source blocks from two separate
 * counters and hooks each added object into the scene, the displays, the add callback and the
 * geometry tree. Objects and SourceBlocks are both owning lists, and both adders give the new item
 * CurrentLayer as its layer. Deleting an object also clears the Label pointer, or the label's
 * container, when either is that object. Source blocks are freed in repeated passes, since only
 * blocks whose References count is zero can go.
 */
#include "model/drawing.h"

#include <algorithm>

#include "config/app_config.h"
#include "config/reporting.h"
#include "geometry/exceptions.h"
#include "model/bitmap_object.h"
#include "model/label.h"
#include "model/primitives.h"
#include "model/splines.h"
#include "model/stl_surface.h"
#include "model/vector_text.h"

namespace vornik {

// ---- geometry tree items ----

namespace {
// True when the dynamic type of o is T or derives from T, which makes the order of the tests in
// GeoTreeItemFor matter.
template <typename T>
bool Is(const TGraphicObject& o) {
    return dynamic_cast<const T*>(&o) != nullptr;
}
}  // namespace

std::optional<TGeoTreeItem> GeoTreeItemFor(const TGraphicObject& o) {
    // The first matching row wins, so subclasses come with their bases.
    if (Is<TPunto2D>(o)) return TGeoTreeItem{"twGeo20", "", 2};
    if (Is<TLine2D>(o)) return TGeoTreeItem{"twGeo30", "", 3};
    if (Is<TFrame2D>(o)) return TGeoTreeItem{"twGeo40", "", 4};
    if (Is<TArco2D>(o)) return TGeoTreeItem{"twGeo50", "", 5};
    if (Is<TCerchio2D>(o)) return TGeoTreeItem{"twGeo60", "", 6};
    if (Is<TPolyline2D>(o)) return TGeoTreeItem{"twGeo80", "", 8};
    if (Is<TBSpline2D>(o) || Is<TPZBSpline2D>(o)) return TGeoTreeItem{"twGeo90", "", 9};
    if (Is<TCurve2D>(o)) return TGeoTreeItem{"twGeo70", "", 7};
    if (Is<TJustifiedVectText2D>(o)) return TGeoTreeItem{"twGeoC0", "", 13};
    if (Is<TBitmap2D>(o)) return TGeoTreeItem{"twGeoA0", "", 10};
    // Block references, including TInsert, which derives from TBlock2D, get a space and their
    // source name as the suffix; a source named DOOR gives " DOOR".
    if (const auto* block = dynamic_cast<const TBlock2D*>(&o)) {
        return TGeoTreeItem{"twGeoB0", " " + std::string(BlockNameText(block->SourceName)), 12};
    }
    if (Is<TPZ_STLSurf>(o)) return TGeoTreeItem{"twGeoD0", " ", 14};
    // No node: AddObject then skips NodeAdded, and MoveObjectToLayer informs the tree only when
    // the object already has a TreeNode.
    return std::nullopt;
}

// ---- component ----

TPZ_01Cmp2D::TPZ_01Cmp2D() : FileVersion(kCurrentFileVersion) {}

// Objects are cleared before the blocks because block references among them count against the
// source blocks' References, and FreeSourceBlocks frees only blocks whose count is zero.
TPZ_01Cmp2D::~TPZ_01Cmp2D() {
    TreeGeo = nullptr;
    Scene = nullptr;
    Objects.Clear();
    try {
        FreeSourceBlocks();
    } catch (const EKernixException&) {
        // Blocks that reference each other: empty them, which drops the
        // references among them, then every block can go.
        SourceBlocks.ForEach([](TGraphicObject& b) { static_cast<TContainer2D&>(b).Objects.Clear(); });
        // Once every block is empty, none is left referenced by another, so the whole list can be
        // cleared.
        SourceBlocks.Clear();
    }
}

// Without a message sink the text is dropped.
void TPZ_01Cmp2D::Report(std::string_view text) const {
    if (Messages) Messages->Message(MessageKind::Warning, "", std::string(text));
}

std::filesystem::path LayerSettingsFile(const std::filesystem::path& dataFolder) {
    return dataFolder / "Layers.ini";
}

// With a DataFolder of /data this reads /data/Layers.ini and uses the DefLayers colour for layers
// the file does not set.
void TPZ_01Cmp2D::LoadLayerSettings(const TAppConfig& config) {
    LoadLayerSettings(LayerSettingsFile(config.DataFolder), static_cast<std::uint32_t>(config.DefLayers));
}

void TPZ_01Cmp2D::SetDefaultLayersColor(std::uint32_t color) {
    for (int i = 0; i < kLayerCount; ++i) {
        TPZ_21Layer& layer = Layers[i];
        // Layers the user changed keep their colour; Modified is reset afterwards, so the layer
        // still counts as a default one on the next call.
        if (layer.Modified) continue;
        layer.SetPenColor(color);
        layer.Modified = false;
    }
}

// With NextObjectID = 5: id -1 takes 5 and the counter becomes 6; id 10 keeps 10 and the counter
// becomes 11; id 3 leaves the counter at 5. An explicit id is not checked against the IDs already
// in use.
TGraphicObject* TPZ_01Cmp2D::AddObject(std::int32_t id, std::unique_ptr<TGraphicObject> object) {
    if (id < 0)
        id = NextObjectID++;
    else
        NextObjectID = std::max(NextObjectID, id + 1);
    TGraphicObject* o = object.get();
    o->Owner = this;
    o->Layer = static_cast<std::uint8_t>(CurrentLayer);
    o->ID = id;
    o->UpdateExtension();
    Objects.Add(std::move(object));
    if (Scene) Scene->DrawObject(*o);
    if (DrawOnAdd) RepaintViewports();
    if (OnAddObject) OnAddObject(*this, *o);
    // Only objects that GeoTreeItemFor accepts get a node, placed under the node of their own
    // layer.
    if (TreeGeo && GeoTreeItemFor(*o)) TreeGeo->NodeAdded(*o, Layers[o->Layer]);
    return o;
}

TGraphicObject* TPZ_01Cmp2D::AddObjectOnLayer(std::int32_t id, std::uint8_t layer,
                                              std::unique_ptr<TGraphicObject> object) {
    // The layer is restored on both the normal and the throwing path, so a failed add never leaves
    // the caller's CurrentLayer changed.
    std::uint16_t saved = CurrentLayer;
    CurrentLayer = layer;
    try {
        TGraphicObject* o = AddObject(id, std::move(object));
        CurrentLayer = saved;
        return o;
    } catch (...) {
        CurrentLayer = saved;
        throw;
    }
}

// Unlike AddObject, this uses the object counter without an explicit ID and keeps the layer the
// container already has; it neither draws the container, nor fires OnAddObject, nor adds a tree
// node.
TContainer2D* TPZ_01Cmp2D::AddWorkContainer(std::unique_ptr<TContainer2D> container) {
    TContainer2D* c = container.get();
    c->ToBeSaved = false;
    c->UseLayerAttributes = false;
    c->ID = NextObjectID++;
    c->Owner = this;
    c->UpdateExtension();
    Objects.Add(std::move(container));
    return c;
}

// Linear search; returns the first object with that ID, or nullptr.
TGraphicObject* TPZ_01Cmp2D::GetObject(std::int32_t id) const {
    for (const TGraphicObjList::Node* n = Objects.Head(); n; n = n->Next)
        if (n->Object->ID == id) return n->Object;
    return nullptr;
}

TObject2D* TPZ_01Cmp2D::GetObject2D(std::int32_t id) const {
    // Also nullptr when the object exists but is not a TObject2D.
    return dynamic_cast<TObject2D*>(GetObject(id));
}

void TPZ_01Cmp2D::ForgetLabel(const TGraphicObject& object) {
    if (Label == &object) Label = nullptr;
    // The label's container may be deleted on its own: the next apply then
    // adds a new one instead of removing a freed one.
    if (Label && Label->Container == &object) Label->Container = nullptr;
}

// Both checks run before the tree and the label are touched, so a refused delete changes nothing.
void TPZ_01Cmp2D::DeleteObject(std::int32_t id) {
    TGraphicObject* o = GetObject(id);
    if (!o) throw ECADListObjNotFound("TCADCmp.DeleteObject: No object found");
    if (Objects.HasIterators())
        throw ECADListBlocked("TGraphicObjList.Delete: The list has active iterators.");
    // Also for an object without a node yet: the tree may hold it for later.
    if (TreeGeo) TreeGeo->NodeRemoved(*o);
    ForgetLabel(*o);
    Objects.Delete(id);
}

void TPZ_01Cmp2D::DeleteAllObjects() {
    try {
        if (TreeGeo) {
            TreeGeo->BeginUpdate();
            Objects.ForEach([&](TGraphicObject& o) { TreeGeo->NodeRemoved(o); });
            TreeGeo->EndUpdate();
        }
        Objects.Clear();
    } catch (const EKernixException&) {
        // An open iterator keeps the list; the caller's iteration goes on.
    }
    if (Label && !GetObject(Label->ID)) Label = nullptr;
    NextObjectID = 0;
}

// The old layer is read before it is overwritten, so the tree can move the node away from it.
void TPZ_01Cmp2D::MoveObjectToLayer(TGraphicObject& object, std::uint8_t layer) {
    std::uint8_t from = object.Layer;
    object.Layer = layer;
    // An object without a node (a layer the tree has not listed yet) may
    // still need one under its new layer.
    if (TreeGeo && (object.TreeNode || GeoTreeItemFor(object)))
        TreeGeo->NodeMoved(object, Layers[from], Layers[layer]);
}

void TPZ_01Cmp2D::TransformObjects(std::span<const std::int32_t> ids, const TMatrix4& m) {
    // Objects that are not 2D are skipped; ApplyTransform runs right after TransformBy.
    auto transform = [&m](TGraphicObject& o) {
        auto* o2 = dynamic_cast<TObject2D*>(&o);
        if (!o2) return;
        o2->TransformBy(m);
        o2->ApplyTransform();
    };
    // A leading negative ID means every object, so {-1} transforms the whole drawing and the other
    // entries are ignored.
    if (ids.empty() || ids.front() < 0) {
        Objects.ForEach(transform);
    } else {
        for (std::int32_t id : ids)
            if (TGraphicObject* o = GetObject(id)) transform(*o);
    }
    if (RepaintAfterTransform) RepaintViewports();
}

void TPZ_01Cmp2D::GetExtension(TRect2D& box) const {
    if (Objects.Count() == 0) return;
    TRect2D r = Rect2D(kExtentsFar, kExtentsFar, -kExtentsFar, -kExtentsFar);
    // Objects that are hidden, or on hidden layers, do not count; each counted object's extension
    // is refreshed before its box is read.
    Objects.ForEach([&](TGraphicObject& o) {
        auto* o2 = dynamic_cast<TObject2D*>(&o);
        if (!o2 || !o2->Visible || !Layers[o2->Layer].Visible) return;
        o2->UpdateExtension();
        TRect2D b = RectNormalize(o2->Box);
        r.FirstEdge.X = std::min(r.FirstEdge.X, b.FirstEdge.X);
        r.FirstEdge.Y = std::min(r.FirstEdge.Y, b.FirstEdge.Y);
        r.SecondEdge.X = std::max(r.SecondEdge.X, b.SecondEdge.X);
        r.SecondEdge.Y = std::max(r.SecondEdge.Y, b.SecondEdge.Y);
    });
    box = r;
}

void TPZ_01Cmp2D::RepaintViewports() {
    for (IDrawingDisplay* d : viewports_) d->Repaint();
}

// Nothing is drawn without a scene; only the layer's visibility is checked here, not the object's
// own Visible flag.
void TPZ_01Cmp2D::DrawAll() {
    if (!Scene) return;
    Objects.ForEach([&](TGraphicObject& o) {
        if (Layers[o.Layer].Visible) Scene->DrawObject(o);
    });
}

// ---- source blocks ----

TSourceBlock2D* TPZ_01Cmp2D::AddSourceBlock(std::int32_t id, std::unique_ptr<TSourceBlock2D> block) {
    // Same ID rule as AddObject but with NextBlockID; blocks are not drawn, announced or put in
    // the tree.
    if (id < 0)
        id = NextBlockID++;
    else
        NextBlockID = std::max(NextBlockID, id + 1);
    TSourceBlock2D* b = block.get();
    b->Owner = this;
    b->Layer = static_cast<std::uint8_t>(CurrentLayer);
    b->ID = id;
    b->UpdateExtension();
    SourceBlocks.Add(std::move(block));
    return b;
}

TSourceBlock2D* TPZ_01Cmp2D::GetSourceBlock(std::int32_t id) const {
    for (const TGraphicObjList::Node* n = SourceBlocks.Head(); n; n = n->Next)
        if (n->Object->ID == id) return dynamic_cast<TSourceBlock2D*>(n->Object);
    return nullptr;
}

TSourceBlock2D* TPZ_01Cmp2D::FindSourceBlock(std::string_view name) const {
    // The name goes through MakeBlockName so that it compares equal to names stored through
    // SetName.
    TBlockName wanted = MakeBlockName(name);
    for (const TGraphicObjList::Node* n = SourceBlocks.Head(); n; n = n->Next) {
        auto* b = dynamic_cast<TSourceBlock2D*>(n->Object);
        if (b && b->Name == wanted) return b;
    }
    throw ECADListObjNotFound("TPZ_01Cmp2D.FindSourceBlock: Source block " + std::string(name) +
                              " not found");
}

void TPZ_01Cmp2D::DeleteSourceBlock(std::string_view name) {
    TSourceBlock2D* b = FindSourceBlock(name);
    // The block is found by name first, so a missing name throws ECADListObjNotFound from
    // FindSourceBlock before this check.
    if (b->References > 0)
        throw EKernixException("TPZ_01Cmp2D.DeleteSourceBlock: Remove the references before the source");
    if (!GetSourceBlock(b->ID)) throw ECADListObjNotFound("TCADCmp.DeleteSourceBlock: No source block found");
    SourceBlocks.Delete(b->ID);
}

namespace {

// Deletes, in one pass, the blocks `which` selects and that can be freed;
// returns how many went.
template <typename Pred>
int DeleteBlocksWhere(TGraphicObjList& blocks, Pred which) {
    // The IDs are collected first and deleted afterwards, so the list is not changed during
    // ForEach; only blocks with References <= 0 qualify.
    std::vector<std::int32_t> ids;
    blocks.ForEach([&](TGraphicObject& o) {
        auto* b = dynamic_cast<TSourceBlock2D*>(&o);
        if (b && which(*b) && b->References <= 0) ids.push_back(b->ID);
    });
    for (std::int32_t id : ids) blocks.Delete(id);
    return static_cast<int>(ids.size());
}

}  // namespace

void TPZ_01Cmp2D::DeleteSavedSourceBlocks() {
    // Freeing a block drops its references to others, so repeat until no more go.
    while (DeleteBlocksWhere(SourceBlocks,
                             [](const TSourceBlock2D& b) { return b.ToBeSaved && !b.IsLibraryBlock; }) > 0) {
    }
}

void TPZ_01Cmp2D::DeleteLibrarySourceBlocks() {
    // Repeated passes, as for the saved blocks, until a pass frees no library block.
    while (DeleteBlocksWhere(SourceBlocks, [](const TSourceBlock2D& b) { return b.IsLibraryBlock; }) > 0) {
    }
}

// If a child of block B refers to block A and B itself is unreferenced, pass 1 frees B, and pass 2
// frees A. A pass that frees nothing while blocks remain throws instead of looping forever.
void TPZ_01Cmp2D::FreeSourceBlocks() {
    while (SourceBlocks.Count() > 0) {
        if (DeleteBlocksWhere(SourceBlocks, [](const TSourceBlock2D&) { return true; }) == 0)
            throw ECADSourceBlockIsReferenced(
                "TCADCmp.FreeSourceBlocks: Kernix 4.0 Severe error\n\rThe drawing contains circular "
                "reference of "
                "source blocks. They will be not deleted !");
    }
}

}  // namespace vornik
