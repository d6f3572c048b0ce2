#pragma once
// The parameter record of a machining operation: the tool or laser setting,
// compensation, leads, Z levels, passes, methods, tabs, raster options and
// the step-and-repeat transform, with the stream layout of every file version.
#include "machining/tool_library.h"
#include "model/graphic_object.h"
#include "model/label.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace vornik {

// Operation kinds, stored as one byte.
enum : std::uint8_t {
    kOpContour = 1,
    kOpPocket = 2,
    kOpDrill = 3,
    kOpParallel = 5,
    kOpLatheFinish = 7,
    kOpLaserEngrave = 8,
    kOpLaserCut = 9,
    kOpGeneric = 10,
    kOpLatheRough = 11,
    kOpLabels = 12,
    kOpLaserPocket = 13,
};

bool IsLaserKind(int kind);
TToolKind ToolKindFor(int kind);

// One tab: where the user pointed and the nearest point of the chains.
struct TDatiTab {
    TPlanePoint CursorPoint{0, 0};
    TPlanePoint ChainPoint{0, 0};
    double ChainDistance = 0;
    std::int32_t ChainId = 0;
    std::int32_t SegmentIndex = 0;
    std::int32_t WorkIndex = 0;   // working value of the path cutter; not stored
    std::int32_t MarkerId = 0;    // the marker in the drawing; not stored
    static constexpr std::size_t kStreamSize = 48;
};

struct TListaTab {
    std::vector<TDatiTab> Tabs;
    double Width = 1, Thickness = 1;
    std::uint8_t Full = 1;

    void WriteToStream(TStreamWriter& w) const;
    // Throws ECADFileNotValid and leaves the list empty on a short stream.
    void ReadFromStream(TStreamReader& r, std::string_view version);
};

struct TParamTrasforma {
    std::int32_t XStep = 1, YStep = 1;
    double XDelta = 0, YDelta = 0;
    std::uint8_t XformOn = 0;

    // The (dx, dy) of every copy, row by row, the original (0, 0) left out.
    std::vector<TPlanePoint> CopyOffsets(double systemTol) const;
};

// How a raster engraving turns the image into laser moves, and how a laser
// operation switches its laser on. Every value zero is the engraving as it
// always was (fixed threshold, no overscan, the post's own laser code, grey
// levels straight to power), so records written before these options read
// back unchanged.
struct TRasterOptions {
    // 0 fixed threshold; then the dithering methods (see toolpath/dither.h).
    std::uint8_t DitherMethod = 0;
    // 0 the post's choice; 1 constant power (M3); 2 dynamic power (M4).
    std::uint8_t LaserMode = 0;
    std::uint8_t Invert = 0;
    // Grey mode: the power of the lightest and darkest burnt pixel, percent
    // of the operation's power (a maximum of 0 means 100).
    std::uint8_t MinPower = 0, MaxPower = 0;
    // Laser-off run-up before and after every row, drawing units.
    float Overscan = 0;
    // Blank stretches inside a row, and moves to the next row, longer than
    // this are crossed by a rapid (with a fresh overscan); 0 crosses every
    // one with the laser off at the engraving speed.
    float BlankRapid = 0;
    // Tone adjustments: brightness and contrast in percent (-100..100),
    // gamma 0 meaning 1.
    float Brightness = 0, Contrast = 0, Gamma = 0;

    // Stored in bytes 1..27 of the 28 reserved bytes after MillRetract.
    static constexpr std::size_t kStreamSize = 27;
    // `powerPercent` (TParametriOperazione::PowerPercent) shares the block.
    void WriteToStream(TStreamWriter& w, std::uint8_t powerPercent) const;
    // Returns the power-percent byte.
    std::uint8_t ReadFromStream(TStreamReader& r);
    // Overscan or blank crossing asked for: rows become one path each.
    bool RowMode() const { return Overscan > 0 || BlankRapid > 0; }
    bool ToneIsIdentity() const {
        return Invert == 0 && Brightness == 0 && Contrast == 0 && (Gamma == 0 || Gamma == 1);
    }
    bool operator==(const TRasterOptions&) const = default;
};

