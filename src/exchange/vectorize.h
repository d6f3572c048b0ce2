#pragma once
// Turning a picture into drawing geometry: the picture is reduced to black and
// white by three colour thresholds, cleaned of small specks, handed to the
// tracer program pztr (a program of its own, started with an argument list in
// a private temporary folder, under a time limit), whose DXF answer is read
// back, placed on the picture's rectangle in the drawing, rid of tiny pieces
// and, when asked, refitted as lines and arcs.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/point.h"
#include "model/graphic_object.h"
#include "model/raster.h"

namespace vornik {

class IProgress;
class TBitmap2D;
class TPZ_01Cmp2D;

// ---- the black-and-white image ----

inline constexpr std::uint32_t kTraceDark = 0xFF000000u;   // opaque black
inline constexpr std::uint32_t kTraceLight = 0xFFFFFFFFu;  // opaque white
// See-through white marks, so that traced vectors show over the picture.
inline constexpr std::uint32_t kMarkDark = 0x7FFFFFFFu;
inline constexpr std::uint32_t kMarkLight = 0x2FFFFFFFu;

struct TThresholds {
    int Red = 128, Green = 127, Blue = 126;  // 0..255
};

// Every pixel whose red, green and blue are all strictly above their
// thresholds becomes light, every other dark; with `marking`, in the
// see-through marking colours instead of black and white.
TRaster32 ThresholdImage(const TRaster32& source, const TThresholds& thresholds, bool marking = false);
// Marking colours back to black (the dark mark) and white (everything else).
void NormaliseMarks(TRaster32& image);
// Slides a size x size window (size 1..8) over the image, rows from the top,
// columns from the left; a window holding black whose one-pixel ring (the
// part inside the image) is all white turns white. Removals count at once.
void RemoveBlackSpots(TRaster32& image, int size);
// The same with the colours exchanged: white holes ringed by black fill up.
void RemoveWhiteSpots(TRaster32& image, int size);
// The image as a binary PBM (P4): black where the pixel is kTraceDark.
std::string WritePbm(const TRaster32& image);

// ---- the tracer ----

struct TTracerOptions {
    double ErrorThreshold = 0.1;  // pixels; values not above 0 become 0.001
    int FilterIterations = 1;     // 0..5
    double CornerThreshold = 90;  // degrees, 0..180
    bool Centerline = false;      // centre lines of thin strokes instead of outlines
    std::optional<int> TurdSize;  // black or white areas of at most this many pixels are dropped
};

// The tracer's arguments after its name, ending with the output and the input file.
std::vector<std::string> TracerArguments(const TTracerOptions& options, const std::filesystem::path& output,
                                         const std::filesystem::path& input);

// The tracer beside the running program.
std::filesystem::path DefaultTracerPath();

struct TTracerRun {
    std::filesystem::path Program = DefaultTracerPath();
    std::chrono::milliseconds TimeLimit{120000};
    IProgress* Progress = nullptr;  // asked while the tracer runs; a stop request ends it
};

// ---- the whole run ----

// The line-and-arc refit: runs of points within 1.4 x Tolerance of a circle
// become arcs of a radius up to MaxRadius, the rest lines. MinRadius is kept
// for the sheet's field; the fit does not use it.
struct TArcRefit {
    double Tolerance = 0.1, MinRadius = 1, MaxRadius = 500;
};
// The refit from the sheet's three texts; nothing when one is not a number
// (then no refit is made) or a value is not above 0.
std::optional<TArcRefit> ArcRefitFromTexts(std::string_view tolerance, std::string_view minimum,
                                           std::string_view maximum);

// Where the picture lies in the drawing: the size of one pixel and the
// rectangle's lower-left corner.
struct TPicturePlace {
    double PixelWidth = 1, PixelHeight = 1;
    double Left = 0, Bottom = 0;
};
// From the bitmap object's box and its image's size.
TPicturePlace PicturePlaceOf(const TBitmap2D& bitmap);

struct TVectorizeRequest {
    TTracerOptions Tracer;
    double MinSize = 0.1;  // pieces whose box diagonal (in pixels) is below this are dropped
    TPicturePlace Place;
    std::optional<TArcRefit> Refit;
};

struct TTracedPath {
    std::vector<TPoint2D> Points;  // drawing coordinates; a closed path ends on its first point
    bool Closed = false;
};

enum class TVectorizeFailure : std::uint8_t { None, NotStarted, Failed, TimedOut, Cancelled, NothingTraced };

struct TVectorizeResult {
    TVectorizeFailure Failure = TVectorizeFailure::None;
    std::string Message;             // why it failed, one line
    int Traced = 0;                  // pieces the tracer gave
    int Points = 0;                  // their points
    int Removed = 0;                 // pieces below the size limit
    int Arcs = 0, Lines = 0;         // shapes of the refit
    std::vector<TTracedPath> Paths;  // the pieces kept, placed in the drawing
    // What accepting adds to the drawing: the paths as polylines, or with a
    // refit its lines and arcs.
    std::vector<std::unique_ptr<TObject2D>> Shapes;

    bool Ok() const { return Failure == TVectorizeFailure::None; }
};

// Traces a black-and-white image (kTraceDark is black). Never throws for a
// failing, hanging or silent tracer: the result says what went wrong and
// holds nothing; the temporary folder is gone either way.
TVectorizeResult Vectorize(const TRaster32& blackAndWhite, const TVectorizeRequest& request,
                           const TTracerRun& run = {});

// Adds the shapes to the drawing on `layer`, each with a new ID, and empties
// the list; returns how many were added.
int AddTraced(TPZ_01Cmp2D& drawing, std::vector<std::unique_ptr<TObject2D>>& shapes, std::uint8_t layer);

}  // namespace vornik
