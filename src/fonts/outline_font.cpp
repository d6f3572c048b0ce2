/*
 * Resolves a font request to a scalable font face and turns its glyphs into flattened contours.
 * TFontSpec::Parse reads the request as a file path or as "Family:Style". The TOutlineFont
 * constructor either checks that file or asks fontconfig for a face, opens it with FreeType, and
 * picks a Unicode character map. Glyph loads one glyph unscaled and walks its outline through the
 * FreeType callbacks into a ContourBuilder, which samples each curve into steps segments. It then
 * reorients the contours and computes their box in font units, while Impl owns the FreeType
 * library and face.
 */
#include "fonts/outline_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <set>

namespace vornik {

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Every value of a string property of a fontconfig pattern (a font has a
// family name per language, a style name per language).
std::vector<std::string> Strings(FcPattern* pattern, const char* object) {
    std::vector<std::string> values;
    FcChar8* s = nullptr;
    // fontconfig stores one value per index; reading stops at the first index without a match, so
    // an absent property yields an empty list.
    for (int i = 0; FcPatternGetString(pattern, object, i, &s) == FcResultMatch; ++i)
        values.emplace_back(reinterpret_cast<const char*>(s));
    return values;
}

// Case-insensitive equality with any value, so a family matches whichever language's name is
// given.
bool ContainsNoCase(const std::vector<std::string>& values, const std::string& wanted) {
    const std::string w = Lower(wanted);
    return std::any_of(values.begin(), values.end(), [&](const std::string& v) { return Lower(v) == w; });
}

// Lets unique_ptr free fontconfig objects with their own destroy function, skipping null, so a
// failed create or match needs no special case.
template <typename T, void (*Free)(T*)>
struct FcDeleter {
    void operator()(T* p) const {
        if (p) Free(p);
    }
};
using PatternPtr = std::unique_ptr<FcPattern, FcDeleter<FcPattern, FcPatternDestroy>>;
using FontSetPtr = std::unique_ptr<FcFontSet, FcDeleter<FcFontSet, FcFontSetDestroy>>;
using ObjectSetPtr = std::unique_ptr<FcObjectSet, FcDeleter<FcObjectSet, FcObjectSetDestroy>>;

// The styles installed for a family, for the message about a style it lacks.
std::string StylesOf(const std::string& family) {
    PatternPtr pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    ObjectSetPtr objects(FcObjectSetBuild(FC_STYLE, nullptr));
    FontSetPtr fonts(FcFontList(nullptr, pattern.get(), objects.get()));
    std::set<std::string> styles;
    // A set drops duplicate styles and sorts them for the message; a failed list yields an empty
    // string.
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        const auto names = Strings(fonts->fonts[i], FC_STYLE);
        if (!names.empty()) styles.insert(names.back());  // the English name is the last one
    }
    std::string list;
    for (const std::string& s : styles) list += (list.empty() ? "" : ", ") + s;
    return list;
}

struct FoundFace {
    std::filesystem::path file;
    int index = 0;
};

FoundFace FindFace(const TFontSpec& wanted) {
    if (!FcInit()) throw FontError("the font configuration (fontconfig) cannot be loaded");
    PatternPtr pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(wanted.Family.c_str()));
    // A named style overrides the flags; Bold and Italic become weight and slant only when no
    // style is given.
    if (!wanted.Style.empty()) {
        FcPatternAddString(pattern.get(), FC_STYLE, reinterpret_cast<const FcChar8*>(wanted.Style.c_str()));
    } else {
        if (wanted.Bold) FcPatternAddInteger(pattern.get(), FC_WEIGHT, FC_WEIGHT_BOLD);
        if (wanted.Italic) FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ITALIC);
    }
    // Configuration and default substitutions complete the pattern before FcFontMatch, as
    // fontconfig requires.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
    // fontconfig always offers its best substitute; only the family asked
    // for will do, or the text would silently come out in another font.
    if (!match || !ContainsNoCase(Strings(match.get(), FC_FAMILY), wanted.Family))
        throw FontError("font \"" + wanted.Family + "\" is not installed");
    if (!wanted.Style.empty() && !ContainsNoCase(Strings(match.get(), FC_STYLE), wanted.Style))
        throw FontError("font \"" + wanted.Family + "\" has no style \"" + wanted.Style +
                        "\" (it has: " + StylesOf(wanted.Family) + ")");
    // scalable starts true, so a match without the property is accepted and only an explicit false
    // rejects it.
    FcBool scalable = FcTrue;
    if (FcPatternGetBool(match.get(), FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable)
        throw FontError("font \"" + wanted.Describe() +
                        "\" has no outlines (a bitmap font); choose a scalable font");
    FcChar8* file = nullptr;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch)
        throw FontError("font \"" + wanted.Describe() + "\" has no file");
    FoundFace found;
    found.file = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &found.index);
    return found;
}

