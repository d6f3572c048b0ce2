/*
 * Brings a DXF, SVG or raster image file into a drawing and optionally moves the new objects into
 * place. ImportDrawing checks the file kind and hands the file to the matching reader through a
 * TDrawingImport target, which records the IDs it adds. It then joins the added objects' boxes
 * and, when a placement is given, transforms the objects by ImportPlacementMatrix. TImportPlacer
 * keeps that report so the same objects can be placed again later. Each Apply moves them by the
 * change from the last applied matrix, and Remove deletes them.
 */
#include "exchange/drawing_import.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>

#include "config/app_config.h"
#include "config/number_format.h"
#include "exchange/drawing_adapters.h"
#include "model/bitmap_object.h"
#include "model/raster.h"
#include "model/vector_text.h"

namespace vornik {

namespace {

// ASCII-only lower-casing.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

// A size of the placement: above 0 and finite, on an axis the geometry has.
double AxisScale(const std::optional<double>& size, double extent, const char* name) {
    // !(size > 0) also rejects NaN, and the optional must hold a value. Example: a width of 100
    // over geometry 50 wide gives a scale of 2.
    if (!(*size > 0) || !std::isfinite(*size))
        throw EImportError(std::string("the ") + name + " must be more than 0, not " + FormatC("%g", *size));
    // Geometry of zero width, such as a vertical line, cannot be scaled to a width.
    if (!(extent > 0)) throw EImportError(std::string("the imported geometry has no ") + name + " to scale");
    return *size / extent;
}

// Expects both boxes normalised, with the first edge at the lower left.
TRect2D Union(const TRect2D& a, const TRect2D& b) {
    return {{std::min(a.FirstEdge.X, b.FirstEdge.X), std::min(a.FirstEdge.Y, b.FirstEdge.Y)},
            {std::max(a.SecondEdge.X, b.SecondEdge.X), std::max(a.SecondEdge.Y, b.SecondEdge.Y)}};
}

// The bits per pixel a BMP, PNG or JPEG file stores, from its header; 0 when
// the header does not say (the image itself was read already).
int StoredBitsPerPixel(const std::filesystem::path& file) {
    // Reads at most 32 bytes; a shorter file is judged by what gcount reports.
    std::ifstream in(file, std::ios::binary);
    std::array<unsigned char, 32> h{};
    in.read(reinterpret_cast<char*>(h.data()), h.size());
    const auto got = in.gcount();
    // BMP: the 16-bit little-endian bit count at offset 28.
    if (got >= 30 && h[0] == 'B' && h[1] == 'M') return h[28] | (h[29] << 8);
    if (got >= 26 && h[0] == 0x89 && h[1] == 'P' && h[2] == 'N' && h[3] == 'G') {
        // Bit depth times the channels of the colour type.
        const int depth = h[24];
        // Example: depth 8 with colour type 6 gives 32; type 3 is a palette index, so its depth
        // stands alone.
        switch (h[25]) {
            case 0:
                return depth;
            case 2:
                return depth * 3;
            case 3:
                return depth;
            case 4:
                return depth * 2;
            case 6:
                return depth * 4;
            default:
                return 0;
        }
    }
    // A JPEG is reported as 24 bits from its start marker alone.
    if (got >= 2 && h[0] == 0xFF && h[1] == 0xD8) return 24;
    return 0;
}

// The inverse of a placement (scaling, rotation, translation in the plane).
// The general inverse gives up on small determinants, and an image placed in
// inches at 300 dots per inch has one of about 1e-5.
TMatrix4 InverseAffine2D(const TMatrix4& m) {
    // Row-vector form: the 2×2 part sits in rows 0 and 1, and the translation in row 3.
    const double a = m.M[0][0], b = m.M[0][1], c = m.M[1][0], d = m.M[1][1];
    const double tx = m.M[3][0], ty = m.M[3][1];
    const double det = a * d - b * c;
    TMatrix4 r;
    // A zero or non-finite determinant returns the default-constructed matrix.
    if (det == 0 || !std::isfinite(det)) return r;
    r.M[0][0] = d / det;
    r.M[0][1] = -b / det;
    r.M[1][0] = -c / det;
    r.M[1][1] = a / det;
    // The translation is −t·A⁻¹. Example: scale 2 then move (10, 0) inverts to scale 0.5 and move
    // (−5, 0).
    r.M[3][0] = -(tx * r.M[0][0] + ty * r.M[1][0]);
    r.M[3][1] = -(tx * r.M[0][1] + ty * r.M[1][1]);
    return r;
}

}  // namespace

TImportOptions ImportOptionsFrom(const TAppConfig& config) {
    TImportOptions o;
    o.SvgUnits = config.SvgUserUnitMm ? TSvgUnits::Millimetres : TSvgUnits::Document;
    o.DxfPolyInLA = config.DxfPolyInLA;
    o.MaxCurveSeg = config.MaxCurveSeg;
    // The vector font is always the default stroke font, not a configured one.
    o.VectorFont = DefaultStrokeFont();
    o.MillimetreDrawing = config.Unit;
    return o;
}

TImportKind ImportKindOf(const std::filesystem::path& file) {
    // Example: "Plan.SVGZ" is read as SVG; any other extension, or none, gives None.
    const std::string ext = Lower(file.extension().string());
    if (ext == ".dxf") return TImportKind::Dxf;
    if (ext == ".svg" || ext == ".svgz") return TImportKind::Svg;
    if (ext == ".bmp" || ext == ".jpg" || ext == ".jpeg" || ext == ".png") return TImportKind::Image;
    return TImportKind::None;
}

TMatrix4 ImportPlacementMatrix(const TRect2D& boxIn, const TImportPlacement& p) {
    // Normalised first, so a box given with swapped corners measures positive.
    const TRect2D box = RectNormalize(boxIn);
    const double w = box.SecondEdge.X - box.FirstEdge.X, h = box.SecondEdge.Y - box.FirstEdge.Y;
    double sx = 1, sy = 1;
    if (p.Width) sx = AxisScale(p.Width, w, "width");
    if (p.Height) sy = AxisScale(p.Height, h, "height");
    // One size keeps the proportions.
    if (p.Width && !p.Height) sy = sx;
    if (p.Height && !p.Width) sx = sy;
    if (!std::isfinite(p.Rotation)) throw EImportError("the rotation must be a number of degrees");
    TPoint2D o(0, 0);
    // o is the point of the file's geometry that ends up at the drawing's origin; File leaves it
    // at (0,0).
    switch (p.Origin) {
        case TImportOrigin::File:
            break;
        case TImportOrigin::LowerLeft:
            o = box.FirstEdge;
            break;
        case TImportOrigin::UpperLeft:
            o = {box.FirstEdge.X, box.SecondEdge.Y};
            break;
        case TImportOrigin::UpperRight:
            o = box.SecondEdge;
            break;
        case TImportOrigin::LowerRight:
            o = {box.SecondEdge.X, box.FirstEdge.Y};
            break;
        case TImportOrigin::Centre:
            o = {(box.FirstEdge.X + box.SecondEdge.X) / 2, (box.FirstEdge.Y + box.SecondEdge.Y) / 2};
            break;
        case TImportOrigin::Point:
            o = p.OriginPoint;
            break;
    }
    // Scaling acts first, so the origin moves with it.
    TMatrix4 m;
    // Example: box (10,20)–(30,40) with the LowerLeft origin and scale 2 sends (10,20) to (0,0)
    // and (30,40) to (40,40).
    m.Scaling(sx, sy, 1).Translate(-o.X * sx, -o.Y * sy, 0);
    if (p.Rotation != 0) {
        m.Rotate(p.Rotation, true);
        if (p.Origin == TImportOrigin::File) {
            // The file's origin says nothing about where the turned geometry
            // lies: its lower-left corner goes to the origin.
            double minX = HUGE_VAL, minY = HUGE_VAL;
            // All four corners are turned, since after a rotation any of them can be the lowest in
            // x or y.
            for (const TPoint2D& c :
                 {box.FirstEdge, box.SecondEdge, TPoint2D(box.FirstEdge.X, box.SecondEdge.Y),
                  TPoint2D(box.SecondEdge.X, box.FirstEdge.Y)}) {
                const TPoint2D t = m.TransformPoint2D(c);
                minX = std::min(minX, t.X);
                minY = std::min(minY, t.Y);
            }
            m.Translate(-minX, -minY, 0);
        }
    }
    return m;
}

TImportReport ImportDrawing(const std::filesystem::path& file, const TImportOptions& options,
                            TPZ_01Cmp2D& drawing, IMessageSink* sink) {
    TImportReport report;
    report.Kind = ImportKindOf(file);
    const std::string name = file.string();
    // Checks run in order: kind, then existence, then rotation of images, so nothing is read for a
    // request that will be refused.
    if (report.Kind == TImportKind::None)
        throw EImportError(name + ": unknown file kind (expected .dxf, .svg, .svgz, .bmp, .jpg or .png)");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) throw EImportError(name + ": cannot open the file");
    if (report.Kind == TImportKind::Image && options.Placement.Rotation != 0)
        throw EImportError(name + ": only DXF and SVG drawings can be rotated");
    TDrawingImport target(drawing);
    switch (report.Kind) {
        case TImportKind::Dxf: {
            TDXF2DImport dxf(file, sink);
            dxf.PolyInLA = options.DxfPolyInLA;
            dxf.VectorFont = options.VectorFont;
            // Options are set before the failure check, and a failed read throws before anything
            // reaches the drawing.
            if (dxf.Failed()) throw EImportError(name + ": " + dxf.ErrorText());
            dxf.ImportDrawing(target);
            report.DxfVersion = dxf.Version;
            report.Counters = dxf.Counters;
            report.Problems = dxf.Problems;
            break;
        }
        case TImportKind::Svg: {
            NullProgress none;
            // Progress is optional; a null one is replaced by a reporter that does nothing.
            IProgress& progress = options.Progress ? *options.Progress : none;
            const TSvgImportResult r =
                ImportSvgFile(file, target, progress, options.MaxCurveSeg, sink, options.SvgUnits);
            if (r.Failed) throw EImportError(name + ": " + r.Error);
            report.Warnings = r.Warnings;
            report.Problems = !r.Warnings.empty();
            break;
        }
        case TImportKind::Image: {
            TRaster32 image;
            try {
                image = LoadImageFile(file);
            } catch (const EImageNotValid& e) {
                // Image errors are rethrown as EImportError, so callers catch one type for every
                // kind of file.
                throw EImportError(e.what());
            }
            // The file's resolution gives the image its size on paper; 96
            // dots per inch when it says none, as drawing programs take it.
            const double dpm = image.XDpm > 0 ? image.XDpm : 96 / 0.0254;
            const double dpmY = image.YDpm > 0 ? image.YDpm : dpm;
            // Drawing units per metre: 1000 for millimetres, otherwise about 39.37 for inches.
            // Example: 960 pixels at 96 dpi is 0.254 m, which is 254 mm or 10 inches wide.
            const double unit = options.MillimetreDrawing ? 1000.0 : 1000.0 / 25.4;
            report.PixelWidth = image.Width;
            report.PixelHeight = image.Height;
            // The reported resolution is the file's own, so it is 0 when the file gave none,
            // unlike the 96 dpi used for sizing.
            report.DpiX = image.XDpm * 0.0254;
            report.DpiY = image.YDpm * 0.0254;
            report.BitsPerPixel = StoredBitsPerPixel(file);
            auto bitmap = std::make_unique<TBitmap2D>(
                -1, image, TPoint2D(0, 0), TPoint2D(image.Width / dpm * unit, image.Height / dpmY * unit));
            // The image goes on the drawing's current layer.
            bitmap->Layer = static_cast<std::uint8_t>(drawing.CurrentLayer);
            target.AddObject(std::move(bitmap));
            break;
        }
        case TImportKind::None:
            break;
    }
    // Objects and AddedIDs come from what the target recorded, whichever reader ran.
    report.Objects = static_cast<int>(target.AddedIDs().size());
    report.AddedIDs.assign(target.AddedIDs().begin(), target.AddedIDs().end());
    // The box is the union of the normalised boxes of the added objects still found in the
    // drawing; first makes the first box the starting value.
    bool first = true;
    for (std::int32_t id : target.AddedIDs()) {
        TObject2D* o = drawing.GetObject2D(id);
        if (!o) continue;
        // Extents are brought up to date before Box is read.
        o->UpdateExtension();
        const TRect2D b = RectNormalize(o->Box);
        report.Box = first ? b : Union(report.Box, b);
        first = false;
    }
    // Placement runs only when it differs from the identity and something was added. If a bad size
    // throws here, the objects are already in the drawing.
    if (!options.Placement.IsIdentity() && !target.AddedIDs().empty()) {
        TMatrix4 m;
        try {
            m = ImportPlacementMatrix(report.Box, options.Placement);
        } catch (const EImportError& e) {
            // The error is thrown again with the file name in front.
            throw EImportError(name + ": " + e.what());
        }
        if (!m.IsIdentity()) drawing.TransformObjects(target.AddedIDs(), m);
    }
    return report;
}

