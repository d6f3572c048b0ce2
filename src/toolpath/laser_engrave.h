#pragma once
// The raster engraving generator: scans the image of a bitmap object line by
// line over a grid set by the laser spot and writes runs or dots whose laser
// value follows the pixel darkness. Four kinds of NC curve: grey runs (76),
// grey dots (77), black-and-white runs (78) and black-and-white dots (79).
//
// The operation's parameters choose the mode: LayerPriority grey levels,
// KeepDown dots (else joined runs), DepthOrder vertical scan (else
// horizontal), SpiralOrZigZag one-way (else zig-zag), LeadAtMid the vector
// method, which does not exist.
#include <cstdint>

#include "config/reporting.h"
#include "geometry/box.h"
#include "model/bitmap_object.h"
#include "model/raster.h"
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
    bool SetupGrid();
    double X0 = 0, Y0 = 0, PitchX = 0, PitchY = 0, SpotRadius = 0;
    std::int32_t KindCode() const;

private:
    template <class Sink>
    bool Scan(Sink& sink, double totalLines, double doneBefore);

    TOpManagerField& op_;
    const TParametriOperazione& p_;
    const TRaster32& image_;
    TRect2D box_;
    IProgress& progress_;
    bool cancelled_ = false;
    double systemTol_;
};

}  // namespace vornik
