/*
 * Replays the G-code lines before a start line to recover the modal state they reached, then emits
 * commands that restore it. For each line, a first pass over the G words sets units, plane, feed
 * mode, work coordinate system, distance mode and motion mode. A second pass reads F, S and M
 * words. A last pass updates the tracked absolute X/Y/Z. The output puts G90 and M5 before the
 * entry rapid so that move is absolute with the laser off, and restores G91 and the laser
 * afterwards.
 */
#include "machine/grbl_resume.h"

#include <array>
#include <cctype>
#include <cmath>
#include <optional>

#include "config/number_format.h"
#include "machine/grbl_cnc.h"

namespace vornik {

namespace {

// Rounds to four decimals with FormatFixed and TrimZeros. A tiny negative value can come out as
// "-0", which is replaced by "0".
std::string Number(double v) {
    std::string text = TrimZeros(FormatFixed(v, 4));
    return text == "-0" ? "0" : text;
}

}  // namespace

std::vector<std::string> ResumePreamble(const std::vector<std::string>& before) {
    std::optional<int> units, plane, feedMode, wcs, motion, spindle;
    bool relative = false;
    std::optional<double> feed, power;
    std::array<std::optional<double>, 3> at;  // absolute, program units
    for (const std::string& line : before) {
        const std::vector<TGcodeWord> words = GcodeWords(line);
        // lineRelative starts from the mode in force before this line and the G pass runs before
        // the axis pass, so a G90/G91 anywhere on a line governs that line's own coordinates.
        bool machineCoords = false, home = false, lineRelative = relative;
        for (const TGcodeWord& w : words) {
            if (w.Letter != 'G') continue;
            // G numbers are compared times ten so decimal codes stay apart: G53 gives 530, G92
            // gives 920, and G92.1 gives 921, which matches no branch.
            const int g = static_cast<int>(std::lround(w.Value * 10));
            if (g == 200 || g == 210)
                units = g / 10;
            else if (g == 170 || g == 180 || g == 190)
                plane = g / 10;
            else if (g == 930 || g == 940)
                feedMode = g / 10;
            else if (g >= 540 && g <= 590 && g % 10 == 0)
                wcs = g / 10;
            else if (g == 900)
                lineRelative = relative = false;
            else if (g == 910)
                lineRelative = relative = true;
            else if (g == 0 || g == 10 || g == 20 || g == 30)
                motion = g / 10;
            else if (g == 530)
                machineCoords = true;
            else if (g == 280 || g == 300)
                home = true;
            else if (g == 100 || g == 920)
                home = true;  // offsets change: the work position is unknown
        }
        for (const TGcodeWord& w : words) {
            if (w.Letter == 'F')
                feed = w.Value;
            else if (w.Letter == 'S')
                power = w.Value;
            else if (w.Letter == 'M') {
                const int m = static_cast<int>(std::lround(w.Value));
                if (m == 3 || m == 4 || m == 5)
                    spindle = m;
                else if (m == 2 || m == 30)
                    spindle = 5;  // program end turns the laser off
            }
        }
        // After a homing, G53 or offset change, every tracked axis is cleared and this line's
        // coordinates are ignored.
        if (home || machineCoords) {
            at = {};
            continue;
        }
        for (const TGcodeWord& w : words) {
            if (w.Letter < 'X' || w.Letter > 'Z') continue;
            auto& axis = at[static_cast<std::size_t>(w.Letter - 'X')];
            // A relative delta is added only to a known axis, so after G28 then G91 X5, X stays
            // unknown and is not moved to.
            if (!lineRelative)
                axis = w.Value;
            else if (axis)
                axis = *axis + w.Value;
        }
    }
    std::vector<std::string> out;
    if (units) out.push_back("G" + std::to_string(*units));
    if (plane) out.push_back("G" + std::to_string(*plane));
    if (feedMode) out.push_back("G" + std::to_string(*feedMode));
    if (wcs) out.push_back("G" + std::to_string(*wcs));
    // Emitted unconditionally, so the entry rapid is absolute and dark whatever mode the program
    // was in.
    out.push_back("G90");
    out.push_back("M5");
    std::string point;
    for (std::size_t i = 0; i < 3; ++i)
        if (at[i]) point += std::string(1, static_cast<char>('X' + i)) + Number(*at[i]);
    // With the laser off (M5 above): the entry move burns nothing.
    if (!point.empty()) out.push_back("G0" + point);
    // G0/G1 is restored as a zero-length move to the same point, which sets the mode without
    // moving; G2/G3 are not re-emitted.
    if (motion && *motion <= 1 && !point.empty()) out.push_back("G" + std::to_string(*motion) + point);
    if (feed) out.push_back("F" + Number(*feed));
    // Comes after the entry moves so that those are read as absolute.
    if (relative) out.push_back("G91");
    // M3/M4 carries the last S. When the laser was off or its mode never set, S alone is sent, so
    // later power-only lines keep the same value.
    if (spindle && *spindle != 5)
        out.push_back("M" + std::to_string(*spindle) + (power ? "S" + Number(*power) : std::string()));
    else if (power)
        out.push_back("S" + Number(*power));
    return out;
}

}  // namespace vornik