// box_ normalises the report's box once, as the frame for every later placement.
TImportPlacer::TImportPlacer(TPZ_01Cmp2D& drawing, TImportReport report)
    : drawing_(drawing), report_(std::move(report)), box_(RectNormalize(report_.Box)) {}

// Same scale rule as ImportPlacementMatrix, returned as (sx, sy); it throws EImportError on a bad
// size.
TPoint2D TImportPlacer::ScaleFactors() const {
    const double w = box_.SecondEdge.X - box_.FirstEdge.X, h = box_.SecondEdge.Y - box_.FirstEdge.Y;
    double sx = 1, sy = 1;
    if (Placement.Width) sx = AxisScale(Placement.Width, w, "width");
    if (Placement.Height) sy = AxisScale(Placement.Height, h, "height");
    if (Placement.Width && !Placement.Height) sy = sx;
    if (Placement.Height && !Placement.Width) sx = sy;
    return {sx, sy};
}

// The origin in the file's coordinates, before any placement. The last return is reached only for
// a value outside the enum.
TPoint2D TImportPlacer::OriginPoint() const {
    const TRect2D& b = box_;
    switch (Placement.Origin) {
        case TImportOrigin::File:
            return {0, 0};
        case TImportOrigin::LowerLeft:
            return b.FirstEdge;
        case TImportOrigin::UpperLeft:
            return {b.FirstEdge.X, b.SecondEdge.Y};
        case TImportOrigin::UpperRight:
            return b.SecondEdge;
        case TImportOrigin::LowerRight:
            return {b.SecondEdge.X, b.FirstEdge.Y};
        case TImportOrigin::Centre:
            return {(b.FirstEdge.X + b.SecondEdge.X) / 2, (b.FirstEdge.Y + b.SecondEdge.Y) / 2};
        case TImportOrigin::Point:
            return Placement.OriginPoint;
    }
    return {0, 0};
}