class TParametriOperazione : public TParamTrasforma {
public:
    explicit TParametriOperazione(std::uint8_t kind);
    TParametriOperazione(const TParametriOperazione& other);
    TParametriOperazione& operator=(const TParametriOperazione& other);

    std::unique_ptr<TDatiUtBase> ToolData;  // none for kind 10
    std::int32_t CompSide = 0;              // 0 off, -1 outside, +1 inside
    double CompOffset = 0;
    std::int32_t LeadInType = 0, LeadOutType = 0;  // 0 none, 1 straight, 2 arc
    double LeadInLength = 0, LeadOutLength = 0;
    std::uint8_t LeadAtMid = 0;
    std::uint8_t MaskArcs = 0;
    double MaskDia = 0, MaskTol = 0;
    double MarginX = 0, MarginY = 0, ZBottom = 0, Resolution = 0;
    std::uint8_t ParRough = 0;
    double ZSafe = 0, ZTop = 0, ZFeed = 0, ZStep = 0, StockXY = 0;
    std::int32_t RoughCount = 0;
    double RoughStep = 0;
    std::int32_t FinishCount = 0;
    double FinishStep = 0;
    std::int32_t PassCount = 0;
    double PassDepth = 0;
    std::int32_t HasLastPass = 0;
    double LastPassDepth = 0;
    std::uint8_t DepthOrder = 0, Method = 0, LayerPriority = 0;
    std::int16_t CutRules = 0;
    double StepOver = 0;
    std::uint8_t SpiralOrZigZag = 0;
    double HatchAngle = 0;
    std::int32_t PocketType = 0, DrillCycle = 0;
    std::uint8_t MakeTabs = 0;
    TListaTab Tabs;
    std::int32_t PocketEntry = 0;
    std::uint8_t KeepDown = 0, LatheHome = 0;
    double LatheGeo1 = 0, LatheGeo2 = 0;
    TPlanePoint LatheEntryPt{0, 0}, LatheExitPt{0, 0};
    std::uint8_t LatheEntry = 0, LatheExit = 0, FinishFace = 0, EmitG41G42 = 0;
    std::uint8_t Kind = 0;
    std::unique_ptr<TEtichetta> Labels;  // kind 12 only
    double MillRetract = 0;
    std::uint8_t MillRetractOn = 0;
    // Laser cut and pocket: 0 the method's own order, 1 as drawn, 2 inner
    // contours first, 3 inner first on a short tour (see toolpath/cut_order.h).
    std::uint8_t CutOrder = 0;
    TRasterOptions Raster;

    // Marks the laser power as a percentage when the setting reads as one (no
    // power above 100); a setting of an older library, with S values, keeps
    // them as such.
    void MarkPowerScale();
    // 1: the laser setting's power is a percentage, written on the post's
    // 0 .. MaxS range. 0 (every operation made before powers were
    // percentages): the power is the S value itself, as it always was.
    std::uint8_t PowerPercent = 0;

    // The laser setting, or null for other tools.
    const TDatiLaser* Laser() const { return dynamic_cast<const TDatiLaser*>(ToolData.get()); }

    void WriteToStream(TStreamWriter& w, bool disabled) const;
    // Reads a record stored under file tag `version`; returns the operation's
    // disabled state. Throws ECADFileNotValid ("LoadFromStream: Invalid
    // stream.") on a short or broken stream.
    bool ReadFromStream(TStreamReader& r, std::string_view version, const TStreamContext& ctx);

    // Every scalar field (those of the transform too) by its name, in
    // declaration order, for reports.
    std::vector<std::pair<const char*, double>> ScalarFields() const;

    // Depth passes for the milling sheets: top and bottom of the cut and the
    // step. With `noDepthPasses` (a post without Z) one pass.
    void PlanDepthPasses(double top, double bottom, double step, bool noDepthPasses, double systemTol,
                         double chainTol);
};

}  // namespace vornik
