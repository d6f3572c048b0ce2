/*
 * Builds stroke glyphs and fonts from loaded stroke data, keeps the fonts in a process-wide
 * registry of numbered slots, and lays out and draws multi-line justified text with them. Fonts
 * enter through RegisterFontFromFile or RegisterFont, which refuse out-of-range or taken slots.
 * Text objects look their font up by index when loaded and write an index back when saved. Layout
 * runs from TextExtent (the measured, unjustified box) to TextExtension (that box shifted into the
 * corner box), which TextStrokes, ComputeExtension and OutlinePick all use. Measuring and drawing
 * share SplitLines, GlyphFor and MeasureLine, so both see the same lines, fallback glyphs and
 * depths.
 */
#include "model/vector_text.h"

#include <algorithm>
#include <mutex>
#include <string_view>

#include "config/reporting.h"
#include "geometry/exceptions.h"

namespace vornik {

VORNIK_DEFINE_GRAPHIC_CLASS(TJustifiedVectText2D)

// ---- glyphs and fonts ----

std::unique_ptr<TVectChar> TVectChar::FromGlyph(const StrokeGlyph& glyph) {
    auto c = std::make_unique<TVectChar>();
    // Extension starts from the first stroke that has points and is widened by each later one;
    // empty strokes are still kept but never change the box.
    bool first = true;
    for (const Stroke& s : glyph.strokes) {
        TPointsSet2D set(static_cast<int>(s.size()));
        // Putting at index Count() appends, so points keep their stroke order.
        for (const StrokePoint& p : s) set.Put(set.Count(), TPoint2D::Homogeneous(p.x, p.y, p.w));
        if (set.Count() > 0) {
            c->Extension = first ? set.Extension() : RectUnion(c->Extension, set.Extension());
            first = false;
        }
        c->Strokes.push_back(std::move(set));
    }
    return c;
}

const TVectChar& DefaultGlyph() {
    // Built on the first call only, and never freed, so every returned reference stays valid for
    // the rest of the process.
    static const TVectChar* glyph = [] {
        StrokeGlyph g;
        g.strokes.push_back({{0, 0, 1}, {0, 0.8, 1}});
        return TVectChar::FromGlyph(g).release();
    }();
    return *glyph;
}

std::unique_ptr<TVectFont> TVectFont::FromData(const StrokeFontData& data) {
    auto font = std::make_unique<TVectFont>();
    for (std::size_t i = 0; i < data.glyphs.size(); ++i)
        if (data.glyphs[i]) font->Chars[i] = TVectChar::FromGlyph(*data.glyphs[i]);
    return font;
}

// ---- registry ----

void TVectFontRegistry::CheckSlot(int index) const {
    // Valid slots are 0..512 (kSlots is 513).
    if (index < 0 || index >= kSlots)
        throw ECADOutOfBound("KernixRegisterFontFromFile: Out of bound registration index");
    // A taken slot is never replaced; Clear must run first.
    if (slots_[static_cast<std::size_t>(index)])
        throw ECADObjClassNotFound("KernixRegisterFontFromFile: Font index already allocated");
}

void TVectFontRegistry::RegisterFontFromFile(int index, const std::filesystem::path& file,
                                             IMessageSink* sink) {
    // The slot is checked before the file, so a bad index throws even when the file is missing.
    CheckSlot(index);
    std::error_code ec;
    // The error_code overload does not throw; any filesystem error counts as no regular file.
    if (!std::filesystem::is_regular_file(file, ec)) {
        if (sink) sink->Message(MessageKind::Error, "Error", "File not found!\r\n" + file.string());
        return;
    }
    try {
        // The slot is set only after FromData returns, so a load or build failure leaves it empty.
        slots_[static_cast<std::size_t>(index)] = TVectFont::FromData(LoadStrokeFontFile(file));
    } catch (const std::exception& e) {
        if (sink) sink->Message(MessageKind::Error, "Error", e.what());
    }
}

void TVectFontRegistry::RegisterFont(int index, std::unique_ptr<TVectFont> font) {
    CheckSlot(index);
    slots_[static_cast<std::size_t>(index)] = std::move(font);
}

int TVectFontRegistry::FindFontIndex(const TVectFont* font) const {
    // A null font skips the loop and always throws; otherwise this is a linear search over all
    // slots.
    for (int i = 0; font && i < kSlots; ++i)
        if (slots_[static_cast<std::size_t>(i)].get() == font) return i;
    throw ECADObjClassNotFound("KernixFindFontIndex: Font not found");
}

const TVectFont* TVectFontRegistry::FindFontByIndex(int index) const {
    const TVectFont* font =
        index >= 0 && index < kSlots ? slots_[static_cast<std::size_t>(index)].get() : nullptr;
    // An empty slot or an index out of range both fall back to the default font.
    if (!font) font = default_;
    if (!font) throw ECADObjClassNotFound("KernixFindFontByIndex: Font not registered");
    return font;
}

void TVectFontRegistry::Clear() {
    for (auto& s : slots_) s.reset();
    default_ = nullptr;
}

TVectFontRegistry& FontRegistry() {
    // Never destroyed, so the registry stays usable during static destruction.
    static TVectFontRegistry* registry = new TVectFontRegistry;
    return *registry;
}

void KernixRegisterFontFromFile(int index, const std::filesystem::path& file, IMessageSink* sink) {
    FontRegistry().RegisterFontFromFile(index, file, sink);
}
int KernixFindFontIndex(const TVectFont* font) {
    return FontRegistry().FindFontIndex(font);
}
const TVectFont* KernixFindFontByIndex(int index) {
    return FontRegistry().FindFontByIndex(index);
}

void RegisterStartupFonts(const std::filesystem::path& programFolder, IMessageSink* sink) {
    static std::once_flag once;
    // Later calls do nothing, even with another folder, which also avoids the "already allocated"
    // throw for slot 0.
    std::call_once(once, [&] { KernixRegisterFontFromFile(0, programFolder / "RomanC.fnd", sink); });
}

const TVectFont* DefaultStrokeFont() {
    try {
        return KernixFindFontByIndex(0);
    } catch (const EKernixException&) {
        return nullptr;
    }
}

// ---- text layout ----

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
// Advance of a space without a glyph, in glyph units: measuring and drawing
// use different values, as the stored drawings were laid out that way.
constexpr double kSpaceMeasure = 0.5;
constexpr double kSpaceDraw = 0.4;

// The lines of a text: a carriage return ends a line, a line feed right after it is skipped.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != kCarriageReturn) continue;
        lines.push_back(text.substr(start, i - start));
        // For example, "A\r\nB\rC" gives "A", "B", "C". A trailing carriage return adds an empty
        // last line, and a line feed on its own stays inside the line.
        if (i + 1 < text.size() && text[i + 1] == kLineFeed) ++i;
        start = i + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

// The glyph drawn for a character other than a glyphless space.
const TVectChar* GlyphFor(const TVectFont& font, char ch) {
    // The cast maps bytes above 127 to slots 128..255 instead of negative indices.
    const TVectChar* g = font.Glyph(static_cast<unsigned char>(ch));
    if (g) return g;
    // A space with no glyph gets only an advance; any other missing character draws the default
    // glyph.
    return ch == ' ' ? nullptr : &DefaultGlyph();
}

struct LineMeasure {
    double Width = 0;  // the sum of the advances, CharSpace included
    double Depth = 0;  // 1 - the lowest glyph bottom
};

LineMeasure MeasureLine(const TVectFont& font, std::string_view line, double charSpace) {
    LineMeasure m;
    for (char ch : line) {
        const TVectChar* g = GlyphFor(font, ch);
        if (!g) {
            m.Width += charSpace + kSpaceMeasure;
            continue;
        }
        m.Width += charSpace + g->Extension.SecondEdge.X;
        // The default glyph is left out of the depth. A glyph whose bottom is at -0.2 gives a
        // depth of 1.2, while a line of spaces only has a depth of 0.
        if (g != &DefaultGlyph()) m.Depth = std::max(m.Depth, 1 - g->Extension.FirstEdge.Y);
    }
    return m;
}

}  // namespace

