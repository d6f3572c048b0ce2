#pragma once
// The one way a drawing of another program (DXF, SVG) or an image (BMP, JPEG,
// PNG) comes into a drawing component, for the window and the command line
// alike: read, then placed by origin, size and rotation.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "exchange/dxf_import.h"
#include "exchange/svg_import.h"
#include "geometry/matrix.h"
#include "model/drawing.h"

namespace vornik {

class TAppConfig;
class TVectFont;

// A file that cannot be imported, or a placement that cannot be made; the
// message names the file or the value and says why.
class EImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Which point of the imported geometry goes to the drawing origin.
enum class TImportOrigin : std::uint8_t {
    File,  // the file's own origin (0, 0)
    LowerLeft,
    UpperLeft,
    UpperRight,
    LowerRight,
    Centre,
    Point,  // TImportPlacement::OriginPoint, in the file's units
};

struct TImportPlacement {
    TImportOrigin Origin = TImportOrigin::File;
    TPoint2D OriginPoint;
    // The size of the geometry in drawing units (before the rotation): one of
    // them keeps the proportions, both set each axis. Nothing keeps the size.
    std::optional<double> Width, Height;
    double Rotation = 0;  // degrees, counter-clockwise (DXF and SVG)
    bool IsIdentity() const { return Origin == TImportOrigin::File && !Width && !Height && Rotation == 0; }
};

struct TImportOptions {
    TImportPlacement Placement;
    TSvgUnits SvgUnits = TSvgUnits::Document;
    bool DxfPolyInLA = false;               // light-weight polylines as lines and arcs
    int MaxCurveSeg = 200;                  // samples of an SVG elliptical arc
    const TVectFont* VectorFont = nullptr;  // DXF texts; none leaves them out
    bool MillimetreDrawing = true;          // images get their physical size in these units
    IProgress* Progress = nullptr;          // SVG; none shows nothing
};

// The reading options the configuration holds (SVG units, light-weight
// polylines, arc samples, drawing unit), with the program's stroke font.
TImportOptions ImportOptionsFrom(const TAppConfig& config);

enum class TImportKind : std::uint8_t { None, Dxf, Svg, Image };

// By the file name's extension (case-insensitive): .dxf, .svg/.svgz,
// .bmp/.jpg/.jpeg/.png.
TImportKind ImportKindOf(const std::filesystem::path& file);

struct TImportReport {
    TImportKind Kind = TImportKind::None;
    int DxfVersion = 0;
    TDXFCounters Counters;  // DXF entity counts
    int Objects = 0;        // objects added to the drawing
    bool Problems = false;  // something was skipped
    std::vector<std::string> Warnings;
    TRect2D Box = kEmptyRect2D;           // of what was imported, before the placement
    int PixelWidth = 0, PixelHeight = 0;  // images
    double DpiX = 0, DpiY = 0;            // images: the resolution the file states, 0 when none
    int BitsPerPixel = 0;                 // images: as the file stores them
    std::vector<std::int32_t> AddedIDs;   // the objects the import added, in file order
};

// The placement of geometry whose extents are `box` (normalised): the chosen
// origin goes to (0, 0) after scaling, and a rotation turns the geometry
// about that origin; with the file origin, a rotated geometry is moved so its
// lower-left corner lies at (0, 0). Throws EImportError for a size that is
// not above 0, or a size asked of geometry that has none on that axis.
TMatrix4 ImportPlacementMatrix(const TRect2D& box, const TImportPlacement& placement);

// Reads the file into the drawing (on the layers the file names, source
// blocks on the layer of their BLOCK entry) and places what it added.
// Warnings go to `sink` too. Throws EImportError naming the file when it
// cannot be read; what was read before an error stays in the drawing.
TImportReport ImportDrawing(const std::filesystem::path& file, const TImportOptions& options,
                            TPZ_01Cmp2D& drawing, IMessageSink* sink = nullptr);

// The placement of an import the user is still choosing (the window's import
// sheet): each Apply first takes the previous placement off the imported
// objects, so applying the same choices twice changes nothing, and Remove
// takes the whole import out of the drawing again.
class TImportPlacer {
public:
    TImportPlacer(TPZ_01Cmp2D& drawing, TImportReport report);

    const TImportReport& Report() const { return report_; }
    // The unplaced extents (normalised).
    const TRect2D& Box() const { return box_; }
    TImportPlacement Placement;
    // The scale factors the placement gives (EImportError for a size that
    // cannot be made, like Apply).
    TPoint2D ScaleFactors() const;
    // The point of the unplaced geometry that goes to the drawing origin.
    TPoint2D OriginPoint() const;
    // Places the imported objects as Placement says, replacing the placement
    // applied before. Throws EImportError (nothing moved) for a bad size.
    void Apply();
    // A point of the drawing as it is shown now becomes the origin: the
    // placement turns into a point origin and is applied.
    void SetOriginAt(const TPoint2D& shown);
    // Deletes the imported objects; the placer holds nothing afterwards.
    void Remove();
    const TMatrix4& Applied() const { return applied_; }

private:
    TPZ_01Cmp2D& drawing_;
    TImportReport report_;
    TRect2D box_;
    TMatrix4 applied_;
};

}  // namespace vornik
