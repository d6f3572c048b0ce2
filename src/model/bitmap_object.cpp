/*
 * Loads, saves and copies two drawing objects: a raster image placed between two corner points,
 * and a 3D polyline whose points are picked in their X/Y projection. Loading of the image record
 * depends on the file version tag in the stream context; fields that older versions lack keep
 * their defaults. The line keeps its 2D box in step with its points through a change callback. It
 * suspends that callback while filling points in bulk, so the callback does not fire once per
 * point.
 */
#include "model/bitmap_object.h"

#include <string_view>

#include "geometry/exceptions.h"

namespace vornik {

VORNIK_DEFINE_GRAPHIC_CLASS(TBitmap2D)
VORNIK_DEFINE_GRAPHIC_CLASS(TLine3D)

namespace {

// The tags that first stored the reserved fields and the opacity.
constexpr std::string_view kFirstWithRasterOp = "CAD422";
constexpr std::string_view kLastWithoutAlpha = "PZ-3.2";

// The unread rest of the stream without consuming it. The reader hands out
// views into the one contiguous range it reads, so the bytes from its
// current position to its end can be looked at before deciding how many the
// embedded image takes.
std::string_view PeekRest(TStreamReader& r) {
    // A zero-length read returns a view at the current position without advancing it.
    const auto* at = r.ReadBytes(0).data();
    return {reinterpret_cast<const char*>(at), r.Remaining()};
}

}  // namespace

// ---- TBitmap2D ----

TBitmap2D::TBitmap2D(std::int32_t id, const TRaster32& image, const TPoint2D& corner1,
                     const TPoint2D& corner2)
    : TPrimitive2D(id, 2), Image(image) {
    // The two corners become the object's two control points.
    FillControlPoints(std::array{corner1, corner2}, false);
}

void TBitmap2D::LoadFromStream(TStreamReader& r, const TStreamContext& ctx) {
    // The base header comes first; the embedded image follows it directly.
    TPrimitive2D::LoadFromStream(r, ctx);
    try {
        std::string_view rest = PeekRest(r);
        // The length is taken from the BMP data itself, so exactly the image bytes are consumed
        // and the fields after it stay aligned.
        std::size_t length = BmpImageLength(rest);
        Image = ReadBmp(rest.substr(0, length));
        // The reader advances only after the image decoded, so a broken image leaves the position
        // unchanged before the rethrow.
        r.Skip(length);
    } catch (const EImageNotValid& e) {
        // Image errors are rethrown as file errors, keeping the decoder's message.
        throw ECADFileNotValid("TBitmap2D.LoadFromStream: Invalid image: " + std::string(e.what()));
    }
    // Files tagged "CAD422" or later carry the two reserved doubles and the raster code; earlier
    // ones keep the member defaults.
    if (!VersionLess(ctx.Version, kFirstWithRasterOp)) {
        Reserved1 = r.ReadDouble();
        Reserved2 = r.ReadDouble();
        RasterOp = r.ReadI32();
    }
    // A version after "PZ-3.2" reads a stored float. "PZ-3.2" itself, or anything earlier, gets
    // 0.5 without consuming bytes.
    Alpha = VersionLess(kLastWithoutAlpha, ctx.Version) ? r.ReadSingle() : 0.5f;
}

void TBitmap2D::SaveToStream(TStreamWriter& w) const {
    TPrimitive2D::SaveToStream(w);
    // Saving writes every field unconditionally, which is the layout the loader expects for
    // versions after "PZ-3.2".
    w.WriteBytes(WriteBmp32(Image));
    w.WriteDouble(Reserved1);
    w.WriteDouble(Reserved2);
    w.WriteI32(RasterOp);
    w.WriteSingle(Alpha);
}

void TBitmap2D::Assign(const TGraphicObject& source) {
    if (&source == this) return;
    TPrimitive2D::Assign(source);
    // A source of another class copies only the base part.
    const auto* src = dynamic_cast<const TBitmap2D*>(&source);
    if (!src) return;
    Image = src->Image;
    Reserved1 = src->Reserved1;
    Reserved2 = src->Reserved2;
    RasterOp = src->RasterOp;
    Alpha = src->Alpha;
}

// ---- TLine3D ----

TLine3D::TLine3D(std::int32_t id) : TObject3D(id), ControlPoints(2) {
    // Every change to the point set recomputes the box, unless the set's events are disabled.
    ControlPoints.OnChange = [this](TPointsSetBase&) { UpdateExtension(); };
}

TLine3D::TLine3D(std::int32_t id, const TPoint3D& p1, const TPoint3D& p2) : TLine3D(id) {
    // Events are off while the two points are added; the single UpdateExtension below then
    // computes the box once.
    ControlPoints.DisableEvents = true;
    ControlPoints.Add(p1);
    ControlPoints.Add(p2);
    ControlPoints.DisableEvents = false;
    // Growing is turned off after the two points are in, so the line keeps its two points.
    ControlPoints.GrowingEnabled = false;
    UpdateExtension();
}

void TLine3D::ComputeExtension() {
    TRect3D box = ControlPoints.Extension();
    // The model transform is applied only when there are points, so an empty set keeps its
    // untransformed box.
    SetBox3D(HasTransform() && ControlPoints.Count() > 0 ? TransformBox3D(box, GetModelTransform()) : box);
}

int TLine3D::OnMe(const TPoint2D& p, double aperture, double& distance) {
    int code = GenericPick(p, aperture, distance);
    if (code != kPickInBBox) return code;
    std::vector<TPoint2D> flat;
    TMatrix4 m = GetModelTransform();
    for (const TPoint3D& q : ControlPoints.Points()) {
        // Each point is transformed into model space, then flattened to X and Y for the 2D
        // polyline test.
        TPoint3D w = HasTransform() ? m.TransformPoint3D(q) : q;
        flat.emplace_back(w.X, w.Y);
    }
    return OpenPolylinePick(flat, nullptr, p, aperture, distance);
}

void TLine3D::LoadFromStream(TStreamReader& r, const TStreamContext& ctx) {
    TObject3D::LoadFromStream(r, ctx);
    int count = r.ReadU16();
    // Checks that count × 32 bytes remain before the set is grown to count points.
    r.RequireRecords(static_cast<std::uint64_t>(count), 32);
    ControlPoints.DisableEvents = true;
    ControlPoints.Clear();
    // Growing must be on for GrowTo and Put to add points. The stored flag then replaces it.
    ControlPoints.GrowingEnabled = true;
    ControlPoints.GrowTo(count);
    for (int i = 0; i < count; ++i) ControlPoints.Put(i, ReadPoint3D(r));
    ControlPoints.GrowingEnabled = r.ReadBool();
    ControlPoints.DisableEvents = false;
}

void TLine3D::SaveToStream(TStreamWriter& w) const {
    TObject3D::SaveToStream(w);
    w.WriteU16(ControlPoints.Count());
    for (const TPoint3D& p : ControlPoints.Points()) WritePoint3D(w, p);
    w.WriteBool(ControlPoints.GrowingEnabled);
}

void TLine3D::Assign(const TGraphicObject& source) {
    if (&source == this) return;
    TObject3D::Assign(source);
    const auto* src = dynamic_cast<const TLine3D*>(&source);
    if (!src) return;
    ControlPoints.DisableEvents = true;
    ControlPoints.Clear();
    ControlPoints.GrowingEnabled = true;
    // Putting at the current count appends, so the source's points are copied in order.
    for (const TPoint3D& p : src->ControlPoints.Points()) ControlPoints.Put(ControlPoints.Count(), p);
    ControlPoints.GrowingEnabled = src->ControlPoints.GrowingEnabled;
    ControlPoints.DisableEvents = false;
}

}  // namespace vornik
