#pragma once
// Outlines of the installed scalable fonts: a font is found through
// fontconfig by family and style (as a font dialog names them) or opened
// from a file, and FreeType reads its glyphs. Each glyph becomes closed
// contours of straight segments in font units (Y up from the baseline), the
// quadratic and cubic arcs of the outline cut into a fixed number of steps.
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/point.h"

namespace vornik {

// A font that cannot be used for outline text: not installed, no outlines
// (a bitmap font), an unreadable file. The message says which and why.
class FontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Which font to open: a file, or a family with an optional style ("Bold",
// "Condensed Oblique"; empty: the family's regular face, or its bold and
// italic face as Bold and Italic ask, as a font dialog may give them).
struct TFontSpec {
    std::string Family;
    std::string Style;
    std::filesystem::path File;
    bool Bold = false;
    bool Italic = false;

    // "FAMILY", "FAMILY:STYLE", or a path to a font file (a value holding a
    // '/' or ending in .ttf, .otf, .ttc, .pfb or .pfa).
    static TFontSpec Parse(const std::string& text);
    // What the user typed, for messages.
    std::string Describe() const;
};

// One glyph: its contours, each closed (the last point repeats the first)
// and without repeated points; outer contours run counter-clockwise and the
// holes in them clockwise, whatever the font's own convention. Box is the
// union of the contour points; a glyph without contours (a space) has none.
struct TGlyphOutline {
    std::vector<std::vector<TPoint2D>> Contours;
    TRect2D Box{};
    bool HasBox = false;
};

// An opened scalable font. Not copyable; one per thread.
class TOutlineFont {
public:
    // Finds and opens the font. Throws FontError when the family (or the
    // style within it) is not installed, the file cannot be read, or the
    // font has no outlines.
    explicit TOutlineFont(const TFontSpec& wanted);
    ~TOutlineFont();
    TOutlineFont(const TOutlineFont&) = delete;
    TOutlineFont& operator=(const TOutlineFont&) = delete;

    // The family and style of the face opened, and its file.
    const std::string& Family() const { return family_; }
    const std::string& Style() const { return style_; }
    const std::filesystem::path& File() const { return file_; }
    double UnitsPerEm() const;
    // The height of capital letters the font declares (OS/2), or the
    // ascender when it declares none; font units.
    double CapHeight() const;

    // Whether the font maps the character to a glyph other than "missing".
    bool HasGlyph(char32_t code) const;
    // The outline of the character, every quadratic or cubic arc cut into
    // `steps` straight segments (clamped to 1..100). None when the font lacks
    // the character or the glyph is not an outline.
    std::optional<TGlyphOutline> Glyph(char32_t code, int steps) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string family_, style_;
    std::filesystem::path file_;
};

}  // namespace vornik
