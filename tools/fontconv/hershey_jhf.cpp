/*
 * Reads Hershey .jhf text into glyph records, shifts glyphs vertically and converts them to a
 * stroke font. ParseJhf splits the text into lines, reads each glyph header, gathers its
 * coordinate characters across wrapped lines, and splits the pairs into pen-down runs at each
 * pen-up pair. ConvertJhf then assigns character codes by position and rescales the Hershey units.
 * Every malformed input throws a runtime_error through Fail.
 */
#include "fontconv/hershey_jhf.h"

#include <stdexcept>
#include <string>

namespace vornik::fontconv {

namespace {

// Each message names the 1-based line of the glyph's header.
[[noreturn]] void Fail(std::size_t line, const std::string& what) {
    throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

// A right-aligned decimal field of the header (spaces before the digits).
int HeaderNumber(std::string_view field, std::size_t line, const char* name) {
    // Leading spaces are skipped. An empty field fails, and so does any non-digit after them,
    // including trailing spaces or a sign: "  123" gives 123.
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    if (i == field.size()) Fail(line, std::string("the ") + name + " is missing");
    int v = 0;
    for (; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9') Fail(line, std::string("the ") + name + " is not a number");
        v = v * 10 + (field[i] - '0');
    }
    return v;
}

int Coordinate(char c, std::size_t line) {
    if (c < ' ' || c > '~')
        Fail(line, "coordinate character " + std::to_string(int(c)) + " is not printable");
    // Only printable ASCII is accepted. 'R' is 0, so 'M' gives -5 and 'W' gives 5.
    return c - 'R';
}

bool IsBlank(std::string_view s) {
    return s.find_first_not_of(" \t") == std::string_view::npos;
}

// Splits on LF and drops one CR per line. A final newline adds no empty line, because the loop
// stops once the text is used up.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace

std::vector<JhfGlyph> ParseJhf(std::string_view text) {
    const std::vector<std::string_view> lines = SplitLines(text);
    std::vector<JhfGlyph> glyphs;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t lineNo = i + 1;
        if (IsBlank(lines[i])) continue;
        // The minimum is 10 characters: 8 header columns plus the margin pair.
        if (lines[i].size() < 10) Fail(lineNo, "too short for a glyph (number, pair count, margins)");
        JhfGlyph glyph;
        glyph.number = HeaderNumber(lines[i].substr(0, 5), lineNo, "glyph number");
        const int pairs = HeaderNumber(lines[i].substr(5, 3), lineNo, "pair count");
        if (pairs < 1) Fail(lineNo, "the pair count must include the margin pair");
        const std::size_t needed = 2 * static_cast<std::size_t>(pairs);
        std::string data(lines[i].substr(8));
        // A long glyph continues on the following lines.
        while (data.size() < needed && i + 1 < lines.size()) data += lines[++i];
        if (data.size() < needed) {
            Fail(lineNo, "the glyph has " + std::to_string(pairs) + " pairs but only " +
                             std::to_string(data.size()) + " coordinate characters");
        }
        // Only blanks may follow the needed characters, so an overshooting continuation line
        // fails.
        if (!IsBlank(std::string_view(data).substr(needed))) {
            Fail(lineNo, "characters after the glyph's " + std::to_string(pairs) + " pairs");
        }
        glyph.left = Coordinate(data[0], lineNo);
        glyph.right = Coordinate(data[1], lineNo);
        std::vector<std::pair<int, int>> run;
        auto endRun = [&] {
            if (!run.empty()) glyph.strokes.push_back(std::move(run));
            run.clear();
        };
        // Pairs from index 2 on are points. endRun drops empty runs, so repeated pen-ups add no
        // empty stroke.
        for (std::size_t p = 2; p < needed; p += 2) {
            if (data[p] == ' ' && data[p + 1] == 'R') {
                endRun();
                continue;
            }
            run.emplace_back(Coordinate(data[p], lineNo), Coordinate(data[p + 1], lineNo));
        }
        endRun();
        glyphs.push_back(std::move(glyph));
    }
    return glyphs;
}

void LowerGlyph(JhfGlyph& glyph, int units) {
    for (auto& run : glyph.strokes) {
        // Only y changes, and since y grows downward, positive units lower the glyph. The margins
        // are not touched.
        for (auto& point : run) point.second += units;
    }
}

StrokeFontData ConvertJhf(const std::vector<JhfGlyph>& glyphs, int firstCode, int lastCode) {
    StrokeFontData font;
    const double scale = 1.0 / kHersheyCapHeight;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const long code = firstCode + static_cast<long>(i);
        if (code < 0) continue;
        // Negative codes are skipped, and the first code past lastCode or 255 ends the loop.
        if (code > lastCode || code > 255) break;
        const JhfGlyph& src = glyphs[i];
        if (src.strokes.empty()) continue;
        StrokeGlyph glyph;
        for (const auto& run : src.strokes) {
            Stroke stroke;
            stroke.reserve(run.size());
            for (const auto& [x, y] : run) {
                // For example, with a left margin of -5 the point (3, -12) gives X = 8/21 and Y =
                // 21/21 = 1, the cap height.
                stroke.push_back({(x - src.left) * scale, (kHersheyBaseline - y) * scale, 1.0});
            }
            glyph.strokes.push_back(std::move(stroke));
        }
        font.glyphs[static_cast<std::size_t>(code)] = std::move(glyph);
    }
    return font;
}

}  // namespace vornik::fontconv
