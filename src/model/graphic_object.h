#pragma once
// The base of every drawing element: identity, layer, flags, bounding box,
// model and pending transformations, streaming and the generic pick.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "geometry/box.h"
#include "geometry/matrix.h"
#include "geometry/stream.h"

namespace vornik {

class IMessageSink;
class TPZ_01Cmp2D;

// ---- pick result codes ----
// Every pick of the program returns one of these or, from 0 up, the index of
// the control point hit. Codes compare as integers: a control point outranks
// the outline, the outline the inside, and anything from kPickInObject up is
// a real hit.
inline constexpr int kPickNoObject = -200;  // not hit
inline constexpr int kPickInBBox = -100;    // only inside the box enlarged by the aperture
inline constexpr int kPickOnObject = -1;    // on the outline, within the aperture
inline constexpr int kPickInObject = -2;    // inside a closed outline
// The distance a pick reports when nothing was found near.
inline constexpr double kPickFarAway = 1e8;

constexpr bool IsPickHit(int code) {
    return code >= kPickInObject;
}
constexpr bool IsControlPointPick(int code) {
    return code >= 0;
}

// ---- version tags of stored records ----
// Six ASCII bytes; ordered by comparing the bytes as unsigned values from the
// first on, a shorter tag being a prefix that sorts before its extensions.
inline constexpr std::string_view kCurrentFileVersion = "PZ-3.6";
// a < b by that order.
bool VersionLess(std::string_view a, std::string_view b);

// What a reader of object records needs besides the bytes: the file's version
// tag and where to report damaged items that are kept (a text whose font is
// not registered). A missing sink drops those reports.
struct TStreamContext {
    std::string_view Version = kCurrentFileVersion;
    IMessageSink* Sink = nullptr;
    // How many containers the record being read lies in.
    int Depth = 0;
};
// Containers nest at most this deep in a file: a damaged or hostile file of
// endlessly nested containers would otherwise exhaust the stack.
inline constexpr int kMaxContainerDepth = 100;

class TGraphicObject;

// A registered graphic class: its name (as stored in messages) and a factory
// that makes an empty object of the class with the given ID, ready to be
// read from a stream or assigned.
struct TGraphicClass {
    std::string_view Name;
    std::unique_ptr<TGraphicObject> (*Create)(std::int32_t id);
};

// Declares the class descriptor of a concrete graphic class; the matching
// VORNIK_DEFINE_GRAPHIC_CLASS goes into the .cpp file.
#define VORNIK_GRAPHIC_CLASS(Cls)                 \
public:                                           \
    static const TGraphicClass& StaticClass();    \
    const TGraphicClass& Class() const override { \
        return StaticClass();                     \
    }

#define VORNIK_DEFINE_GRAPHIC_CLASS(Cls)                                                              \
    const TGraphicClass& Cls::StaticClass() {                                                         \
        static const TGraphicClass cls{#Cls, [](std::int32_t id) -> std::unique_ptr<TGraphicObject> { \
                                           return std::make_unique<Cls>(id);                          \
                                       }};                                                            \
        return cls;                                                                                   \
    }

class TGraphicObject {
public:
    explicit TGraphicObject(std::int32_t id) : ID(id) {}
    virtual ~TGraphicObject() = default;
    TGraphicObject(const TGraphicObject&) = delete;
    TGraphicObject& operator=(const TGraphicObject&) = delete;

    virtual const TGraphicClass& Class() const = 0;
    std::string_view ClassName() const { return Class().Name; }

    std::int32_t ID;            // unique within its list, assigned by the list's owner
    void* TreeNode = nullptr;   // opaque handle of the geometry tree's node, or none
    std::uint8_t Layer = 0;     // 0..255
    std::uint8_t OwnWidth = 1;  // line width when UseLayerAttributes is false
    bool Visible = true;
    bool Enabled = true;             // a disabled object is never hit by the generic pick
    bool ToBeSaved = true;           // false: not written to the drawing file
    bool UseLayerAttributes = true;  // false: own colour and width, neither picked nor window-selected
    std::function<void(TGraphicObject&)> OnChange;  // called after every extension update
    TPZ_01Cmp2D* Owner = nullptr;                   // the drawing component the object was added to
    void* SceneObject = nullptr;                    // opaque display object of the last draw

    // Recomputes the bounding box.
    virtual void ComputeExtension() = 0;
    // ComputeExtension, then OnChange when assigned.
    void UpdateExtension();

    // Reads the object's fields (ID, layer, flags and what the class adds) in
    // the layout of the context's version. Does not update the extension:
    // ReadGraphicObject does that once the whole record is in. Throws
    // ECADFileNotValid on a short or broken stream.
    virtual void LoadFromStream(TStreamReader& r, const TStreamContext& ctx);
    // Writes the newest layout.
    virtual void SaveToStream(TStreamWriter& w) const;
    // Copies Visible, Enabled and ToBeSaved (not ID, not layer); subclasses
    // copy what they add. Assigning an object to itself does nothing.
    virtual void Assign(const TGraphicObject& source);

    // A new object of the same class with the same ID, assigned from this
    // one, its extension updated.
    std::unique_ptr<TGraphicObject> Clone() const;

