#pragma once
// Stroke fonts (*.fnd): reading and writing the file into a plain in-memory
// form. The vector text code builds its fonts on top of this.
//
// File layout, little-endian, no header: a sequence of glyph records, ended by
// the signed 32-bit value -1 where the next character code would stand.
//   glyph record: character code (int32, 0..255), stroke count (int32),
//                 then per stroke: point count (uint16), points (X, Y, W as
//                 three doubles each, 24 bytes).
// Glyph coordinates are in glyph units: the glyph cell is 1 unit high, the
// baseline is Y = 0, Y grows upward and X grows to the right from the
// character's origin; W is the homogeneous weight (1 for ordinary points).
#include <array>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vornik {

struct StrokePoint {
    double x = 0.0;
    double y = 0.0;
    double w = 1.0;
    bool operator==(const StrokePoint&) const = default;
};

// One pen-down run of a glyph, drawn as an open polyline.
using Stroke = std::vector<StrokePoint>;

struct StrokeGlyph {
    std::vector<Stroke> strokes;
    bool operator==(const StrokeGlyph&) const = default;
};

// 256 glyph slots indexed by character code. An empty slot means the font
// lacks the character; a present glyph may still have no strokes.
struct StrokeFontData {
    std::array<std::optional<StrokeGlyph>, 256> glyphs;
    bool operator==(const StrokeFontData&) const = default;
};

// A stroke font file that cannot be read; the message names the problem and
// the byte offset where it was found.
class StrokeFontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Largest point count a stroke can have in the file (the count is 16-bit).
inline constexpr std::size_t kMaxStrokePoints = 65535;

// Reads a whole font file image. Throws StrokeFontError when the data is
// truncated, a character code is outside 0..255 or repeated, a stroke count is
// negative or larger than the rest of the data could hold, a coordinate is not
// finite, or the -1 end mark is missing. Bytes after the end mark are ignored.
StrokeFontData ReadStrokeFont(std::string_view bytes);

// The file image of `font`: present glyphs in ascending character code, then
// the end mark. Throws StrokeFontError when a stroke has more than
// kMaxStrokePoints points or a glyph more strokes than an int32 holds.
std::string WriteStrokeFont(const StrokeFontData& font);

// Reads a font file. Throws StrokeFontError, its message starting with the
// file name, when the file cannot be read or is broken (see ReadStrokeFont).
StrokeFontData LoadStrokeFontFile(const std::filesystem::path& path);

// Writes a font file atomically. Throws StrokeFontError (see WriteStrokeFont)
// or std::runtime_error naming the file when it cannot be written.
void SaveStrokeFontFile(const std::filesystem::path& path, const StrokeFontData& font);

}  // namespace vornik