TJustifiedVectText2D::TJustifiedVectText2D(std::int32_t id, const TPoint2D& corner1, const TPoint2D& corner2,
                                           double height, std::string text, const TVectFont* font)
    : TPrimitive2D(id, 2), Font(font), Height(height), Text(std::move(text)) {
    // The two corners become the control points that TextExtension justifies into.
    FillControlPoints(std::array{corner1, corner2}, false);
}

void TJustifiedVectText2D::SetCharSpace(double v) {
    CharSpace = v;
    UpdateExtension();
}

void TJustifiedVectText2D::SetInterLine(double v) {
    InterLine = v;
    UpdateExtension();
}

void TJustifiedVectText2D::SetText(std::string text) {
    Text = std::move(text);
    UpdateExtension();
}

TRect2D TJustifiedVectText2D::TextExtent() const {
    if (!Font) return kEmptyRect2D;
    double width = 0, bottom = 1;
    std::vector<std::string_view> lines = SplitLines(Text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        LineMeasure m = MeasureLine(*Font, lines[i], CharSpace);
        // Removes the CharSpace after the last character. For example, "AB" with glyph widths 0.6
        // and 0.7 and CharSpace 0.1 sums to 1.5 and measures 1.4. An empty line gives -0.1, which
        // max keeps at 0.
        width = std::max(width, m.Width - CharSpace);
        bottom -= m.Depth;
        // For example, line depths 1.2 and 1.0 with InterLine 0.02 give bottom = 1 - 1.2 - 0.02 -
        // 1.0 = -1.22; with Height 2 the box spans Y -2.44 to 2.
        if (i + 1 < lines.size()) bottom -= InterLine;
    }
    return Rect2D(0, Height * bottom, Height * width, Height);
}

