/*
 * Describes GRBL 1.1 settings and reads and writes lists of them. A static table sorted by number
 * backs a binary-search lookup used to label settings. ParseGrblSettings and
 * ReadGrblSettingsBackup share one line splitter and one "$n=value" parser. The first skips
 * whatever does not match, since a controller listing has other lines. The second throws, naming
 * the line, on a malformed line, a non-numeric value or a repeated number. GrblSettingsBackup
 * writes text that the reader accepts: a ';' comment line, then one command per setting.
 */
#include "machine/grbl_settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

#include "config/number_format.h"

namespace vornik {

// Built once on the first call. Entries must stay in ascending number order because
// FindGrblSetting searches the table with lower_bound.
const std::vector<TGrblSettingInfo>& GrblSettingTable() {
    // GRBL 1.1's numbers, names and units; the sentences are ours.
    static const std::vector<TGrblSettingInfo> table = {
        {0, "Step pulse time", "microseconds", "length of each step pulse sent to the drivers"},
        {1, "Step idle delay", "milliseconds",
         "how long the motors stay powered after a motion; 255 keeps them on"},
        {2, "Step pulse invert", "mask", "axes whose step pulse is inverted (bit 0 X, 1 Y, 2 Z)"},
        {3, "Step direction invert", "mask", "axes that move the other way (bit 0 X, 1 Y, 2 Z)"},
        {4, "Invert step enable pin", "boolean", "the drivers' enable signal is active high"},
        {5, "Invert limit pins", "boolean", "limit switches read as triggered when high"},
        {6, "Invert probe pin", "boolean", "the probe reads as touching when high"},
        {10, "Status report options", "mask",
         "what status reports carry: bit 0 machine position, bit 1 buffer state"},
        {11, "Junction deviation", "millimeters", "how fast corners are taken: larger is faster and rougher"},
        {12, "Arc tolerance", "millimeters", "largest deviation of the short lines an arc is drawn with"},
        {13, "Report in inches", "boolean", "positions are reported in inches instead of millimetres"},
        {20, "Soft limits enable", "boolean", "refuse motions beyond the maximum travel (needs homing)"},
        {21, "Hard limits enable", "boolean", "stop at once when a limit switch triggers"},
        {22, "Homing cycle enable", "boolean",
         "the $H homing cycle is available and required after an alarm"},
        {23, "Homing direction invert", "mask", "axes that home towards the positive end"},
        {24, "Homing locate feed rate", "mm/min", "slow feed that finds the switch exactly"},
        {25, "Homing search seek rate", "mm/min", "fast feed that searches for the switch"},
        {26, "Homing switch debounce delay", "milliseconds", "wait for the switch to settle"},
        {27, "Homing switch pull-off distance", "millimeters",
         "how far the axis backs off the switch after homing"},
        {30, "Maximum spindle speed", "RPM", "the S value that gives full laser power or spindle speed"},
        {31, "Minimum spindle speed", "RPM", "the S value that gives the lowest power"},
        {32, "Laser-mode enable", "boolean",
         "laser mode: moves do not stop for power changes, M4 scales power with speed"},
        {100, "X-axis travel resolution", "step/mm", "steps of the X motor per millimetre"},
        {101, "Y-axis travel resolution", "step/mm", "steps of the Y motor per millimetre"},
        {102, "Z-axis travel resolution", "step/mm", "steps of the Z motor per millimetre"},
        {110, "X-axis maximum rate", "mm/min", "the fastest the X axis moves, rapids included"},
        {111, "Y-axis maximum rate", "mm/min", "the fastest the Y axis moves, rapids included"},
        {112, "Z-axis maximum rate", "mm/min", "the fastest the Z axis moves, rapids included"},
        {120, "X-axis acceleration", "mm/sec^2", "how quickly X changes speed"},
        {121, "Y-axis acceleration", "mm/sec^2", "how quickly Y changes speed"},
        {122, "Z-axis acceleration", "mm/sec^2", "how quickly Z changes speed"},
        {130, "X-axis maximum travel", "millimeters", "length of the X axis, for soft limits"},
        {131, "Y-axis maximum travel", "millimeters", "length of the Y axis, for soft limits"},
        {132, "Z-axis maximum travel", "millimeters", "length of the Z axis, for soft limits"},
    };
    return table;
}

const TGrblSettingInfo* FindGrblSetting(int n) {
    const auto& table = GrblSettingTable();
    // lower_bound returns the first entry whose number is at least n. For n = 7 it lands on 10,
    // which differs from 7, so null is returned.
    const auto it = std::lower_bound(table.begin(), table.end(), n,
                                     [](const TGrblSettingInfo& i, int number) { return i.number < number; });
    return it != table.end() && it->number == n ? &*it : nullptr;
}

namespace {

// "$n=value" at the start of a trimmed line: n and the value up to a blank.
bool SplitSettingLine(std::string_view line, int& number, std::string_view& value) {
    // Requires "$", a digit and at least one more character, so lines like "$$" or "$H" are
    // rejected because their second character is not a digit.
    if (line.size() < 3 || line[0] != '$' || !std::isdigit(static_cast<unsigned char>(line[1]))) return false;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    // The number is the text between "$" and the first "="; when ParseInteger yields nothing or a
    // number outside 0..100000, the whole line is rejected.
    const auto n = ParseInteger(line.substr(1, eq - 1));
    if (!n || *n < 0 || *n > 100000) return false;
    number = static_cast<int>(*n);
    // The value is trimmed, then cut at the first blank, tab or "(": "$0=10 (step pulse, usec)"
    // gives "10". An empty value such as "$1=" still returns true here.
    value = TrimBlanks(line.substr(eq + 1));
    value = value.substr(0, value.find_first_of(" \t("));
    return true;
}

// Calls f with a 1-based line number and each line, stripped of a trailing carriage return and
// surrounding blanks. A final newline adds no empty line because the loop ends once the text is
// empty, while blank lines in the middle are still passed on.
template <class F>
void ForEachLine(std::string_view text, F&& f) {
    std::size_t lineNo = 0;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        // When no newline remains, the rest of the text is this line and the remaining text
        // becomes empty, which ends the loop.
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        f(++lineNo, TrimBlanks(line));
    }
}

}  // namespace

