/*
 * Implements what every drawing element shares: the header each record starts with, cloning,
 * freeing, and the 2D object's transformations, handler and generic pick, plus helpers for stored
 * points and block names. A 2D object has an optional model matrix and an optional pending one.
 * Transformations pile up in the pending matrix, ApplyTransform folds them into the model matrix,
 * and saving writes the two already multiplied. Readers go through ReadGraphicObject, which
 * creates the object from its class, runs the LoadFromStream chain and only then updates the
 * extension.
 */
#include "model/graphic_object.h"

#include <algorithm>
#include <cstring>

#include "geometry/exceptions.h"

namespace vornik {

namespace {

// Bits of the header's flag byte. The save bit is inverted, so an object with the default flags
// (visible, enabled, saved) stores 3.
enum : std::uint8_t { kFlagVisible = 1, kFlagEnabled = 2, kFlagNotToBeSaved = 4 };

// The last tag whose drawings store the 3x3 legacy matrix.
constexpr std::string_view kLastLegacyMatrixVersion = "PZ-002";

}  // namespace

bool VersionLess(std::string_view a, std::string_view b) {
    // char_traits<char> compares as unsigned char, which is the tag order.
    return a.compare(b) < 0;
}

// ---- TGraphicObject ----

void TGraphicObject::UpdateExtension() {
    ComputeExtension();
    if (OnChange) OnChange(*this);
}

void TGraphicObject::LoadFromStream(TStreamReader& r, const TStreamContext&) {
    ID = r.ReadI32();
    Layer = r.ReadU8();
    std::uint8_t flags = r.ReadU8();
    Visible = (flags & kFlagVisible) != 0;
    Enabled = (flags & kFlagEnabled) != 0;
    ToBeSaved = (flags & kFlagNotToBeSaved) == 0;
}

void TGraphicObject::SaveToStream(TStreamWriter& w) const {
    w.WriteI32(ID);
    w.WriteU8(Layer);
    std::uint8_t flags = 0;
    if (Visible) flags |= kFlagVisible;
    if (Enabled) flags |= kFlagEnabled;
    if (!ToBeSaved) flags |= kFlagNotToBeSaved;
    w.WriteU8(flags);
}

void TGraphicObject::Assign(const TGraphicObject& source) {
    if (&source == this) return;
    Visible = source.Visible;
    Enabled = source.Enabled;
    ToBeSaved = source.ToBeSaved;
}

std::unique_ptr<TGraphicObject> TGraphicObject::Clone() const {
    std::unique_ptr<TGraphicObject> copy = Class().Create(ID);
    copy->Assign(*this);
    // Assignment copies the box; a kept profile is rebuilt here.
    copy->UpdateExtension();
    return copy;
}

void FreeGraphicObject(TGraphicObject* object) {
    // A null pointer is ignored. CheckCanFree throws before the delete, so a refused object stays
    // alive and stays with the caller.
    if (!object) return;
    object->CheckCanFree();
    delete object;
}

std::unique_ptr<TGraphicObject> ReadGraphicObject(const TGraphicClass& cls, TStreamReader& r,
                                                  const TStreamContext& ctx) {
    // The unique_ptr frees the object if LoadFromStream throws. The extension is updated once,
    // after subclasses have read their fields on top of the base header.
    std::unique_ptr<TGraphicObject> object = cls.Create(0);
    object->LoadFromStream(r, ctx);
    object->UpdateExtension();
    return object;
}

// ---- handlers ----

void TObject2DHandler::Release() {
    // The count starts at 1 for the creating user and each SetHandler adds one; the handler
    // deletes itself when the last user releases it.
    if (--count_ <= 0) delete this;
}

TObject2DHandler::~TObject2DHandler() {
    if (owner_) owner_->ForgetHandler();
}

// ---- TObject2D ----

TObject2D::~TObject2D() {
    if (handler_) handler_->Release();
}

TMatrix4 TObject2D::GetModelTransform() const {
    if (!model_) return pending_ ? *pending_ : IdentityMatrix();
    return pending_ ? *model_ * *pending_ : *model_;
}

void TObject2D::SetPendingTransform(const TMatrix4& m) {
    if (m.IsIdentity())
        pending_.reset();
    else
        pending_ = std::make_unique<TMatrix4>(m);
    UpdateExtension();
}

void TObject2D::SetModelTransform(const TMatrix4& m) {
    if (m.IsIdentity())
        model_.reset();
    else
        model_ = std::make_unique<TMatrix4>(m);
    // Dropping the pending matrix here is what makes ApplyTransform fold: it first takes model
    // times pending, then stores that product as the model.
    pending_.reset();
}

void TObject2D::TransformBy(const TMatrix4& m) {
    // Successive calls accumulate in the pending matrix. For example, translations by (1,0) and
    // then (2,0) leave one pending translation by (3,0).
    SetPendingTransform(pending_ ? *pending_ * m : m);
}

void TObject2D::ApplyTransform() {
    SetModelTransform(GetModelTransform());
}

void TObject2D::ClearTransform() {
    model_.reset();
    SetPendingTransform(IdentityMatrix());
}

void TObject2D::MoveBy(const TPoint2D& p1, const TPoint2D& p2) {
    TPoint2D a = CartesianPoint2D(p1), b = CartesianPoint2D(p2);
    TransformBy(TMatrix4().Translation(b.X - a.X, b.Y - a.Y, 0));
}

TPoint2D TObject2D::WorldToObject(const TPoint2D& p) const {
    return GetModelTransform().Inverted().TransformPoint2D(p);
}

bool TObject2D::IsVisibleIn(const TRect2D& r) const {
    return Visible && Box.FirstEdge.X <= r.SecondEdge.X && Box.SecondEdge.X >= r.FirstEdge.X &&
           Box.FirstEdge.Y <= r.SecondEdge.Y && Box.SecondEdge.Y >= r.FirstEdge.Y;
}

void TObject2D::SetHandler(TObject2DHandler* h) {
    if (h == handler_) return;
    if (handler_) handler_->Release();
    handler_ = h;
    if (h) h->AddRef();
}

int TObject2D::GenericPick(const TPoint2D& p, double aperture, double& distance) {
    distance = kPickFarAway;
    if (!Enabled) return kPickNoObject;
    int code = kPickNoObject;
    if (Outcode(p, EnlargeRect(Box, aperture)) == 0) {
        distance = aperture;
        code = kPickInBBox;
    }
    // std::max keeps the higher-ranked code. A handler miss (kPickNoObject, -200) leaves
    // kPickInBBox (-100), while a hit on control point 3 raises the result to 3.
    if (handler_) code = std::max(code, handler_->PickControlPoint(*this, p, aperture, distance));
    return code;
}

int TObject2D::OnMe(const TPoint2D& p, double aperture, double& distance) {
    return GenericPick(p, aperture, distance);
}

void TObject2D::LoadFromStream(TStreamReader& r, const TStreamContext& ctx) {
    TGraphicObject::LoadFromStream(r, ctx);
    UseLayerAttributes = true;
    TMatrix4 m;
    // Tags after "PZ-002" store the full matrix. The current "PZ-3.6" compares greater because '3'
    // is above '0' at the fourth byte; "PZ-002" itself and older tags use the legacy form.
    if (VersionLess(kLastLegacyMatrixVersion, ctx.Version))
        m.LoadFromStream(r);
    else
        m = TMatrix4::LoadLegacyFromStream(r);
    SetModelTransform(m);
}

void TObject2D::SaveToStream(TStreamWriter& w) const {
    TGraphicObject::SaveToStream(w);
    GetModelTransform().SaveToStream(w);
}

void TObject2D::Assign(const TGraphicObject& source) {
    if (&source == this) return;
    TGraphicObject::Assign(source);
    const auto* src = dynamic_cast<const TObject2D*>(&source);
    if (!src) return;
    model_ = src->model_ ? std::make_unique<TMatrix4>(*src->model_) : nullptr;
    pending_ = src->pending_ ? std::make_unique<TMatrix4>(*src->pending_) : nullptr;
    Box = src->Box;
    // The handler is shared, not copied: SetHandler adds a reference, so both objects count as its
    // users.
    SetHandler(src->handler_);
}

// ---- stored points ----

void WritePoint2D(TStreamWriter& w, const TPoint2D& p) {
    w.WriteDouble(p.X);
    w.WriteDouble(p.Y);
    w.WriteDouble(p.W);
}

TPoint2D ReadPoint2D(TStreamReader& r) {
    r.RequireRecords(1, 24);
    double x = r.ReadDouble(), y = r.ReadDouble(), wt = r.ReadDouble();
    return TPoint2D::Homogeneous(x, y, wt);
}

void WritePoint3D(TStreamWriter& w, const TPoint3D& p) {
    w.WriteDouble(p.X);
    w.WriteDouble(p.Y);
    w.WriteDouble(p.Z);
    w.WriteDouble(p.W);
}

TPoint3D ReadPoint3D(TStreamReader& r) {
    r.RequireRecords(1, 32);
    double x = r.ReadDouble(), y = r.ReadDouble(), z = r.ReadDouble(), wt = r.ReadDouble();
    return TPoint3D::Homogeneous(x, y, z, wt);
}

// ---- block names ----

TBlockName MakeBlockName(std::string_view text) {
    TBlockName name{};
    // The array starts zero-filled, so a short text is padded. A text of 13 bytes or more is cut
    // to 13 with no zero byte, and BlockNameText then stops at the array's end.
    std::memcpy(name.data(), text.data(), std::min(text.size(), name.size()));
    return name;
}

std::string_view BlockNameText(const TBlockName& name) {
    std::size_t n = 0;
    while (n < name.size() && name[n] != 0) ++n;
    return {name.data(), n};
}

}  // namespace vornik
