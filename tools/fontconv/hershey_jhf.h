#pragma once
// Hershey fonts in James Hurt's .jhf text format, and their conversion to the
// program's stroke fonts.
//
// A .jhf glyph is: the Hershey glyph number (columns 1-5), the number of
// coordinate pairs including the margin pair (columns 6-8), then that many
// pairs of characters, each character standing for ord(c) - ord('R'). The
// first pair is the left and right margin; the pair " R" lifts the pen. X grows
// to the right and Y grows downward. Long glyphs may wrap onto further lines.
#include <string_view>
#include <utility>
#include <vector>

#include "model/stroke_font.h"

namespace vornik::fontconv {

struct JhfGlyph {
    int number = 0;  // Hershey glyph number; some files use 12345 for all
    int left = 0;    // margins, in Hershey units
    int right = 0;
    // Pen-down runs of (x, y) in Hershey units, y growing downward.
    std::vector<std::vector<std::pair<int, int>>> strokes;
};

// Parses a whole .jhf file, glyphs in file order. Blank lines are skipped.
// Throws std::runtime_error("line N: ...") for a short or malformed header, a
// glyph whose data is shorter than its pair count, extra characters after the
// pairs, or a character outside the printable range.
std::vector<JhfGlyph> ParseJhf(std::string_view text);

// Moves a glyph down by `units` Hershey units (y grows downward).
void LowerGlyph(JhfGlyph& glyph, int units);

// The Hershey occidental fonts share one vertical layout: the baseline lies at
// y = 9 and capitals rise to y = -12, 21 units above it.
inline constexpr int kHersheyBaseline = 9;
inline constexpr int kHersheyCapHeight = 21;

// Converts glyphs to a stroke font. The glyph at position i gets character
// code firstCode + i; only codes lastCode and below are kept. Coordinates are
// scaled so that capitals are exactly 1 unit high with the baseline at Y = 0
// and Y growing upward: X = (x - left margin) / 21, Y = (9 - y) / 21, W = 1.
// The left margin thus lands at X = 0 and the ink keeps its left bearing; the
// right margin is dropped because text advances by the ink's right edge plus
// the text's character spacing. Glyphs without strokes (the space) are left
// out, so text applies its own space advance to them.
StrokeFontData ConvertJhf(const std::vector<JhfGlyph>& glyphs, int firstCode, int lastCode);

}  // namespace vornik::fontconv