void TImportPlacer::Apply() {
    const TMatrix4 m = ImportPlacementMatrix(box_, Placement);  // throws before anything moves
    // One pass with the change from the placement shown to the new one; the
    // first apply is the very matrix the command line uses.
    const TMatrix4 step = applied_.IsIdentity() ? m : InverseAffine2D(applied_) * m;
    // Example: with scale 2 applied and scale 3 asked for, the step undoes scale 2 and then scales
    // by 3, a net scale of 1.5.
    if (!step.IsIdentity() && !report_.AddedIDs.empty()) drawing_.TransformObjects(report_.AddedIDs, step);
    // applied_ records the placement now shown, which the next Apply and SetOriginAt measure from.
    applied_ = m;
}

void TImportPlacer::SetOriginAt(const TPoint2D& shown) {
    // Maps a shown point back into file coordinates. Example: with a shift of (5, 0) applied,
    // clicking (15, 3) sets the origin at (10, 3), and Apply then places the objects with it.
    const TPoint2D p = InverseAffine2D(applied_).TransformPoint2D(shown);
    Placement.Origin = TImportOrigin::Point;
    Placement.OriginPoint = p;
    Apply();
}

void TImportPlacer::Remove() {
    for (std::int32_t id : report_.AddedIDs)
        if (drawing_.GetObject(id)) drawing_.DeleteObject(id);
    // With no IDs left and applied_ reset, a later Apply moves nothing.
    report_.AddedIDs.clear();
    applied_.SetIdentity();
}

}  // namespace vornik
