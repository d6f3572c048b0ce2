#pragma once
// Raster images placed in the drawing, and the 3D line.
#include "model/containers.h"
#include "model/primitives.h"
#include "model/raster.h"

namespace vornik {

class TBitmap2D : public TPrimitive2D {
    VORNIK_GRAPHIC_CLASS(TBitmap2D)
public:
    // The raster operation code of a plain copy.
    static constexpr std::int32_t kCopyRasterOp = 13369376;

    explicit TBitmap2D(std::int32_t id) : TPrimitive2D(id, 2) {}
    // Copies the image; the corners are two opposite corners of its rectangle.
    TBitmap2D(std::int32_t id, const TRaster32& image, const TPoint2D& corner1, const TPoint2D& corner2);

    TRaster32 Image;
    double Reserved1 = 0, Reserved2 = 0;
    std::int32_t RasterOp = kCopyRasterOp;
    float Alpha = 0.5f;  // opacity

    // The image as a complete 32-bit BMP file image, the two reserved doubles
    // and the raster code (from "CAD422" on), Alpha (after "PZ-3.2"; 0.5
    // before). A broken image throws ECADFileNotValid naming the problem.
    void LoadFromStream(TStreamReader& r, const TStreamContext& ctx) override;
    void SaveToStream(TStreamWriter& w) const override;
    void Assign(const TGraphicObject& source) override;

protected:
    // Picked by its box and control points only.
    int OutlinePick(const TPoint2D&, double, double&) override { return kPickInBBox; }
    int RequiredControlPoints() const override { return 2; }
};

// A line in space; its box is the X/Y projection of its points' 3D box.
class TLine3D : public TObject3D {
    VORNIK_GRAPHIC_CLASS(TLine3D)
public:
    explicit TLine3D(std::int32_t id);
    TLine3D(std::int32_t id, const TPoint3D& p1, const TPoint3D& p2);

    TPointsSet3D ControlPoints;

    void ComputeExtension() override;
    // The generic pick, then the open polyline of the projected points.
    int OnMe(const TPoint2D& p, double aperture, double& distance) override;
    // Point count (uint16), the points (32 bytes each: X, Y, Z, W), growing flag (1 byte).
    void LoadFromStream(TStreamReader& r, const TStreamContext& ctx) override;
    void SaveToStream(TStreamWriter& w) const override;
    void Assign(const TGraphicObject& source) override;
};

}  // namespace vornik
