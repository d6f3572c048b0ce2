/*
 * Holds operation parameters: the tool kind each operation kind needs, the tab list, the copy
 * grid, the raster options and the full parameter record with its deep copy and binary stream
 * form. WriteToStream and ReadFromStream walk the same fields in the same order. The reader gates
 * some blocks on the record's version string and clamps values the writer never makes. Whether a
 * tool record and a label block are streamed depends on Kind and the owned pointers, so a record
 * must be read into an object built for the same kind. PlanDepthPasses fills the pass fields from
 * a depth and a step.
 */
#include "machining/op_params.h"

#include <algorithm>
#include <cmath>

#include "geometry/exceptions.h"

namespace vornik {

bool IsLaserKind(int kind) {
    return kind == kOpLaserEngrave || kind == kOpLaserCut || kind == kOpLabels || kind == kOpLaserPocket;
}

// Every kind that is neither laser nor lathe, the generic one included, maps to a mill.
TToolKind ToolKindFor(int kind) {
    if (IsLaserKind(kind)) return TToolKind::Laser;
    if (kind == kOpLatheFinish || kind == kOpLatheRough) return TToolKind::Lathe;
    return TToolKind::Mill;
}

void TListaTab::WriteToStream(TStreamWriter& w) const {
    // The layout is the count, then for a non-empty list the width, thickness, Full and one zero
    // pad byte, then each tab as five doubles and two 32-bit integers.
    w.WriteI32(static_cast<std::int32_t>(Tabs.size()));
    if (!Tabs.empty()) {
        w.WriteDouble(Width);
        w.WriteDouble(Thickness);
        w.WriteU8(Full);
        w.WriteU8(0);
    }
    for (const auto& t : Tabs) {
        w.WriteDouble(t.CursorPoint.X);
        w.WriteDouble(t.CursorPoint.Y);
        w.WriteDouble(t.ChainPoint.X);
        w.WriteDouble(t.ChainPoint.Y);
        w.WriteDouble(t.ChainDistance);
        w.WriteI32(t.ChainId);
        w.WriteI32(t.SegmentIndex);
    }
}

void TListaTab::ReadFromStream(TStreamReader& r, std::string_view version) {
    Tabs.clear();
    try {
        const std::int32_t n = r.ReadI32();
        if (n < 0) r.Fail();
        if (n > 0) {
            Width = r.ReadDouble();
            // Records before PZ-002 hold only the width here; Thickness and Full keep their
            // previous values.
            if (!VersionLess(version, "PZ-002")) {
                Thickness = r.ReadDouble();
                Full = r.ReadU8();
                r.Skip(1);
            }
        }
        r.RequireRecords(static_cast<std::uint64_t>(n), TDatiTab::kStreamSize);
        for (std::int32_t i = 0; i < n; ++i) {
            TDatiTab t;
            t.CursorPoint = {r.ReadDouble(), r.ReadDouble()};
            t.ChainPoint = {r.ReadDouble(), r.ReadDouble()};
            t.ChainDistance = r.ReadDouble();
            t.ChainId = r.ReadI32();
            t.SegmentIndex = r.ReadI32();
            Tabs.push_back(t);
            // The parameter record goes on after the tabs: a stream that ends
            // here was cut short.
            if (r.AtEnd()) r.Fail();
        }
    } catch (...) {
        // A failed read leaves no tabs rather than a partial list, and the exception goes on to
        // the caller.
        Tabs.clear();
        throw;
    }
}

std::vector<TPlanePoint> TParamTrasforma::CopyOffsets(double systemTol) const {
    std::vector<TPlanePoint> offsets;
    // The grid has YStep rows by XStep columns, and the cell at zero offset is the original, so it
    // is skipped. XStep 3, YStep 2, XDelta 10 and YDelta 5 give (10,0), (20,0), (0,5), (10,5) and
    // (20,5). A step below 1 gives none. With YDelta 0, the whole first column is skipped.
    for (int a = 1; a <= YStep; ++a)
        for (int b = 1; b <= XStep; ++b) {
            const double dx = (b - 1) * XDelta, dy = (a - 1) * YDelta;
            if (std::fabs(dx) <= systemTol && std::fabs(dy) <= systemTol) continue;
            offsets.push_back({dx, dy});
        }
    return offsets;
}

void TRasterOptions::WriteToStream(TStreamWriter& w, std::uint8_t powerPercent) const {
    // Six bytes and a zero pad come first, then five floats: 27 bytes in all.
    for (std::uint8_t b : {DitherMethod, LaserMode, Invert, MinPower, MaxPower, powerPercent}) w.WriteU8(b);
    w.WriteU8(0);
    for (float f : {Overscan, BlankRapid, Brightness, Contrast, Gamma}) w.WriteSingle(f);
}

std::uint8_t TRasterOptions::ReadFromStream(TStreamReader& r) {
    // Values are read into a local and assigned only at the end, so a read that throws leaves this
    // object unchanged.
    TRasterOptions o;
    o.DitherMethod = r.ReadU8();
    o.LaserMode = r.ReadU8();
    o.Invert = r.ReadU8();
    o.MinPower = r.ReadU8();
    o.MaxPower = r.ReadU8();
    // Any nonzero byte reads as 1.
    const std::uint8_t powerPercent = r.ReadU8() != 0 ? 1 : 0;
    r.Skip(1);
    o.Overscan = r.ReadSingle();
    o.BlankRapid = r.ReadSingle();
    o.Brightness = r.ReadSingle();
    o.Contrast = r.ReadSingle();
    o.Gamma = r.ReadSingle();
    // Values no writer of ours makes (a damaged or foreign record) fall back
    // to the plain engraving rather than reach the generator.
    auto finite = [](float f) { return std::isfinite(f) ? f : 0.0f; };
    o.Overscan = std::max(0.0f, finite(o.Overscan));
    o.BlankRapid = std::max(0.0f, finite(o.BlankRapid));
    o.Brightness = std::clamp(finite(o.Brightness), -100.0f, 100.0f);
    o.Contrast = std::clamp(finite(o.Contrast), -100.0f, 100.0f);
    o.Gamma = std::max(0.0f, finite(o.Gamma));
    if (o.LaserMode > 2) o.LaserMode = 0;
    o.MinPower = std::min<std::uint8_t>(o.MinPower, 100);
    o.MaxPower = std::min<std::uint8_t>(o.MaxPower, 100);
    *this = o;
    return powerPercent;
}

TParametriOperazione::TParametriOperazione(std::uint8_t kind) : Kind(kind) {
    // Each non-generic kind starts with a new tool record from the library of its tool kind. The
    // generic kind has none, so its stream carries no tool block.
    if (kind != kOpGeneric) ToolData = TLibreriaUtBase(ToolKindFor(kind)).NewRecord();
    if (kind == kOpLabels) {
        Labels = std::make_unique<TEtichetta>(0);
        Labels->ForOperation = true;
    }
}

// Members are default-built first and then assigned, so a copy follows every rule of operator=.
TParametriOperazione::TParametriOperazione(const TParametriOperazione& other) { *this = other; }

TParametriOperazione& TParametriOperazione::operator=(const TParametriOperazione& other) {
    if (this == &other) return *this;
    // Copy every plain field, then deep-copy the owned objects.
    std::unique_ptr<TDatiUtBase> tool = other.ToolData ? other.ToolData->Clone() : nullptr;
    std::unique_ptr<TEtichetta> labels;
    if (other.Labels) {
        labels = std::make_unique<TEtichetta>(0);
        labels->Assign(*other.Labels);
    }
    // The transform fields come from the base's assignment. Each plain field added to the class
    // must be listed here as well as in the stream methods and ScalarFields, or copies lose it.
    TParamTrasforma::operator=(other);
    CompSide = other.CompSide;
    CompOffset = other.CompOffset;
    LeadInType = other.LeadInType;
    LeadOutType = other.LeadOutType;
    LeadInLength = other.LeadInLength;
    LeadOutLength = other.LeadOutLength;
    LeadAtMid = other.LeadAtMid;
    MaskArcs = other.MaskArcs;
    MaskDia = other.MaskDia;
    MaskTol = other.MaskTol;
    MarginX = other.MarginX;
    MarginY = other.MarginY;
    ZBottom = other.ZBottom;
    Resolution = other.Resolution;
    ParRough = other.ParRough;
    ZSafe = other.ZSafe;
    ZTop = other.ZTop;
    ZFeed = other.ZFeed;
    ZStep = other.ZStep;
    StockXY = other.StockXY;
    RoughCount = other.RoughCount;
    RoughStep = other.RoughStep;
    FinishCount = other.FinishCount;
    FinishStep = other.FinishStep;
    PassCount = other.PassCount;
    PassDepth = other.PassDepth;
    HasLastPass = other.HasLastPass;
    LastPassDepth = other.LastPassDepth;
    DepthOrder = other.DepthOrder;
    Method = other.Method;
    LayerPriority = other.LayerPriority;
    CutRules = other.CutRules;
    StepOver = other.StepOver;
    SpiralOrZigZag = other.SpiralOrZigZag;
    HatchAngle = other.HatchAngle;
    PocketType = other.PocketType;
    DrillCycle = other.DrillCycle;
    MakeTabs = other.MakeTabs;
    Tabs = other.Tabs;
    PocketEntry = other.PocketEntry;
    KeepDown = other.KeepDown;
    LatheHome = other.LatheHome;
    LatheGeo1 = other.LatheGeo1;
    LatheGeo2 = other.LatheGeo2;
    LatheEntryPt = other.LatheEntryPt;
    LatheExitPt = other.LatheExitPt;
    LatheEntry = other.LatheEntry;
    LatheExit = other.LatheExit;
    FinishFace = other.FinishFace;
    EmitG41G42 = other.EmitG41G42;
    Kind = other.Kind;
    MillRetract = other.MillRetract;
    MillRetractOn = other.MillRetractOn;
    CutOrder = other.CutOrder;
    Raster = other.Raster;
    PowerPercent = other.PowerPercent;
    ToolData = std::move(tool);
    Labels = std::move(labels);
    return *this;
}

void TParametriOperazione::WriteToStream(TStreamWriter& w, bool disabled) const {
    // The tool block comes first and only when ToolData is set; the reader takes it under the same
    // condition.
    if (ToolData) ToolData->WriteToStream(w, TToolStreamForm::Operation);
    w.WriteI32(CompSide);
    w.WriteDouble(CompOffset);
    w.WriteU8(LayerPriority);
    w.WriteI32(LeadInType);
    w.WriteDouble(LeadInLength);
    w.WriteI32(LeadOutType);
    w.WriteDouble(LeadOutLength);
    w.WriteU8(LeadAtMid);
    w.WriteU8(MakeTabs);
    Tabs.WriteToStream(w);
    for (double v : {ZSafe, ZTop, ZFeed, ZStep, StockXY}) w.WriteDouble(v);
    w.WriteI32(RoughCount);
    w.WriteDouble(RoughStep);
    w.WriteI32(FinishCount);
    w.WriteDouble(FinishStep);
    w.WriteI32(PassCount);
    w.WriteDouble(PassDepth);
    w.WriteI32(HasLastPass);
    w.WriteDouble(LastPassDepth);
    w.WriteU8(DepthOrder);
    w.WriteU8(Method);
    w.WriteDouble(StepOver);
    w.WriteU8(SpiralOrZigZag);
    w.WriteDouble(HatchAngle);
    w.WriteI32(PocketType);
    w.WriteI32(DrillCycle);
    w.WriteU8(MaskArcs);
    // Seven zero bytes follow MaskArcs; the reader skips them.
    w.WriteBytes(std::string(7, '\0'));
    w.WriteDouble(MaskDia);
    w.WriteDouble(MaskTol);
    w.WriteI16(CutRules);
    w.WriteI32(PocketEntry);
    std::uint16_t flags = 0;
    // Bit b of the flags holds bits[b], from KeepDown at bit 0 to FinishFace at bit 6. Bit 7 is
    // the disabled state, which is passed in rather than stored, and bit 8 is the retract switch.
    const std::uint8_t bits[] = {KeepDown, ParRough, LatheEntry, LatheExit, LatheHome, EmitG41G42, FinishFace};
    for (int b = 0; b < 7; ++b)
        if (bits[b]) flags |= static_cast<std::uint16_t>(1u << b);
    if (disabled) flags |= 1u << 7;
    if (MillRetractOn) flags |= 1u << 8;
    w.WriteU16(flags);
    for (double v : {MarginX, MarginY, ZBottom, Resolution}) w.WriteDouble(v);
    // The lathe values are stored as single precision, so they come back rounded.
    w.WriteSingle(static_cast<float>(LatheGeo1));
    w.WriteSingle(static_cast<float>(LatheGeo2));
    if (Kind == kOpLabels && Labels) Labels->SaveToStream(w);
    w.WriteSingle(static_cast<float>(MillRetract));
    // Byte 0 of the 28 reserved bytes holds the cut order, bytes 1..27 the
    // raster options (all zero: the engraving as it always was).
    w.WriteU8(CutOrder);
    Raster.WriteToStream(w, PowerPercent);
    w.WriteU8(XformOn);
    // The copy grid follows only when it is on, so a record with it off ends at the XformOn byte.
    if (XformOn) {
        w.WriteI32(XStep);
        w.WriteI32(YStep);
        w.WriteDouble(XDelta);
        w.WriteDouble(YDelta);
    }
}

bool TParametriOperazione::ReadFromStream(TStreamReader& r, std::string_view v, const TStreamContext& ctx) {
    try {
        if (ToolData) ToolData->ReadFromStream(r, TToolStreamForm::Operation);
        CompSide = r.ReadI32();
        CompOffset = r.ReadDouble();
        LayerPriority = r.ReadU8();
        // The lead and tab block exists from PZ-001 on; for older records the lead fields and tabs
        // keep what they held before the call.
        if (!VersionLess(v, "PZ-001")) {
            LeadInType = r.ReadI32();
            LeadInLength = r.ReadDouble();
            LeadOutType = r.ReadI32();
            LeadOutLength = r.ReadDouble();
            LeadAtMid = r.ReadU8();
            MakeTabs = r.ReadU8();
            // Records from PZ-001 through PZ-002 carry ten more bytes here, which WriteToStream
            // does not emit.
            if (!VersionLess(v, "PZ-001") && !VersionLess("PZ-002", v)) r.Skip(10);
            Tabs.ReadFromStream(r, v);
        }
        ZSafe = r.ReadDouble();
        ZTop = r.ReadDouble();
        ZFeed = r.ReadDouble();
        ZStep = r.ReadDouble();
        StockXY = r.ReadDouble();
        RoughCount = r.ReadI32();
        RoughStep = r.ReadDouble();
        FinishCount = r.ReadI32();
        FinishStep = r.ReadDouble();
        PassCount = r.ReadI32();
        PassDepth = r.ReadDouble();
        HasLastPass = r.ReadI32();
        LastPassDepth = r.ReadDouble();
        DepthOrder = r.ReadU8();
        Method = r.ReadU8();
        StepOver = r.ReadDouble();
        SpiralOrZigZag = r.ReadU8();
        HatchAngle = r.ReadDouble();
        PocketType = r.ReadI32();
        DrillCycle = r.ReadI32();
        MaskArcs = r.ReadU8();
        r.Skip(7);
        MaskDia = r.ReadDouble();
        MaskTol = r.ReadDouble();
        CutRules = r.ReadI16();
        PocketEntry = r.ReadI32();
        // In records before PZ-001 these bytes are consumed, but CutRules and PocketEntry are set
        // to 0.
        if (VersionLess(v, "PZ-001")) {
            CutRules = 0;
            PocketEntry = 0;
        }
        const std::uint16_t flags = r.ReadU16();
        std::uint8_t* bits[] = {&KeepDown, &ParRough, &LatheEntry, &LatheExit, &LatheHome, &EmitG41G42, &FinishFace};
        // Decoded with the same bit layout that WriteToStream uses.
        for (int b = 0; b < 7; ++b) *bits[b] = (flags >> b) & 1u;
        const bool disabled = (flags >> 7) & 1u;
        MillRetractOn = (flags >> 8) & 1u;
        MarginX = r.ReadDouble();
        MarginY = r.ReadDouble();
        ZBottom = r.ReadDouble();
        Resolution = r.ReadDouble();
        LatheGeo1 = r.ReadSingle();
        LatheGeo2 = r.ReadSingle();
        // A label operation without labels gets a fresh object to load into.
        if (Kind == kOpLabels) {
            if (!Labels) Labels = std::make_unique<TEtichetta>(0);
            Labels->LoadFromStream(r, ctx);
        }
        MillRetract = r.ReadSingle();
        // Records before PZ-3.6 get the retract switched off and its height set to the safe
        // height.
        if (VersionLess(v, "PZ-3.6")) {
            MillRetractOn = 0;
            MillRetract = ZSafe;
        }
        // The cut order in the first reserved byte; records made before it
        // hold 0 there, the method's own order. A value this program does not
        // know reads as that too. Then the raster options.
        CutOrder = r.ReadU8();
        if (CutOrder > 3) CutOrder = 0;
        PowerPercent = Raster.ReadFromStream(r);
        // The copy grid is read only for versions after PZ-003; for older ones the transform
        // fields stay as they were before the call.
        if (VersionLess("PZ-003", v)) {
            XformOn = r.ReadU8();
            if (XformOn) {
                XStep = r.ReadI32();
                YStep = r.ReadI32();
                XDelta = r.ReadDouble();
                YDelta = r.ReadDouble();
            }
        }
        // The disabled flag is returned, not stored. On a failure, fields read before it keep
        // their new values.
        return disabled;
    } catch (const ECADFileNotValid&) {
        // An invalid-file error is rethrown with the reader's default message; other exceptions
        // pass through unchanged.
        throw ECADFileNotValid(std::string(TStreamReader::kDefaultMessage));
    }
}

void TParametriOperazione::MarkPowerScale() {
    const TDatiLaser* laser = Laser();
    // PowerPercent is 1 when Laser() gives a record whose Power and PowerMin are both at most 100,
    // and 0 otherwise.
    PowerPercent = laser && laser->Power <= 100 && laser->PowerMin <= 100 ? 1 : 0;
}

std::vector<std::pair<const char*, double>> TParametriOperazione::ScalarFields() const {
    // Gives names and values as doubles, transform fields first. Tabs, raster options,
    // PowerPercent, tool and labels are not included.
    return {
        {"XStep", static_cast<double>(XStep)},
        {"YStep", static_cast<double>(YStep)},
        {"XDelta", static_cast<double>(XDelta)},
        {"YDelta", static_cast<double>(YDelta)},
        {"XformOn", static_cast<double>(XformOn)},
        {"CompSide", static_cast<double>(CompSide)},
        {"CompOffset", static_cast<double>(CompOffset)},
        {"LeadInType", static_cast<double>(LeadInType)},
        {"LeadInLength", static_cast<double>(LeadInLength)},
        {"LeadOutType", static_cast<double>(LeadOutType)},
        {"LeadOutLength", static_cast<double>(LeadOutLength)},
        {"LeadAtMid", static_cast<double>(LeadAtMid)},
        {"MaskArcs", static_cast<double>(MaskArcs)},
        {"MaskDia", static_cast<double>(MaskDia)},
        {"MaskTol", static_cast<double>(MaskTol)},
        {"MarginX", static_cast<double>(MarginX)},
        {"MarginY", static_cast<double>(MarginY)},
        {"ZBottom", static_cast<double>(ZBottom)},
        {"Resolution", static_cast<double>(Resolution)},
        {"ParRough", static_cast<double>(ParRough)},
        {"ZSafe", static_cast<double>(ZSafe)},
        {"ZTop", static_cast<double>(ZTop)},
        {"ZFeed", static_cast<double>(ZFeed)},
        {"ZStep", static_cast<double>(ZStep)},
        {"StockXY", static_cast<double>(StockXY)},
        {"RoughCount", static_cast<double>(RoughCount)},
        {"RoughStep", static_cast<double>(RoughStep)},
        {"FinishCount", static_cast<double>(FinishCount)},
        {"FinishStep", static_cast<double>(FinishStep)},
        {"PassCount", static_cast<double>(PassCount)},
        {"PassDepth", static_cast<double>(PassDepth)},
        {"HasLastPass", static_cast<double>(HasLastPass)},
        {"LastPassDepth", static_cast<double>(LastPassDepth)},
        {"DepthOrder", static_cast<double>(DepthOrder)},
        {"Method", static_cast<double>(Method)},
        {"LayerPriority", static_cast<double>(LayerPriority)},
        {"CutRules", static_cast<double>(CutRules)},
        {"StepOver", static_cast<double>(StepOver)},
        {"SpiralOrZigZag", static_cast<double>(SpiralOrZigZag)},
        {"HatchAngle", static_cast<double>(HatchAngle)},
        {"PocketType", static_cast<double>(PocketType)},
        {"DrillCycle", static_cast<double>(DrillCycle)},
        {"MakeTabs", static_cast<double>(MakeTabs)},
        {"PocketEntry", static_cast<double>(PocketEntry)},
        {"KeepDown", static_cast<double>(KeepDown)},
        {"LatheHome", static_cast<double>(LatheHome)},
        {"LatheGeo1", static_cast<double>(LatheGeo1)},
        {"LatheGeo2", static_cast<double>(LatheGeo2)},
        {"LatheEntry", static_cast<double>(LatheEntry)},
        {"LatheExit", static_cast<double>(LatheExit)},
        {"FinishFace", static_cast<double>(FinishFace)},
        {"EmitG41G42", static_cast<double>(EmitG41G42)},
        {"Kind", static_cast<double>(Kind)},
        {"MillRetract", static_cast<double>(MillRetract)},
        {"MillRetractOn", static_cast<double>(MillRetractOn)},
        {"CutOrder", static_cast<double>(CutOrder)},
    };
}

void TParametriOperazione::PlanDepthPasses(double top, double bottom, double step, bool noDepthPasses,
                                           double systemTol, double chainTol) {
    // One pass at full depth; PassDepth is left as it was.
    if (noDepthPasses) {
        PassCount = 1;
        HasLastPass = 0;
        return;
    }
    const double depth = std::fabs(top - bottom);
    // The step is rounded to four decimals. A step within systemTol of zero means one pass, and a
    // step past the depth is cut to it.
    double s = std::round(step * 10000) / 10000;
    if (std::fabs(s) <= systemTol) s = depth;
    s = std::min(std::fabs(s), depth);
    int n = 1;
    // depth/s is rounded to four decimals before truncation, so 5.99999 counts as 6 rather than 5.
    if (depth > 0 && s > 0) n = std::max(1, static_cast<int>(std::trunc(std::round(depth / s * 10000) / 10000)));
    // Depth 5 and step 2 give n 2, PassDepth 2 and a last pass of 1. Depth 6 and step 2 leave rest
    // 0 and no last pass. A rest at or below chainTol, including a tiny negative one from
    // rounding, gets no last pass.
    const double rest = depth - n * s;
    PassCount = n;
    PassDepth = (depth - rest) / n;
    if (rest > chainTol) {
        HasLastPass = 1;
        LastPassDepth = rest;
    } else {
        HasLastPass = 0;
    }
}

}  // namespace vornik
