#pragma once
// The raster engraving generator: scans the image of a bitmap object line by
// line over a grid set by the laser spot and writes runs or dots whose laser
// value follows the pixel darkness. Four kinds of NC curve: grey runs (76),
// grey dots (77), black-and-white runs (78) and black-and-white dots (79).
//
// The operation's parameters choose the mode: LayerPriority grey levels,
// KeepDown dots (else joined runs), DepthOrder vertical scan (else
// horizontal), SpiralOrZigZag one-way (else zig-zag), LeadAtMid the vector
// method, which does not exist. The raster options (TRasterOptions) adjust
// the tones, dither the black-and-white image on the spot's grid and, with
// an overscan or a blank-crossing length (or dithering), scan rows whose
// points each carry their own power, laser-off moves included: then every
// curve is of the grey run kind (76), the laser-off moves with power 0 and
// black-and-white burns with 255.
#include <cstdint>

#include "config/reporting.h"
#include "geometry/box.h"
#include "model/bitmap_object.h"
#include "model/raster.h"
#include "toolpath/dither.h"
#include "toolpath/generator.h"
#include "toolpath/operations.h"

namespace vornik {

// The text shown (caption key "406") when the vector method is chosen.
inline constexpr const char* kVectorMethodMissing = "Vectorial method is not yet implemented";

class TLaserEng {
public:
    // `image` covers the drawing rectangle `box` (any two opposite corners),
    // its row 0 at the top. Both must outlive the generator.
    TLaserEng(TOpManagerField& op, const TRaster32& image, const TRect2D& box, IProgress& progress,
              double systemTol);
    // The bitmap object's image over its box (its extension must be up to date).
    TLaserEng(TOpManagerField& op, const TBitmap2D& bitmap, IProgress& progress, double systemTol);

    // Replaces the operation's toolpath. Fails ("450" / "465") for the
    // vector method (with its notice), an image smaller than the laser spot
    // (with a notice) and a cancelled run; an empty image fails with
    // "twLaserEng" / "407". A failed run leaves the toolpath empty.
    TToolpathReport Run();

    // The grid, drawing units: pixel column c lies at X0 + c x PitchX, pixel
    // row r at Y0 + (H - 1 - r) x PitchY. Valid after Run (or SetupGrid).
    // W and H are the image's, or those of the spot's grid when a dithered
    // image was resampled onto it (GridWidth, GridHeight).
    bool SetupGrid();
    double X0 = 0, Y0 = 0, PitchX = 0, PitchY = 0, SpotRadius = 0;
    int GridWidth() const { return gridW_; }
    int GridHeight() const { return gridH_; }
    std::int32_t KindCode() const;
    // Black-and-white with a dithering method chosen.
    bool Dithering() const;
    // Rows are scanned with their laser-off moves in the paths (overscan,
    // blank crossing, dithering); not for dots.
    bool RowMode() const;
    // The image as it will burn, on the grid: grey levels after the tone
    // adjustments, and for black-and-white 0 (burnt) or 255. For previews.
    TGreyGrid BurnImage() const;

private:
    template <class Sink, class Levels>
    bool Scan(Sink& sink, const Levels& levels, double totalLines, double doneBefore);
    template <class Sink, class Levels>
    bool ScanRows(Sink& sink, const Levels& levels, double totalLines, double doneBefore);
    template <class Levels>
    bool Generate(const Levels& levels);
    // The power tags of grey levels: 255 - level, or the minimum to maximum
    // power span when one is set.
    void PrepareTags();

    TOpManagerField& op_;
    const TParametriOperazione& p_;
    const TRaster32& image_;
    TRect2D box_;
    IProgress& progress_;
    bool cancelled_ = false;
    double systemTol_;
    int gridW_ = 0, gridH_ = 0;
    std::array<std::int32_t, 256> tags_{};
};

}  // namespace vornik