TRect2D TJustifiedVectText2D::TextExtension() const {
    if (!Font || ControlPoints.Count() < 2) return kEmptyRect2D;
    // Normalizing lets the two corners be given in any order.
    TRect2D box = RectNormalize(TRect2D{ControlPoints.Get(0), ControlPoints.Get(1)});
    TRect2D ext = TextExtent();
    double dx, dy;
    // Any value other than right or centre justifies left; vertically, any value other than bottom
    // or middle aligns the tops.
    switch (HJustification) {
        case kJustifyRight:
            dx = box.SecondEdge.X - ext.SecondEdge.X;
            break;
        case kJustifyCentre:
            dx = (box.FirstEdge.X + box.SecondEdge.X) / 2 - (ext.FirstEdge.X + ext.SecondEdge.X) / 2;
            break;
        default:
            dx = box.FirstEdge.X - ext.FirstEdge.X;
            break;
    }
    switch (VJustification) {
        case kJustifyBottom:
            dy = box.FirstEdge.Y - ext.FirstEdge.Y;
            break;
        case kJustifyMiddle:
            dy = (box.FirstEdge.Y + box.SecondEdge.Y) / 2;
            break;
        default:
            dy = box.SecondEdge.Y - ext.SecondEdge.Y;
            break;
    }
    return Rect2D(ext.FirstEdge.X + dx, ext.FirstEdge.Y + dy, ext.SecondEdge.X + dx, ext.SecondEdge.Y + dy);
}

std::vector<std::vector<TPoint2D>> TJustifiedVectText2D::TextStrokes() const {
    std::vector<std::vector<TPoint2D>> strokes;
    if (!Font) return strokes;
    const TRect2D ext = TextExtension();
    const TMatrix4 m = GetModelTransform();
    const bool transformed = HasTransform();
    // The cell top is glyph Y = 1, so the first baseline sits one Height below the extension's
    // top.
    double y = ext.SecondEdge.Y - Height;
    for (std::string_view line : SplitLines(Text)) {
        double x = ext.FirstEdge.X;
        for (char ch : line) {
            const TVectChar* g = GlyphFor(*Font, ch);
            if (!g) {
                x += Height * (CharSpace + kSpaceDraw);
                continue;
            }
            for (const TPointsSet2D& s : g->Strokes) {
                std::vector<TPoint2D> pts;
                for (const TPoint2D& q : s.Points()) {
                    TPoint2D p(x + Height * q.X, y + Height * q.Y);
                    // Each point is placed in drawing units first and then passed through the
                    // model transformation when there is one.
                    pts.push_back(transformed ? m.TransformPoint2D(p) : p);
                }
                strokes.push_back(std::move(pts));
            }
            // The advance uses the glyph box's right edge, matching MeasureLine, so the drawn line
            // is as wide as the measured one.
            x += Height * (CharSpace + g->Extension.SecondEdge.X);
        }
        // One line's own height, as the extent counts it, so the drawn lines
        // fill the measured box exactly.
        y -= Height * (MeasureLine(*Font, line, CharSpace).Depth + InterLine);
    }
    return strokes;
}