    // Refuses to be freed while something still depends on the object; the
    // owner calls it before freeing (see FreeGraphicObject). Throws.
    virtual void CheckCanFree() const {}
};

// Frees an object the way its owner must: throws (and keeps the object)
// when CheckCanFree refuses, e.g. ECADSourceBlockIsReferenced.
void FreeGraphicObject(TGraphicObject* object);

// The virtual constructor: a new object of `cls` read from the stream, its
// extension updated. Throws ECADFileNotValid (nothing leaks).
std::unique_ptr<TGraphicObject> ReadGraphicObject(const TGraphicClass& cls, TStreamReader& r,
                                                  const TStreamContext& ctx);

class TObject2D;

// Answers control-point picks for the objects it is attached to. Created with
// one user; Release frees it when the last user lets go.
class TObject2DHandler {
public:
    explicit TObject2DHandler(TObject2D* owner = nullptr) : owner_(owner) {}
    TObject2DHandler(const TObject2DHandler&) = delete;
    TObject2DHandler& operator=(const TObject2DHandler&) = delete;

    void AddRef() { ++count_; }
    // One user fewer; frees the handler at 0 or below.
    void Release();
    int RefCount() const { return count_; }

    // The control-point pick: a control point index or kPickNoObject, with
    // its distance in `distance` (updated only on a hit).
    virtual int PickControlPoint(TObject2D& object, const TPoint2D& p, double aperture, double& distance) = 0;

protected:
    // Clears the owner's Handler.
    virtual ~TObject2DHandler();

private:
    int count_ = 1;
    TObject2D* owner_;
};

class TObject2D : public TGraphicObject {
public:
    explicit TObject2D(std::int32_t id) : TGraphicObject(id) {}
    ~TObject2D() override;

    bool ShowBoundingBox = false;
    TRect2D Box;                 // drawing coordinates, after all transformations
    std::uint32_t OwnColor = 0;  // Windows colour value 0x00BBGGRR, used when UseLayerAttributes is false

    const TMatrix4* ModelTransform() const { return model_.get(); }
    const TMatrix4* PendingTransform() const { return pending_.get(); }

    // Model x pending, each absent one taken as the identity.
    TMatrix4 GetModelTransform() const;
    // An identity m removes the pending matrix, otherwise it becomes a copy
    // of m; then UpdateExtension.
    void SetPendingTransform(const TMatrix4& m);
    // An identity m removes the model matrix, otherwise it becomes a copy of
    // m; the pending matrix is removed. No extension update.
    void SetModelTransform(const TMatrix4& m);
    // Applies m after the transformations already there (as pending).
    void TransformBy(const TMatrix4& m);
    // Folds the pending transformation into the model transformation.
    void ApplyTransform();
    void ClearTransform();
    bool HasTransform() const { return model_ || pending_; }
    // Translation by p2 - p1, both made cartesian.
    void MoveBy(const TPoint2D& p1, const TPoint2D& p2);
    // p transformed by the inverse of GetModelTransform.
    TPoint2D WorldToObject(const TPoint2D& p) const;
    // Visible and Box overlaps r, borders included.
    bool IsVisibleIn(const TRect2D& r) const;

    TObject2DHandler* Handler() const { return handler_; }
    // Releases the current handler, attaches h and counts one more user of it.
    void SetHandler(TObject2DHandler* h);
    // Called by a handler that is being destroyed.
    void ForgetHandler() { handler_ = nullptr; }

    // The generic pick: kPickNoObject when disabled or outside the box
    // enlarged by the aperture, kPickInBBox inside it, raised to a control
    // point index by the handler. `distance` is kPickFarAway when nothing
    // was near, the aperture for a box hit, the point's distance for a
    // control point. Classes refine it.
    virtual int OnMe(const TPoint2D& p, double aperture, double& distance);
    int GenericPick(const TPoint2D& p, double aperture, double& distance);

    // Header, then the model transformation (128 bytes; 72-byte legacy form
    // up to "PZ-002"). Reading sets UseLayerAttributes.
    void LoadFromStream(TStreamReader& r, const TStreamContext& ctx) override;
    // Writes the model transformation with the pending one folded in.
    void SaveToStream(TStreamWriter& w) const override;
    // Flags, transformations, box and handler.
    void Assign(const TGraphicObject& source) override;

private:
    // Most objects carry no transformation: held apart, so a drawing of a
    // million lines does not carry 256 unused bytes per object.
    std::unique_ptr<TMatrix4> model_;
    std::unique_ptr<TMatrix4> pending_;
    TObject2DHandler* handler_ = nullptr;
};

// Copies a text into a fixed 13-byte name field, cut to 13 bytes and padded
// with zero bytes (source block names).
using TBlockName = std::array<char, 13>;
TBlockName MakeBlockName(std::string_view text);
// The name up to its first zero byte.
std::string_view BlockNameText(const TBlockName& name);

// Stored points: 24 bytes (X, Y, W doubles) and 32 bytes (X, Y, Z, W).
void WritePoint2D(TStreamWriter& w, const TPoint2D& p);
TPoint2D ReadPoint2D(TStreamReader& r);
void WritePoint3D(TStreamWriter& w, const TPoint3D& p);
TPoint3D ReadPoint3D(TStreamReader& r);

}  // namespace vornik