std::vector<TGrblSetting> ParseGrblSettings(std::string_view listing) {
    std::vector<TGrblSetting> settings;
    ForEachLine(listing, [&](std::size_t, std::string_view line) {
        int n = 0;
        std::string_view value;
        // Lines that do not match, like "ok" or the banner, are dropped. Repeated numbers and
        // non-numeric values are kept as listed.
        if (SplitSettingLine(line, n, value)) settings.push_back({n, std::string(value)});
    });
    return settings;
}

std::string DescribeGrblSetting(const TGrblSetting& setting) {
    std::string text = GrblSettingCommand(setting);
    const TGrblSettingInfo* info = FindGrblSetting(setting.number);
    // A number missing from the table still gets its command text, followed by a marker instead of
    // a description.
    if (!info) return text + " (unknown setting)";
    return text + " (" + info->name + ", " + info->unit + "): " + info->meaning;
}

std::string GrblSettingCommand(const TGrblSetting& setting) {
    return "$" + std::to_string(setting.number) + "=" + setting.value;
}

std::string GrblSettingsBackup(const std::vector<TGrblSetting>& settings) {
    // The leading ';' line is one that ReadGrblSettingsBackup skips, so this output reads back in.
    std::string text = "; GRBL settings: restore with vornik-cli grbl --restore\n";
    for (const TGrblSetting& s : settings) text += GrblSettingCommand(s) + "\n";
    return text;
}

std::vector<TGrblSetting> ReadGrblSettingsBackup(std::string_view text) {
    std::vector<TGrblSetting> settings;
    ForEachLine(text, [&](std::size_t lineNo, std::string_view line) {
        // Skipped lines still advance lineNo, so error messages match the file's own line numbers.
        if (line.empty() || line[0] == ';') return;
        int n = 0;
        std::string_view value;
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        // Only the first 40 characters of the offending line are quoted in the message.
        if (!SplitSettingLine(line, n, value))
            throw std::invalid_argument(where + "\"" + std::string(line.substr(0, 40)) +
                                        "\" is no $n=value setting");
        // An unparseable value and an infinite or NaN result are both rejected. The stored value
        // keeps its original text, such as "500.000", rather than the parsed number.
        const auto number = ParseDouble(value);
        if (!number || !std::isfinite(*number))
            throw std::invalid_argument(where + "the value of $" + std::to_string(n) + " is not a number");
        // A number already read earlier makes its second line an error, which stops the whole
        // read.
        if (std::any_of(settings.begin(), settings.end(),
                        [&](const TGrblSetting& s) { return s.number == n; }))
            throw std::invalid_argument(where + "$" + std::to_string(n) + " is set twice");
        settings.push_back({n, std::string(value)});
    });
    // A text holding only comments or blank lines is an error, so an empty list is never returned.
    if (settings.empty()) throw std::invalid_argument("no $n=value setting in it");
    return settings;
}

}  // namespace vornik
