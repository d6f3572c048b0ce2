#pragma once
// Labels turned into geometry: every entry is one line of stroke-font text
// whose baseline starts at the entry's (X, Y), with the entry's height and
// character spacing. A drawing label puts its polylines into the drawing as
// one container, which the next apply replaces; an operation label keeps its
// container itself and its polylines become the operation's chains.
#include <string>
#include <vector>

#include "fonts/font_text.h"
#include "model/drawing.h"
#include "model/label.h"

namespace vornik {

class TVectFont;

// The entry's stored bytes as the characters of the stroke font, which
// indexes its glyphs by the byte.
std::u32string LabelCharacters(const std::string& text);

// The polylines of every entry in order, in a new container, and the
// characters the font could not draw.
TTextGeometry LabelGeometry(const TEtichetta& label, const TVectFont& font);

// The drawing's label: when it has none, a new drawing label (one entry with
// the defaults) is added to the drawing. A label the drawing was read with is
// the drawing label too: its ForOperation is cleared, which the file does not
// keep.
TEtichetta& DrawingLabel(TPZ_01Cmp2D& drawing);

// Apply. With a drawing (the drawing label): the previous container, when the
// label still knows it, is deleted from the drawing and the new one added on
// the current layer with a new ID. Without (an operation label): the label
// keeps the new container. Returns the characters the font lacks.
std::vector<char32_t> ApplyLabel(TEtichetta& label, const TVectFont& font, TPZ_01Cmp2D* drawing);

// A label read from a file no longer knows its container. Finds the
// container of the drawing whose polylines are exactly those the label's
// entries give in `font` and links it, so that the next apply replaces it
// instead of adding a second one. Returns whether one was found.
bool RelinkLabelContainer(TPZ_01Cmp2D& drawing, TEtichetta& label, const TVectFont& font);

}  // namespace vornik
