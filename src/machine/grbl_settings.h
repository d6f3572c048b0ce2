#pragma once
// GRBL 1.1's settings as "$$" lists them: what each number is called, its
// unit and what it does, for the settings editor and `vornik-cli grbl
// --settings`; and the backup file of a controller's settings, one
// "$n=value" line each, which restores them line by line.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vornik {

struct TGrblSettingInfo {
    int number;
    const char* name;     // "X-axis maximum rate"
    const char* unit;     // "mm/min"; "boolean" and "mask" for switches and bit masks
    const char* meaning;  // one sentence
};

// Every setting of GRBL 1.1, by ascending number.
const std::vector<TGrblSettingInfo>& GrblSettingTable();
// The entry of setting n, or null for a number GRBL 1.1 does not have.
const TGrblSettingInfo* FindGrblSetting(int n);

struct TGrblSetting {
    int number = 0;
    std::string value;  // as listed, e.g. "500.000"
    bool operator==(const TGrblSetting&) const = default;
};

// The "$n=value" lines of a listing, in order; everything else ("ok", the
// banner, messages) is skipped. A comment after the value (GRBL 0.9 lists
// "$0=10 (step pulse, usec)") is not part of it.
std::vector<TGrblSetting> ParseGrblSettings(std::string_view listing);

// One listing line for a person: "$110=500.000 (X-axis maximum rate,
// mm/min): <meaning>"; "(unknown setting)" for numbers outside the table.
std::string DescribeGrblSetting(const TGrblSetting& setting);

// The backup text: a comment line, then "$n=value" a line.
std::string GrblSettingsBackup(const std::vector<TGrblSetting>& settings);
// Reads a backup text: "$n=value" lines (value a number), blank lines and
// lines starting with ";" skipped. Throws std::invalid_argument naming the
// first bad line ("line 3: ...") and for a text with no setting.
std::vector<TGrblSetting> ReadGrblSettingsBackup(std::string_view text);

// The command that writes one setting: "$n=value".
std::string GrblSettingCommand(const TGrblSetting& setting);

}  // namespace vornik