// Builds the contours of one glyph while FreeType walks its outline.
class ContourBuilder {
public:
    // Clamping keeps every curve at 1 to 100 segments, so it always yields at least its end point.
    explicit ContourBuilder(int steps) : steps_(std::clamp(steps, 1, 100)) {}

    void MoveTo(TPoint2D p) {
        // A new move ends the previous contour first, so contours never run into each other.
        Finish();
        current_.push_back(p);
    }
    void LineTo(TPoint2D p) { Add(p); }
    // The quadratic arc from the current point through control b to c.
    void ConicTo(TPoint2D b, TPoint2D c) {
        // Samples the quadratic Bezier at t = i/steps, skipping t = 0, the current point; with 2
        // steps from a=(0,0) via b=(10,10) to c=(20,0) the middle sample is 0.25a + 0.5b + 0.25c =
        // (10, 5). The last sample takes c itself, avoiding rounding drift at the joint.
        const TPoint2D a = Last();
        for (int i = 1; i <= steps_; ++i) {
            const double t = i == steps_ ? 1.0 : static_cast<double>(i) / steps_, u = 1 - t;
            Add(i == steps_ ? c
                            : TPoint2D(u * u * a.X + 2 * t * u * b.X + t * t * c.X,
                                       u * u * a.Y + 2 * t * u * b.Y + t * t * c.Y));
        }
    }
    void CubicTo(TPoint2D b1, TPoint2D b2, TPoint2D c) {
        // Same sampling with the cubic Bernstein weights u³, 3u²t, 3ut² and t³, which sum to 1.
        const TPoint2D a = Last();
        for (int i = 1; i <= steps_; ++i) {
            const double t = static_cast<double>(i) / steps_, u = 1 - t;
            const double ka = u * u * u, kb = 3 * u * u * t, kc = 3 * u * t * t, kd = t * t * t;
            Add(i == steps_ ? c
                            : TPoint2D(ka * a.X + kb * b1.X + kc * b2.X + kd * c.X,
                                       ka * a.Y + kb * b1.Y + kc * b2.Y + kd * c.Y));
        }
    }

    // Closes the last contour and hands over all of them.
    std::vector<std::vector<TPoint2D>> Take() {
        Finish();
        return std::move(contours_);
    }

private:
    // Before any MoveTo there is no current point, and the origin is used.
    TPoint2D Last() const { return current_.empty() ? TPoint2D() : current_.back(); }
    void Add(TPoint2D p) {
        // Consecutive equal points are dropped, so a zero-length line or a curve step landing on
        // the previous point adds nothing.
        if (current_.empty() || !(current_.back() == p)) current_.push_back(p);
    }
    void Finish() {
        if (current_.empty()) return;
        // Closing appends the first point unless the contour already ends there, so a triangle
        // A,B,C becomes A,B,C,A, the smallest kept size.
        if (!(current_.back() == current_.front())) current_.push_back(current_.front());
        // A contour needs three distinct corners to enclose anything; less is
        // a font's hairline that would chain as a zero-width part.
        if (current_.size() >= 4) contours_.push_back(std::move(current_));
        // A moved-from vector is valid but unspecified, so it is cleared explicitly before the
        // next contour.
        current_.clear();
    }

    int steps_;
    std::vector<TPoint2D> current_;
    std::vector<std::vector<TPoint2D>> contours_;
};

// Coordinates are taken as they are; with FT_LOAD_NO_SCALE they are font units, not 26.6 pixels.
TPoint2D FromFt(const FT_Vector* v) {
    return TPoint2D(static_cast<double>(v->x), static_cast<double>(v->y));
}

// Each callback returns 0 so FreeType continues the walk; user is the ContourBuilder passed to
// FT_Outline_Decompose.
int OnMove(const FT_Vector* to, void* user) {
    static_cast<ContourBuilder*>(user)->MoveTo(FromFt(to));
    return 0;
}
int OnLine(const FT_Vector* to, void* user) {
    static_cast<ContourBuilder*>(user)->LineTo(FromFt(to));
    return 0;
}
int OnConic(const FT_Vector* control, const FT_Vector* to, void* user) {
    static_cast<ContourBuilder*>(user)->ConicTo(FromFt(control), FromFt(to));
    return 0;
}
int OnCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    static_cast<ContourBuilder*>(user)->CubicTo(FromFt(c1), FromFt(c2), FromFt(to));
    return 0;
}

}  // namespace

TFontSpec TFontSpec::Parse(const std::string& text) {
    TFontSpec wanted;
    const std::string lower = Lower(text);
    // Text with a slash or a known font-file extension (any case) is a path. Otherwise the text
    // before the first colon is the family and the rest the style, so "Serif:Bold Italic" asks for
    // family Serif with style Bold Italic, and "Serif" has no style.
    if (text.find('/') != std::string::npos || EndsWith(lower, ".ttf") || EndsWith(lower, ".otf") ||
        EndsWith(lower, ".ttc") || EndsWith(lower, ".pfb") || EndsWith(lower, ".pfa")) {
        wanted.File = text;
        return wanted;
    }
    const auto colon = text.find(':');
    wanted.Family = text.substr(0, colon);
    if (colon != std::string::npos) wanted.Style = text.substr(colon + 1);
    return wanted;
}

