#pragma once
// Stroke fonts, the font registry and the justified vector text object.
//
// Glyph units: the glyph cell is 1 unit high, the baseline is Y = 0, Y up,
// X to the right of the character's origin.
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/primitives.h"
#include "model/stroke_font.h"

namespace vornik {

class IMessageSink;

// One glyph: its strokes, each drawn as an open polyline, and the union of their boxes.
struct TVectChar {
    std::vector<TPointsSet2D> Strokes;
    TRect2D Extension;

    static std::unique_ptr<TVectChar> FromGlyph(const StrokeGlyph& glyph);
};

// The glyph used for characters a font lacks: one stroke from (0, 0) to (0, 0.8).
const TVectChar& DefaultGlyph();

// 256 glyph slots indexed by character code; empty slots are allowed.
class TVectFont {
public:
    std::array<std::unique_ptr<TVectChar>, 256> Chars;

    static std::unique_ptr<TVectFont> FromData(const StrokeFontData& data);
    const TVectChar* Glyph(unsigned char code) const { return Chars[code].get(); }
};

// The font slots (0..512) and the default font given for empty slots.
class TVectFontRegistry {
public:
    static constexpr int kSlots = 513;

    // Reads the font file into slot `index`. Throws ECADOutOfBound
    // "KernixRegisterFontFromFile: Out of bound registration index" for an
    // index outside 0..512 and ECADObjClassNotFound
    // "KernixRegisterFontFromFile: Font index already allocated" for a taken
    // slot. A missing file is reported to `sink` as "File not found!\r\n"
    // and the file name, a broken one with what is wrong; the slot stays empty.
    void RegisterFontFromFile(int index, const std::filesystem::path& file, IMessageSink* sink);
    // The same checks for a font already in memory.
    void RegisterFont(int index, std::unique_ptr<TVectFont> font);
    // Throws ECADObjClassNotFound "KernixFindFontIndex: Font not found".
    int FindFontIndex(const TVectFont* font) const;
    // The font in the slot; an empty slot (or an index outside the slots)
    // gives the default font, and without one throws ECADObjClassNotFound
    // "KernixFindFontByIndex: Font not registered".
    const TVectFont* FindFontByIndex(int index) const;

    void SetDefaultFont(const TVectFont* font) { default_ = font; }
    const TVectFont* DefaultFont() const { return default_; }
    // Empties every slot and forgets the default font.
    void Clear();

private:
    void CheckSlot(int index) const;
    std::array<std::unique_ptr<TVectFont>, kSlots> slots_;
    const TVectFont* default_ = nullptr;
};

// The program's font registry.
TVectFontRegistry& FontRegistry();
void KernixRegisterFontFromFile(int index, const std::filesystem::path& file, IMessageSink* sink);
int KernixFindFontIndex(const TVectFont* font);
const TVectFont* KernixFindFontByIndex(int index);
// Registers the program's stroke font "RomanC.fnd" (in `programFolder`) as
// font 0, as the program does before any window exists, so texts of
// drawings find their font. Once per process; a missing or broken file is
// reported to `sink` and leaves slot 0 empty.
void RegisterStartupFonts(const std::filesystem::path& programFolder, IMessageSink* sink = nullptr);
// Font 0, the default stroke font of imported texts; null when none is registered.
const TVectFont* DefaultStrokeFont();

// Justification values.
enum : std::uint8_t { kJustifyLeft = 0, kJustifyRight = 1, kJustifyCentre = 2 };
enum : std::uint8_t { kJustifyTop = 0, kJustifyBottom = 1, kJustifyMiddle = 2 };

// One line of text placed in a box by its justification.
class TJustifiedVectText2D : public TPrimitive2D {
    VORNIK_GRAPHIC_CLASS(TJustifiedVectText2D)
public:
    explicit TJustifiedVectText2D(std::int32_t id) : TPrimitive2D(id, 2) {}
    // corner1, corner2: opposite corners of the text box; height of a glyph
    // cell in drawing units; text in single-byte characters (a carriage
    // return starts a new line, a line feed right after it is skipped).
    TJustifiedVectText2D(std::int32_t id, const TPoint2D& corner1, const TPoint2D& corner2, double height,
                         std::string text, const TVectFont* font);

    const TVectFont* Font = nullptr;
    std::uint8_t HJustification = kJustifyLeft;
    std::uint8_t VJustification = kJustifyBottom;
    double Height = 1;
    double CharSpace = 0.1;   // extra advance after each character, glyph units
    double InterLine = 0.02;  // extra distance between lines, glyph units
    std::string Text;
    std::uint8_t DrawBox = 0;

    void SetCharSpace(double v);
    void SetInterLine(double v);
    void SetText(std::string text);

    // The unjustified extent in drawing units: left 0, right Height x width,
    // top Height, bottom Height x (1 - the lines' depths and spacing). The
    // empty box without a font.
    TRect2D TextExtent() const;
    // The extent placed in the box of the two corners by the justification.
    TRect2D TextExtension() const;
    // Every glyph stroke as an open polyline in drawing coordinates (through
    // the model transformation), in text order; nothing without a font. The
    // display and the conversions to geometry draw these.
    std::vector<std::vector<TPoint2D>> TextStrokes() const;

    // TextExtension through the model transformation.
    void ComputeExtension() override;
    // Text length (int32), text bytes, font registry index (int32),
    // HJustification, VJustification, DrawBox (1 byte each), Height,
    // InterLine, CharSpace (doubles). A font index that is not registered
    // keeps the text without a font and reports "Font class not found. Font
    // not assigned" to the context's sink.
    void LoadFromStream(TStreamReader& r, const TStreamContext& ctx) override;
    void SaveToStream(TStreamWriter& w) const override;
    void Assign(const TGraphicObject& source) override;

protected:
    // Inside the box: the point-in-polygon test over TextExtension's corners.
    int OutlinePick(const TPoint2D& p, double aperture, double& distance) override;
    int RequiredControlPoints() const override { return 2; }

private:
    // The registry index read from the stream, written back while the text
    // has no font so that saving does not lose it.
    std::int32_t storedFontIndex_ = 0;
};

}  // namespace vornik