void TJustifiedVectText2D::ComputeExtension() {
    TRect2D ext = TextExtension();
    // Without a font, TextExtension is already the empty box, so it is used as is.
    Box = HasTransform() && Font ? TransformBox2D(ext, GetModelTransform()) : ext;
}

int TJustifiedVectText2D::OutlinePick(const TPoint2D& p, double aperture, double& distance) {
    TRect2D e = TextExtension();
    const TPoint2D corners[] = {e.FirstEdge, Point2D(e.FirstEdge.X, e.SecondEdge.Y), e.SecondEdge,
                                Point2D(e.SecondEdge.X, e.FirstEdge.Y)};
    TMatrix4 m = GetModelTransform();
    double d = distance;
    int code = ClosedOutlinePick(corners, HasTransform() ? &m : nullptr, p, aperture, d);
    // Any code at or below kPickInBBox is reported as kPickInBBox, and the caller's distance is
    // left unchanged; only a closer hit writes it back.
    if (code <= kPickInBBox) return kPickInBBox;
    distance = d;
    return code;
}

void TJustifiedVectText2D::LoadFromStream(TStreamReader& r, const TStreamContext& ctx) {
    TPrimitive2D::LoadFromStream(r, ctx);
    std::int32_t length = r.ReadI32();
    // A negative length is refused before the cast, which would otherwise turn it into a huge
    // size.
    if (length < 0) r.Fail();
    Text = r.ReadString(static_cast<std::size_t>(length));
    storedFontIndex_ = r.ReadI32();
    HJustification = r.ReadU8();
    VJustification = r.ReadU8();
    DrawBox = r.ReadU8();
    Height = r.ReadDouble();
    InterLine = r.ReadDouble();
    CharSpace = r.ReadDouble();
    try {
        // storedFontIndex_ keeps the index read even when the lookup falls back to the default
        // font.
        Font = FontRegistry().FindFontByIndex(storedFontIndex_);
    } catch (const ECADObjClassNotFound&) {
        Font = nullptr;
        if (ctx.Sink) ctx.Sink->Message(MessageKind::Warning, "", "Font class not found. Font not assigned");
    }
}

void TJustifiedVectText2D::SaveToStream(TStreamWriter& w) const {
    TPrimitive2D::SaveToStream(w);
    // The fields are written in exactly the order LoadFromStream reads them; changing one side
    // alone breaks every stored drawing.
    w.WriteI32(static_cast<std::int32_t>(Text.size()));
    w.WriteBytes(Text);
    std::int32_t index = storedFontIndex_;
    try {
        if (Font) index = FontRegistry().FindFontIndex(Font);
    } catch (const ECADObjClassNotFound&) {
        // The default font stands in for an empty slot: keep the stored index.
    }
    w.WriteI32(index);
    w.WriteU8(HJustification);
    w.WriteU8(VJustification);
    w.WriteU8(DrawBox);
    w.WriteDouble(Height);
    w.WriteDouble(InterLine);
    w.WriteDouble(CharSpace);
}

void TJustifiedVectText2D::Assign(const TGraphicObject& source) {
    // Guards self-assignment, so nothing is read from an object while it is being overwritten.
    if (&source == this) return;
    TPrimitive2D::Assign(source);
    const auto* src = dynamic_cast<const TJustifiedVectText2D*>(&source);
    // A source that is not a text still has its base fields copied, and the text fields keep their
    // values.
    if (!src) return;
    Font = src->Font;
    HJustification = src->HJustification;
    VJustification = src->VJustification;
    Height = src->Height;
    CharSpace = src->CharSpace;
    InterLine = src->InterLine;
    Text = src->Text;
    DrawBox = src->DrawBox;
    storedFontIndex_ = src->storedFontIndex_;
}

}  // namespace vornik
