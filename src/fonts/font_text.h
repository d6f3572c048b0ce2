#pragma once
// Typed text turned into drawing geometry: closed polylines from the outlines
// of an installed scalable font, or open single-line polylines from the
// program's stroke fonts (*.fnd). Both give a container of polylines in text
// coordinates that the caller places and explodes.
//
// Outline text: the first line's baseline lies on Y = 0 and the text starts
// at X = 0 with the glyph's own left side bearing; a capital "A" is
// TextHeight high. Each character advances by its ink width plus
// CharSpacing; white space advances by the ink width of "0" plus
// CharSpacing. Stroke text: the top of the first line's glyph cell lies on
// Y = 0; each glyph advances by its right edge times TextHeight plus
// CharSpacing, a character without a glyph by 0.4 TextHeight plus
// CharSpacing. In both every line, empty or not, lies TextHeight +
// LineSpacing below the one before, and the whole text is turned by
// TextAngle degrees counter-clockwise about the origin.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/containers.h"
#include "model/primitives.h"

namespace vornik {

class TOutlineFont;
class TVectFont;

// Text that cannot be turned into geometry: invalid UTF-8, nothing to draw.
class TextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// UTF-8 text split into lines of characters at "\n", "\r\n" and "\r"; a
// break at the end gives an empty last line. Throws TextError for bytes that
// are not UTF-8.
std::vector<std::u32string> SplitTextLines(std::string_view utf8);

// A character for messages: "U+00E9 'é'" (the glyph left out for controls).
std::string DescribeCharacter(char32_t code);

// The geometry of a text and the characters the font could not draw (each
// once, in text order; white space is never listed).
struct TTextGeometry {
    std::unique_ptr<TContainer2D> Container;
    std::vector<char32_t> Missing;

    int PolylineCount() const { return Container ? Container->Objects.Count() : 0; }
    // "the font has no glyph for U+4E2D '中', U+00E9 'é'"; empty when none is missing.
    std::string MissingMessage() const;
};

// The settings of both text commands and the conversions.
class TTesto2Container {
public:
    double TextHeight = 10.0;      // drawing units
    double CharSpacing = 2.0;      // extra advance after every character
    double LineSpacing = 2.0;      // extra distance between lines
    double TextAngle = 0.0;        // degrees, counter-clockwise
    std::int32_t SplineSteps = 6;  // straight segments per arc of an outline

    void SetTextHeight(double v) { TextHeight = v; }
    void SetCharSpacing(double v) { CharSpacing = v; }
    void SetLineSpacing(double v) { LineSpacing = v; }
    void SetTextAngle(double v) { TextAngle = v; }
    void SetSplineSteps(std::int32_t v) { SplineSteps = v; }

    // The outlines of `lines` in `font`, one closed polyline per contour.
    // Characters the font lacks are left out without moving the pen and
    // listed in Missing.
    TTextGeometry TrueTypeToContainer(const std::vector<std::u32string>& lines,
                                      const TOutlineFont& font) const;
    // The strokes of `lines` in the stroke font, one open polyline per
    // stroke. Characters above 255 and those the font lacks (other than
    // white space) are listed in Missing.
    TTextGeometry StrokeTextToContainer(const std::vector<std::u32string>& lines,
                                        const TVectFont& font) const;
    // Appends the stroke polylines of one line of text whose baseline starts
    // at (x, y), without rotation (labels use it). Returns the pen's X after
    // the line; adds each missing character to `missing` when given.
    double StrokeTextPolylines(std::u32string_view text, double x, double y, const TVectFont& font,
                               std::vector<std::unique_ptr<TPolyline2D>>& out,
                               std::vector<char32_t>* missing = nullptr) const;
};

// The polylines of a text container moved so that the lower-left corner of
// its box lies on `at`, with the container's transformation applied to the
// points: what the drawing receives when the text is placed there.
std::vector<std::unique_ptr<TPolyline2D>> PlaceTextPolylines(TContainer2D& container, const TPoint2D& at);

// The stroke fonts shipped in `programFolder`/SFonts, sorted by name.
std::vector<std::filesystem::path> StrokeFontFiles(const std::filesystem::path& programFolder);
// A stroke font by the name of its file without extension ("RomanS", any
// case) among StrokeFontFiles, or a path to a .fnd file. Throws TextError
// naming the fonts there are when none matches, and StrokeFontError for a
// broken file.
std::unique_ptr<TVectFont> LoadStrokeFontByName(const std::filesystem::path& programFolder,
                                                const std::string& name);

}  // namespace vornik
