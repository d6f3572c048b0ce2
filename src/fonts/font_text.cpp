/*
 * Turns decoded lines of text into containers of polylines. SplitTextLines decodes UTF-8 into
 * lines of code points. TrueTypeToContainer scales outline glyphs from font units by the height of
 * a capital A. StrokeTextToContainer, through StrokeTextPolylines, scales stroke glyphs by
 * TextHeight. Both advance a pen along X for each character and down Y for each line, collect the
 * characters the font lacks, and rotate the finished container; PlaceTextPolylines later applies a
 * container's transform to its points and moves them to a target point.
 */
#include "fonts/font_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "fonts/outline_font.h"
#include "model/vector_text.h"

namespace vornik {

namespace {

// The number of steps an outline reader starts with; settings outside
// 1..100 leave it.
constexpr int kDefaultSteps = 8;
// The advance of a character without a stroke glyph, in text heights.
constexpr double kMissingStrokeAdvance = 0.4;

// Every code point up to 32 (the ASCII controls and the space) counts as white space, as do DEL,
// no-break space and the Unicode space and separator characters; these are never reported missing.
bool IsWhiteSpace(char32_t c) {
    return c <= 32 || c == 0x7F || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Records c at most once, keeping first-seen order; a null list or a white-space character records
// nothing.
void NoteMissing(std::vector<char32_t>* missing, char32_t c) {
    if (!missing || IsWhiteSpace(c)) return;
    if (std::find(missing->begin(), missing->end(), c) == missing->end()) missing->push_back(c);
}

// Encodes one code point for messages; U+00E9 takes the two-byte branch: 0xC0|(0xE9>>6) = 0xC3,
// then 0x80|(0xE9&0x3F) = 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// One polyline, or joined pieces of one when the points are more than a
// polyline holds (a long contour at many steps per curve).
template <typename Add>
void AddPolylines(const std::vector<TPoint2D>& points, Add&& add) {
    if (points.size() <= static_cast<std::size_t>(TPointsSet2D::kMaxPoints)) {
        add(std::make_unique<TPolyline2D>(-1, std::span<const TPoint2D>(points)));
        return;
    }
    for (auto& piece : JoinedPolylines(points)) add(std::move(piece));
}

void Rotate(TContainer2D& container, double degrees) {
    // A zero angle leaves the model transform as it was; either way the extension is recomputed to
    // cover the new polylines.
    if (degrees != 0) {
        TMatrix4 m;
        m.RotationZ(degrees, true);
        container.SetModelTransform(m);
    }
    container.UpdateExtension();
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::vector<std::u32string> SplitTextLines(std::string_view utf8) {
    // Starting with one empty line makes empty input give one empty line, and a trailing break
    // give an empty last line.
    std::vector<std::u32string> lines(1);
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        int extra = 0;
        char32_t c = b;
        char32_t least = 0;
        // The lead byte sets how many continuation bytes follow, which payload bits it keeps, and
        // the smallest code point that length may encode; C0, C1 and F5..FF are never leads, and a
        // stray continuation byte (80..BF) reaches the throwing branch.
        if (b >= 0xF0 && b <= 0xF4) {
            extra = 3, c = b & 0x07, least = 0x10000;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2, c = b & 0x0F, least = 0x800;
        } else if (b >= 0xC2 && b <= 0xDF) {
            extra = 1, c = b & 0x1F, least = 0x80;
        } else if (b >= 0x80) {
            throw TextError("the text is not valid UTF-8 (byte " + std::to_string(i + 1) + ")");
        }
        // All continuation bytes must exist: with extra = 2 at i = 5 the bytes at 6 and 7 are
        // read, so a size of 7 throws; positions in messages count from 1.
        if (i + static_cast<std::size_t>(extra) >= utf8.size())
            throw TextError("the text is not valid UTF-8 (byte " + std::to_string(i + 1) + ")");
        for (int k = 1; k <= extra; ++k) {
            const auto n = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            if ((n & 0xC0) != 0x80)
                throw TextError("the text is not valid UTF-8 (byte " + std::to_string(i + 1) + ")");
            // Each continuation byte adds six bits: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 =
            // 0xE9.
            c = (c << 6) | (n & 0x3F);
        }
        // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values past U+10FFFF and
        // UTF-16 surrogates.
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            throw TextError("the text is not valid UTF-8 (byte " + std::to_string(i + 1) + ")");
        i += static_cast<std::size_t>(extra) + 1;
        // CR LF counts as one break, while a lone CR or LF each start a line, so "a\r\n\nb" gives
        // "a", "" and "b".
        if (c == U'\r' || c == U'\n') {
            if (c == U'\r' && i < utf8.size() && utf8[i] == '\n') ++i;
            lines.emplace_back();
        } else {
            lines.back().push_back(c);
        }
    }
    return lines;
}

std::string DescribeCharacter(char32_t code) {
    char number[16];
    // %04X pads to at least four hex digits and widens past them: 0x41 prints U+0041, 0x1F600
    // prints U+1F600.
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(code));
    std::string text = number;
    if (code >= 32 && code != 0x7F && !(code >= 0x80 && code < 0xA0)) {
        text += " '";
        AppendUtf8(text, code);
        text += "'";
    }
    return text;
}

std::string TTextGeometry::MissingMessage() const {
    if (Missing.empty()) return {};
    std::string text = "the font has no glyph for ";
    for (std::size_t i = 0; i < Missing.size(); ++i) text += (i ? ", " : "") + DescribeCharacter(Missing[i]);
    return text;
}

TTextGeometry TTesto2Container::TrueTypeToContainer(const std::vector<std::u32string>& lines,
                                                    const TOutlineFont& font) const {
    TTextGeometry result;
    // No lines leave Container null, which PolylineCount reads as zero; a single empty line still
    // gets an empty container.
    if (lines.empty()) return result;
    result.Container = std::make_unique<TContainer2D>(-1);
    // Zero, negative and over-100 settings fall back to kDefaultSteps.
    const int steps = SplineSteps >= 1 && SplineSteps <= 100 ? SplineSteps : kDefaultSteps;
    // A capital A sets the scale; a font without one (another script) falls
    // back to the capital height it declares.
    const auto capital = font.Glyph(U'A', steps);
    double capHeight = capital && capital->HasBox ? capital->Box.SecondEdge.Y - capital->Box.FirstEdge.Y : 0;
    if (capHeight <= 0) capHeight = font.CapHeight();
    // Glyph points are in font units, so k maps them to drawing units: a cap height of 700 with
    // TextHeight 10 gives k ≈ 0.0143, and a point at X = 350 lands 5 units right of the pen.
    const double k = TextHeight / capHeight;
    const auto zero = font.Glyph(U'0', steps);
    double penY = 0;
    for (const std::u32string& line : lines) {
        double penX = 0;
        for (char32_t c : line) {
            if (IsWhiteSpace(c)) {
                // A space advances like the ink of "0"; without one it does not move.
                if (zero && zero->HasBox)
                    penX += (zero->Box.SecondEdge.X - zero->Box.FirstEdge.X) * k + CharSpacing;
                continue;
            }
            const auto glyph = font.Glyph(c, steps);
            if (!glyph) {
                NoteMissing(&result.Missing, c);
                continue;
            }
            if (!glyph->HasBox) continue;  // nothing to draw, and nothing to advance by
            for (const auto& contour : glyph->Contours) {
                std::vector<TPoint2D> points;
                points.reserve(contour.size());
                for (const TPoint2D& p : contour) points.emplace_back(p.X * k + penX, p.Y * k + penY);
                AddPolylines(points, [&](auto p) { result.Container->Objects.Add(std::move(p)); });
            }
            // The advance uses the ink width, not the font's advance width, so side bearings drop
            // out: ink 500 units wide at k ≈ 0.0143 plus CharSpacing 2 moves the pen about 9.14.
            penX += (glyph->Box.SecondEdge.X - glyph->Box.FirstEdge.X) * k + CharSpacing;
        }
        // Every line, empty or not, moves the baseline down by TextHeight + LineSpacing, 12 with
        // the defaults.
        penY -= TextHeight + LineSpacing;
    }
    Rotate(*result.Container, TextAngle);
    return result;
}

double TTesto2Container::StrokeTextPolylines(std::u32string_view text, double x, double y,
                                             const TVectFont& font,
                                             std::vector<std::unique_ptr<TPolyline2D>>& out,
                                             std::vector<char32_t>* missing) const {
    double penX = x;
    for (char32_t c : text) {
        // The stroke font indexes glyphs by one byte, so code points above 255 count as missing
        // without a lookup.
        const TVectChar* glyph = c <= 255 ? font.Glyph(static_cast<unsigned char>(c)) : nullptr;
        if (!glyph) {
            NoteMissing(missing, c);
            // A character without a glyph still takes room, white space included: TextHeight 10
            // and CharSpacing 2 move the pen 6.
            penX += kMissingStrokeAdvance * TextHeight + CharSpacing;
            continue;
        }
        for (const TPointsSet2D& stroke : glyph->Strokes) {
            if (stroke.Count() < 2) continue;  // a lone point is no line to follow
            std::vector<TPoint2D> points;
            points.reserve(stroke.Count());
            for (const TPoint2D& q : stroke.Points()) {
                const TPoint2D p = CartesianPoint2D(q);
                points.emplace_back(penX + p.X * TextHeight, y + p.Y * TextHeight);
            }
            AddPolylines(points, [&](auto p) { out.push_back(std::move(p)); });
        }
        penX += glyph->Extension.SecondEdge.X * TextHeight + CharSpacing;
    }
    return penX;
}

TTextGeometry TTesto2Container::StrokeTextToContainer(const std::vector<std::u32string>& lines,
                                                      const TVectFont& font) const {
    TTextGeometry result;
    result.Container = std::make_unique<TContainer2D>(-1);
    // Starting one TextHeight down puts the top of the first line's glyph cell on Y = 0, since y
    // is passed as the baseline.
    double penY = -TextHeight;
    for (const std::u32string& line : lines) {
        std::vector<std::unique_ptr<TPolyline2D>> polylines;
        // All lines share one Missing list, so a character lacking on several lines is listed
        // once.
        StrokeTextPolylines(line, 0, penY, font, polylines, &result.Missing);
        for (auto& p : polylines) result.Container->Objects.Add(std::move(p));
        penY -= TextHeight + LineSpacing;
    }
    Rotate(*result.Container, TextAngle);
    return result;
}

std::vector<std::unique_ptr<TPolyline2D>> PlaceTextPolylines(TContainer2D& container, const TPoint2D& at) {
    const TMatrix4 m = container.GetModelTransform();
    std::vector<std::vector<TPoint2D>> paths;
    double left = 0, bottom = 0;
    bool first = true;
    // First pass: transform every point and track the minimum X and Y over all polylines together,
    // giving the box of the whole text; objects that are not TPolyline2D are left out.
    container.Objects.ForEach([&](const TGraphicObject& object) {
        const auto* polyline = dynamic_cast<const TPolyline2D*>(&object);
        if (!polyline) return;
        std::vector<TPoint2D> points;
        for (const TPoint2D& q : polyline->ControlPoints.Points()) {
            const TPoint2D p = CartesianPoint2D(m.TransformPoint2D(q));
            left = first ? p.X : std::min(left, p.X);
            bottom = first ? p.Y : std::min(bottom, p.Y);
            first = false;
            points.push_back(p);
        }
        paths.push_back(std::move(points));
    });
    std::vector<std::unique_ptr<TPolyline2D>> placed;
    for (auto& points : paths) {
        // Second pass: shifting by at minus the lower-left corner puts that corner on at; with the
        // minimum at (-3, -12) and at (100, 50), a point (2, 0) moves to (105, 62).
        for (TPoint2D& p : points) p = TPoint2D(p.X - left + at.X, p.Y - bottom + at.Y);
        AddPolylines(points, [&](auto p) { placed.push_back(std::move(p)); });
    }
    return placed;
}

std::vector<std::filesystem::path> StrokeFontFiles(const std::filesystem::path& programFolder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // A missing or unreadable SFonts folder ends the loop through ec, giving an empty or partial
    // list instead of throwing.
    for (std::filesystem::directory_iterator it(programFolder / "SFonts", ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->is_regular_file(ec) && Lower(it->path().extension().string()) == ".fnd")
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
    return files;
}

std::unique_ptr<TVectFont> LoadStrokeFontByName(const std::filesystem::path& programFolder,
                                                const std::string& name) {
    std::filesystem::path file;
    // A name with a slash or a .fnd extension (any case) is a path and must be a regular file;
    // anything else is looked up among the installed fonts.
    if (name.find('/') != std::string::npos ||
        Lower(std::filesystem::path(name).extension().string()) == ".fnd") {
        file = name;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec))
            throw TextError(name + ": stroke font file not found");
    } else {
        std::string names;
        for (const auto& f : StrokeFontFiles(programFolder)) {
            // Stems compare case-insensitively; if two files match, the later one in sorted order
            // wins because file is overwritten. Every stem goes into names for the error message.
            if (Lower(f.stem().string()) == Lower(name)) file = f;
            names += (names.empty() ? "" : ", ") + f.stem().string();
        }
        if (file.empty())
            throw TextError("stroke font \"" + name + "\" not found (" +
                            (names.empty() ? "no stroke fonts are installed" : "there are " + names) + ")");
    }
    return TVectFont::FromData(LoadStrokeFontFile(file));
}

}  // namespace vornik