std::string TFontSpec::Describe() const {
    if (!File.empty()) return File.string();
    return Style.empty() ? Family : Family + ":" + Style;
}

struct TOutlineFont::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face is released before the library that created it.
    ~Impl() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

// impl_ is built first, so if a later step throws, its destructor releases whatever FreeType
// objects exist by then.
TOutlineFont::TOutlineFont(const TFontSpec& wanted) : impl_(std::make_unique<Impl>()) {
    if (wanted.File.empty() && wanted.Family.empty()) throw FontError("no font given");
    FoundFace found;
    if (!wanted.File.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(wanted.File, ec))
            throw FontError(wanted.File.string() + ": font file not found");
        found.file = wanted.File;
    } else {
        found = FindFace(wanted);
    }
    if (FT_Init_FreeType(&impl_->library) != 0) throw FontError("the font library (FreeType) cannot start");
    if (FT_New_Face(impl_->library, found.file.c_str(), found.index, &impl_->face) != 0) {
        // A failed open leaves no face to release, so the pointer is reset before throwing.
        impl_->face = nullptr;
        throw FontError(found.file.string() + ": not a font file that can be read");
    }
    FT_Face face = impl_->face;
    // A font file given directly never passes fontconfig's scalable check, so bitmap fonts are
    // caught here in both cases.
    if (!FT_IS_SCALABLE(face))
        throw FontError("font \"" + wanted.Describe() +
                        "\" has no outlines (a bitmap font); choose a scalable font");
    // Fonts without a Unicode map (old symbol fonts) are read through the
    // map they have.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 && face->num_charmaps > 0)
        FT_Set_Charmap(face, face->charmaps[0]);
    // FreeType may leave the names null; they become empty strings.
    family_ = face->family_name ? face->family_name : "";
    style_ = face->style_name ? face->style_name : "";
    file_ = found.file;
}

TOutlineFont::~TOutlineFont() = default;

double TOutlineFont::UnitsPerEm() const {
    // A zero em size falls back to 1000 units.
    return impl_->face->units_per_EM > 0 ? impl_->face->units_per_EM : 1000.0;
}

double TOutlineFont::CapHeight() const {
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(impl_->face, FT_SFNT_OS2));
    // sCapHeight exists only from OS/2 table version 2; next comes the ascender, then 70% of the
    // em, 700 for 1000 units.
    if (os2 && os2->version >= 2 && os2->sCapHeight > 0) return os2->sCapHeight;
    if (impl_->face->ascender > 0) return impl_->face->ascender;
    return 0.7 * UnitsPerEm();
}

bool TOutlineFont::HasGlyph(char32_t code) const {
    // Glyph index 0 means the character map has no entry for the code.
    return FT_Get_Char_Index(impl_->face, code) != 0;
}

std::optional<TGlyphOutline> TOutlineFont::Glyph(char32_t code, int steps) const {
    FT_Face face = impl_->face;
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0) return std::nullopt;
    // Loads in font units, without hinting or bitmaps, so the outline keeps the design shape; a
    // failed load counts as a missing glyph.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return std::nullopt;
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return std::nullopt;
    FT_Outline& outline = face->glyph->outline;
    ContourBuilder builder(steps);
    FT_Outline_Funcs funcs{};
    funcs.move_to = OnMove;
    funcs.line_to = OnLine;
    funcs.conic_to = OnConic;
    funcs.cubic_to = OnCubic;
    // A failed walk also counts as a missing glyph.
    if (FT_Outline_Decompose(&outline, &funcs, &builder) != 0) return std::nullopt;
    TGlyphOutline glyph;
    glyph.Contours = builder.Take();
    // TrueType outlines run clockwise around the ink, PostScript ones
    // counter-clockwise; the machining code expects outer contours
    // counter-clockwise and their holes the other way round.
    if (FT_Outline_Get_Orientation(&outline) == FT_ORIENTATION_TRUETYPE)
        for (auto& c : glyph.Contours) std::reverse(c.begin(), c.end());
    // The box covers every kept contour point; a glyph whose contours were all dropped, or that
    // has none, keeps HasBox false.
    for (const auto& c : glyph.Contours)
        for (const TPoint2D& p : c) {
            if (!glyph.HasBox) {
                glyph.Box = TRect2D{p, p};
                glyph.HasBox = true;
            }
            glyph.Box.FirstEdge.X = std::min(glyph.Box.FirstEdge.X, p.X);
            glyph.Box.FirstEdge.Y = std::min(glyph.Box.FirstEdge.Y, p.Y);
            glyph.Box.SecondEdge.X = std::max(glyph.Box.SecondEdge.X, p.X);
            glyph.Box.SecondEdge.Y = std::max(glyph.Box.SecondEdge.Y, p.Y);
        }
    return glyph;
}

}  // namespace vornik
