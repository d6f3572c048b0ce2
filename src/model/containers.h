#pragma once
// Objects that hold other objects: containers, the named source blocks kept
// apart from the visible drawing, the block references that show a source
// block under their own transformation, and the base of the 3D objects.
#include <vector>

#include "model/object_list.h"

namespace vornik {

class TBlock2D;

class TContainer2D : public TObject2D {
    VORNIK_GRAPHIC_CLASS(TContainer2D)
public:
    explicit TContainer2D(std::int32_t id) : TObject2D(id) {}
    // Takes over every given object that is not nothing, then updates the extension.
    TContainer2D(std::int32_t id, const std::vector<TGraphicObject*>& objects);

    TGraphicObjList Objects;  // owns its objects
    TPoint2D ReferencePoint;  // not streamed

    // The union of the children's boxes, through
    // GetModelTransform when there is one; the empty box without children.
    void ComputeExtension() override;
    // The generic pick; inside the box, the ID of the nearest child hit
    // (within twice the aperture) with its distance, otherwise kPickInBBox.
    int OnMe(const TPoint2D& p, double aperture, double& distance) override;
    // Empties the own list and adds a copy of each source child (same class
    // and ID). Throws ECADListBlocked "TContainer2D.Assign: The list has an
    // exclusive iterator." when the source list has one.
    void Assign(const TGraphicObject& source) override;
    // Child count (int32), then per child its class index (int16) and record.
    void LoadFromStream(TStreamReader& r, const TStreamContext& ctx) override;
    void SaveToStream(TStreamWriter& w) const override;

    // Links every block reference among the children (recursively) to its
    // source block in `blocks`; see TBlock2D::UpdateReference.
    virtual void UpdateReference(const TGraphicObjList& blocks);
};

class TSourceBlock2D : public TContainer2D {
    VORNIK_GRAPHIC_CLASS(TSourceBlock2D)
public:
    explicit TSourceBlock2D(std::int32_t id) : TContainer2D(id) {}
    TSourceBlock2D(std::int32_t id, std::string_view name, const std::vector<TGraphicObject*>& objects);

    std::int16_t References = 0;  // block references using this block
    TBlockName Name{};
    bool IsLibraryBlock = false;  // belongs to the block library, not to the drawing

    void SetName(std::string_view name) { Name = MakeBlockName(name); }
    std::string_view NameText() const { return BlockNameText(Name); }

    // Throws ECADSourceBlockIsReferenced "TSourceBlock2D.Destroy: This source
    // block is referenced and cannot be deleted" while References > 0.
    void CheckCanFree() const override;
    // The container's assignment, and ToBeSaved.
    void Assign(const TGraphicObject& source) override;
    // The container's fields, ToBeSaved, IsLibraryBlock, Name (13 bytes).
    void LoadFromStream(TStreamReader& r, const TStreamContext& ctx) override;
    void SaveToStream(TStreamWriter& w) const override;
};

class TBlock2D : public TObject2D {
    VORNIK_GRAPHIC_CLASS(TBlock2D)
public:
    // No source yet (read from a stream); UpdateReference resolves it.
    explicit TBlock2D(std::int32_t id) : TObject2D(id) {}
    // Throws EKernixException "TBlock2D.Create: Invalid parameter" for no source.
    TBlock2D(std::int32_t id, TSourceBlock2D* source);
    // By name; UpdateReference resolves it after loading.
    TBlock2D(std::int32_t id, std::string_view sourceName);
    ~TBlock2D() override;

    TSourceBlock2D* SourceBlock() const { return source_; }
    TBlockName SourceName{};
    TPoint2D OriginPoint;  // (0, 0, 1) when created

    // Throws EKernixException "TBlock2D.SetSourceBlock: Invalid parameter" for
    // no source; counts the reference and updates the extension.
    void SetSourceBlock(TSourceBlock2D* source);
    // The first source block in `blocks` whose 13-byte name equals SourceName
    // byte for byte; throws ECADListObjNotFound "TBlock2D.UpdateReference:
    // Source block not found".
    void UpdateReference(const TGraphicObjList& blocks);

    // The source block's box through GetModelTransform; without a source the box stays.
    void ComputeExtension() override;
    // -200 without a source; -1 on the origin point; otherwise the source
    // block's pick of the point mapped into block coordinates.
    int OnMe(const TPoint2D& p, double aperture, double& distance) override;
    // Takes over the source's block (counted), name and origin.
    void Assign(const TGraphicObject& source) override;
    // SourceName (13 bytes), OriginPoint (24 bytes).
    void LoadFromStream(TStreamReader& r, const TStreamContext& ctx) override;
    void SaveToStream(TStreamWriter& w) const override;

protected:
    // Brings the source block's own box up to date.
    virtual void RefreshSourceExtension();

private:
    void Detach();
    TSourceBlock2D* source_ = nullptr;
};

// A block reference made by name inside a source block (nested blocks of
// imported drawings). It recomputes the source block's box without the
// source's change notification.
class TInsert : public TBlock2D {
    VORNIK_GRAPHIC_CLASS(TInsert)
public:
    explicit TInsert(std::int32_t id) : TBlock2D(id) {}
    TInsert(std::int32_t id, std::string_view sourceName) : TBlock2D(id, sourceName) {}

protected:
    void RefreshSourceExtension() override;
};

// A 2D object that also carries a 3D bounding box.
class TObject3D : public TObject2D {
public:
    explicit TObject3D(std::int32_t id) : TObject2D(id) {}
    const TRect3D& Box3D() const { return box3D_; }
    // Also sets Box to the X/Y projection.
    void SetBox3D(const TRect3D& r);
    void Assign(const TGraphicObject& source) override;

private:
    TRect3D box3D_;
};

}  // namespace vornik
