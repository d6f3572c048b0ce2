#include "exchange/drawing_import.h"

#include <algorithm>
#include <cmath>

#include "config/app_config.h"
#include "config/number_format.h"
#include "exchange/drawing_adapters.h"
#include "model/bitmap_object.h"
#include "model/raster.h"
#include "model/vector_text.h"

namespace vornik {

namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

// A size of the placement: above 0 and finite, on an axis the geometry has.
double AxisScale(const std::optional<double>& size, double extent, const char* name) {
    if (!(*size > 0) || !std::isfinite(*size))
        throw EImportError(std::string("the ") + name + " must be more than 0, not " + FormatC("%g", *size));
    if (!(extent > 0)) throw EImportError(std::string("the imported geometry has no ") + name + " to scale");
    return *size / extent;
}

TRect2D Union(const TRect2D& a, const TRect2D& b) {
    return {{std::min(a.FirstEdge.X, b.FirstEdge.X), std::min(a.FirstEdge.Y, b.FirstEdge.Y)},
            {std::max(a.SecondEdge.X, b.SecondEdge.X), std::max(a.SecondEdge.Y, b.SecondEdge.Y)}};
}

}  // namespace

TImportOptions ImportOptionsFrom(const TAppConfig& config) {
    TImportOptions o;
    o.SvgUnits = config.SvgUserUnitMm ? TSvgUnits::Millimetres : TSvgUnits::Document;
    o.DxfPolyInLA = config.DxfPolyInLA;
    o.MaxCurveSeg = config.MaxCurveSeg;
    o.VectorFont = DefaultStrokeFont();
    o.MillimetreDrawing = config.Unit;
    return o;
}

TImportKind ImportKindOf(const std::filesystem::path& file) {
    const std::string ext = Lower(file.extension().string());
    if (ext == ".dxf") return TImportKind::Dxf;
    if (ext == ".svg" || ext == ".svgz") return TImportKind::Svg;
    if (ext == ".bmp" || ext == ".jpg" || ext == ".jpeg" || ext == ".png") return TImportKind::Image;
    return TImportKind::None;
}

TMatrix4 ImportPlacementMatrix(const TRect2D& boxIn, const TImportPlacement& p) {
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
    m.Scaling(sx, sy, 1).Translate(-o.X * sx, -o.Y * sy, 0);
    if (p.Rotation != 0) {
        m.Rotate(p.Rotation, true);
        if (p.Origin == TImportOrigin::File) {
            // The file's origin says nothing about where the turned geometry
            // lies: its lower-left corner goes to the origin.
            double minX = HUGE_VAL, minY = HUGE_VAL;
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
            if (dxf.Failed()) throw EImportError(name + ": " + dxf.ErrorText());
            dxf.ImportDrawing(target);
            report.DxfVersion = dxf.Version;
            report.Counters = dxf.Counters;
            report.Problems = dxf.Problems;
            break;
        }
        case TImportKind::Svg: {
            NullProgress none;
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
                throw EImportError(e.what());
            }
            // The file's resolution gives the image its size on paper; 96
            // dots per inch when it says none, as drawing programs take it.
            const double dpm = image.XDpm > 0 ? image.XDpm : 96 / 0.0254;
            const double dpmY = image.YDpm > 0 ? image.YDpm : dpm;
            const double unit = options.MillimetreDrawing ? 1000.0 : 1000.0 / 25.4;
            report.PixelWidth = image.Width;
            report.PixelHeight = image.Height;
            auto bitmap = std::make_unique<TBitmap2D>(
                -1, image, TPoint2D(0, 0), TPoint2D(image.Width / dpm * unit, image.Height / dpmY * unit));
            bitmap->Layer = static_cast<std::uint8_t>(drawing.CurrentLayer);
            target.AddObject(std::move(bitmap));
            break;
        }
        case TImportKind::None:
            break;
    }
    report.Objects = static_cast<int>(target.AddedIDs().size());
    bool first = true;
    for (std::int32_t id : target.AddedIDs()) {
        TObject2D* o = drawing.GetObject2D(id);
        if (!o) continue;
        o->UpdateExtension();
        const TRect2D b = RectNormalize(o->Box);
        report.Box = first ? b : Union(report.Box, b);
        first = false;
    }
    if (!options.Placement.IsIdentity() && !target.AddedIDs().empty()) {
        TMatrix4 m;
        try {
            m = ImportPlacementMatrix(report.Box, options.Placement);
        } catch (const EImportError& e) {
            throw EImportError(name + ": " + e.what());
        }
        if (!m.IsIdentity()) drawing.TransformObjects(target.AddedIDs(), m);
    }
    return report;
}

}  // namespace vornik
