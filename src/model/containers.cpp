/*
 * Implements objects that contain or reference other objects: containers holding child objects,
 * named source blocks built on containers, and blocks that draw a source block by name. A block's
 * name is read from the file, and UpdateReference later resolves it to a pointer by searching a
 * list of source blocks. Each block that holds a source increments that source's References count
 * and decrements it on detach, reassignment or destruction; CheckCanFree refuses to free a source
 * block while the count is above zero. Container loading recurses through the class registry, and
 * a depth counter in the stream context caps how deep containers can nest.
 */
#include "model/containers.h"

#include <algorithm>

#include "geometry/exceptions.h"
#include "model/class_registry.h"

namespace vornik {

VORNIK_DEFINE_GRAPHIC_CLASS(TContainer2D)
VORNIK_DEFINE_GRAPHIC_CLASS(TSourceBlock2D)
VORNIK_DEFINE_GRAPHIC_CLASS(TBlock2D)
VORNIK_DEFINE_GRAPHIC_CLASS(TInsert)

// ---- TContainer2D ----

TContainer2D::TContainer2D(std::int32_t id, const std::vector<TGraphicObject*>& objects) : TObject2D(id) {
    // Null entries are skipped.
    for (TGraphicObject* o : objects)
        if (o) Objects.Add(o);
    UpdateExtension();
}

void TContainer2D::ComputeExtension() {
    TRect2D box = kEmptyRect2D;
    bool any = false;
    Objects.ForEach([&](TGraphicObject& child) {
        const auto* o = dynamic_cast<const TObject2D*>(&child);
        if (!o) return;
        // The first 2D child's box is normalized and each later one is unioned in; children that
        // are not 2D objects do not count.
        box = any ? RectUnion(box, o->Box) : RectNormalize(o->Box);
        any = true;
    });
    // With no 2D children the box stays kEmptyRect2D and is not transformed.
    if (any && HasTransform()) box = TransformBox2D(box, GetModelTransform());
    Box = box;
}

int TContainer2D::OnMe(const TPoint2D& p, double aperture, double& distance) {
    int code = GenericPick(p, aperture, distance);
    if (code != kPickInBBox) return code;
    // Children are tested in the container's own coordinates, so the point is mapped back through
    // the transform.
    TPoint2D local = HasTransform() ? WorldToObject(p) : p;
    // Only hits closer than twice the aperture count. With aperture 0.5 and children hit at 0.3
    // and 0.1, best goes 1.0, then 0.3, then 0.1, and the second child's ID is returned.
    double best = 2 * aperture;
    Objects.ForEach([&](TGraphicObject& child) {
        auto* o = dynamic_cast<TObject2D*>(&child);
        if (!o) return;
        double d = kPickFarAway;
        int r = o->OnMe(local, aperture, d);
        if (IsPickHit(r) && d < best) {
            best = d;
            code = o->ID;
        }
    });
    // With no child hit, the code stays kPickInBBox and distance becomes 2 × aperture.
    distance = best;
    return code;
}

void TContainer2D::Assign(const TGraphicObject& source) {
    if (&source == this) return;
    TObject2D::Assign(source);
    const auto* src = dynamic_cast<const TContainer2D*>(&source);
    if (!src) return;
    Objects.Clear();
    if (src->Objects.HasExclusiveIterator())
        throw ECADListBlocked("TContainer2D.Assign: The list has an exclusive iterator.");
    // Each child is cloned, so the copy owns its own objects.
    src->Objects.ForEach([&](TGraphicObject& child) { Objects.Add(child.Clone()); });
}

void TContainer2D::LoadFromStream(TStreamReader& r, const TStreamContext& ctx) {
    TObject2D::LoadFromStream(r, ctx);
    std::int32_t count = r.ReadI32();
    // Each child needs at least its class index and header.
    if (count < 0) r.Fail();
    r.RequireRecords(static_cast<std::uint64_t>(count), 8);
    // Empty containers pass at any depth; only one with children beyond the limit is rejected.
    if (count > 0 && ctx.Depth >= kMaxContainerDepth)
        throw ECADFileNotValid("TContainer2D.LoadFromStream: containers nested more than " +
                               std::to_string(kMaxContainerDepth) + " deep");
    // Children read with a copy whose depth is one higher, and the caller's context is unchanged.
    TStreamContext inner = ctx;
    ++inner.Depth;
    Objects.Clear();
    for (std::int32_t i = 0; i < count; ++i) Objects.Add(LoadObjectWithClass(r, inner));
}

void TContainer2D::SaveToStream(TStreamWriter& w) const {
    TObject2D::SaveToStream(w);
    // The count is written first so LoadFromStream knows how many class-tagged children follow.
    w.WriteI32(Objects.Count());
    Objects.ForEach([&](const TGraphicObject& child) { SaveObjectWithClass(w, child); });
}

// Recurses into nested containers so blocks at any depth get resolved.
void TContainer2D::UpdateReference(const TGraphicObjList& blocks) {
    Objects.ForEach([&](TGraphicObject& child) {
        if (auto* block = dynamic_cast<TBlock2D*>(&child))
            block->UpdateReference(blocks);
        else if (auto* container = dynamic_cast<TContainer2D*>(&child))
            container->UpdateReference(blocks);
    });
}

// ---- TSourceBlock2D ----

TSourceBlock2D::TSourceBlock2D(std::int32_t id, std::string_view name,
                               const std::vector<TGraphicObject*>& objects)
    : TContainer2D(id, objects), Name(MakeBlockName(name)) {}

// Throws while any block still references this source.
void TSourceBlock2D::CheckCanFree() const {
    if (References > 0)
        throw ECADSourceBlockIsReferenced(
            "TSourceBlock2D.Destroy: This source block is referenced and cannot be deleted");
}

void TSourceBlock2D::Assign(const TGraphicObject& source) {
    if (&source == this) return;
    TContainer2D::Assign(source);
    // ToBeSaved is copied from any source object, even one that is not a source block.
    ToBeSaved = source.ToBeSaved;
    // A copy keeps the name and the library flag so it can still be found;
    // the reference count belongs to the original.
    if (const auto* src = dynamic_cast<const TSourceBlock2D*>(&source)) {
        Name = src->Name;
        IsLibraryBlock = src->IsLibraryBlock;
    }
}

void TSourceBlock2D::LoadFromStream(TStreamReader& r, const TStreamContext& ctx) {
    TContainer2D::LoadFromStream(r, ctx);
    ToBeSaved = r.ReadBool();
    IsLibraryBlock = r.ReadBool();
    // Name has a fixed size, and exactly that many bytes are read and written.
    auto bytes = r.ReadBytes(Name.size());
    std::copy(bytes.begin(), bytes.end(), Name.begin());
}

void TSourceBlock2D::SaveToStream(TStreamWriter& w) const {
    TContainer2D::SaveToStream(w);
    w.WriteBool(ToBeSaved);
    w.WriteBool(IsLibraryBlock);
    w.WriteBytes(std::string_view(Name.data(), Name.size()));
}

// ---- TBlock2D ----

TBlock2D::TBlock2D(std::int32_t id, TSourceBlock2D* source) : TObject2D(id) {
    if (!source) throw EKernixException("TBlock2D.Create: Invalid parameter");
    source_ = source;
    SourceName = source->Name;
    Box = source->Box;
    // The source's count goes up so it cannot be freed while this block uses it.
    ++source->References;
    UpdateExtension();
}

// Built by name only. The source stays null until UpdateReference or SetSourceBlock attaches one.
TBlock2D::TBlock2D(std::int32_t id, std::string_view sourceName)
    : TObject2D(id), SourceName(MakeBlockName(sourceName)) {}

TBlock2D::~TBlock2D() {
    Detach();
}

void TBlock2D::Detach() {
    // The count is never taken below zero.
    if (source_ && source_->References > 0) --source_->References;
    source_ = nullptr;
}

void TBlock2D::SetSourceBlock(TSourceBlock2D* source) {
    if (!source) throw EKernixException("TBlock2D.SetSourceBlock: Invalid parameter");
    // Re-setting the current source returns early, so the count is not incremented twice.
    if (source == source_) return;
    Detach();
    source_ = source;
    SourceName = source->Name;
    ++source->References;
    UpdateExtension();
}

void TBlock2D::UpdateReference(const TGraphicObjList& blocks) {
    TSourceBlock2D* found = nullptr;
    // The first source block in list order with a matching name wins; a missing name throws.
    for (const TGraphicObjList::Node* n = blocks.Head(); n && !found; n = n->Next) {
        auto* block = dynamic_cast<TSourceBlock2D*>(n->Object);
        if (block && block->Name == SourceName) found = block;
    }
    if (!found) throw ECADListObjNotFound("TBlock2D.UpdateReference: Source block not found");
    SetSourceBlock(found);
    UpdateExtension();
}

void TBlock2D::RefreshSourceExtension() {
    source_->UpdateExtension();
}

void TBlock2D::ComputeExtension() {
    // Without a source the box is left as it was.
    if (!source_) return;
    RefreshSourceExtension();
    Box = HasTransform() ? TransformBox2D(source_->Box, GetModelTransform()) : source_->Box;
}

int TBlock2D::OnMe(const TPoint2D& p, double aperture, double& distance) {
    // Starts far away so a miss without a source reports no distance.
    distance = kPickFarAway;
    if (!source_) return kPickNoObject;
    int code = GenericPick(p, aperture, distance);
    TMatrix4 m = GetModelTransform();
    if (code == kPickInBBox) {
        TPoint2D origin = CartesianPoint2D(m.TransformPoint2D(OriginPoint));
        // A point within the aperture square around the transformed origin picks the block itself.
        if (std::abs(p.X - origin.X) <= aperture && std::abs(p.Y - origin.Y) <= aperture) {
            distance = PointDistance2D(p, origin);
            return kPickOnObject;
        }
    }
    // Other points are mapped into the source's coordinates through the inverse transform and
    // passed to the source's pick.
    TPoint2D local = HasTransform() ? m.Inverted().TransformPoint2D(p) : p;
    return source_->OnMe(local, aperture, distance);
}

void TBlock2D::Assign(const TGraphicObject& source) {
    if (&source == this) return;
    TObject2D::Assign(source);
    const auto* src = dynamic_cast<const TBlock2D*>(&source);
    if (!src) return;
    // The reference moves to the other source: the old count drops and the new one rises.
    if (src->source_ != source_) {
        Detach();
        source_ = src->source_;
        if (source_) ++source_->References;
    }
    SourceName = src->SourceName;
    OriginPoint = src->OriginPoint;
}

void TBlock2D::LoadFromStream(TStreamReader& r, const TStreamContext& ctx) {
    TObject2D::LoadFromStream(r, ctx);
    // Only the name is read; the source pointer is resolved afterwards by UpdateReference.
    auto bytes = r.ReadBytes(SourceName.size());
    std::copy(bytes.begin(), bytes.end(), SourceName.begin());
    OriginPoint = ReadPoint2D(r);
}

void TBlock2D::SaveToStream(TStreamWriter& w) const {
    TObject2D::SaveToStream(w);
    w.WriteBytes(std::string_view(SourceName.data(), SourceName.size()));
    WritePoint2D(w, OriginPoint);
}

void TInsert::RefreshSourceExtension() {
    // Does nothing when no source block is available.
    if (SourceBlock()) SourceBlock()->ComputeExtension();
}

// ---- TObject3D ----

void TObject3D::SetBox3D(const TRect3D& r) {
    box3D_ = r;
    // The 2D box is the normalized X/Y projection of the 3D box.
    Box = RectNormalize(Rect2D(r.FirstEdge.X, r.FirstEdge.Y, r.SecondEdge.X, r.SecondEdge.Y));
}

void TObject3D::Assign(const TGraphicObject& source) {
    if (&source == this) return;
    TObject2D::Assign(source);
    if (const auto* src = dynamic_cast<const TObject3D*>(&source)) box3D_ = src->box3D_;
}

}  // namespace vornik
