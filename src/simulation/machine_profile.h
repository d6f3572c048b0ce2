#pragma once
// What a motion controller allows: the limits its planner works with when it
// turns G-code moves into motion. The time estimate that plans moves the way
// the controller does (motion_planner.h) reads nothing else.
//
// Units are the controller's own, whatever the program's: millimetres,
// mm/min for rates and mm/s^2 for accelerations (GRBL keeps its settings in
// millimetres even when it reports in inches).
//
// A profile comes from the controller's "$$" listing (and "$I" build info),
// typed or saved, and lives in the data folder as machines/NAME.ini.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornik {

enum class TFirmwareFamily { Grbl, GrblHal, Other };

struct TMachineProfile {
    TFirmwareFamily Firmware = TFirmwareFamily::Grbl;
    std::string Version = "1.1";  // as the controller reports it ("1.1h"); informative only
    // X, Y, Z: "$110".."$112" (mm/min) and "$120".."$122" (mm/s^2).
    std::array<double, 3> MaxRate{500, 500, 500};
    std::array<double, 3> Acceleration{10, 10, 10};
    double JunctionDeviation = 0.01;  // "$11", mm
    double ArcTolerance = 0.002;      // "$12", mm
    // Size of the planner's block ring. GRBL 1.1 has 16, 15 when built with
    // line numbers; the ring always keeps one slot free, so one block fewer
    // are queued at a time ("$I" reports that smaller number).
    int PlannerBlocks = 16;
    bool LaserMode = false;  // "$32": spindle changes do not stop the motion

    // Blocks queued at once: the executing one and those it can look ahead to.
    int QueuedBlocks() const { return PlannerBlocks > 2 ? PlannerBlocks - 1 : 1; }
    // Throws std::invalid_argument naming the first value a planner cannot
    // work with (rates and accelerations must be positive and finite, ...).
    void Validate() const;
    friend bool operator==(const TMachineProfile&, const TMachineProfile&) = default;
};

// Reads a controller listing: "$n=value" lines of "$$" (a comment after the
// value, as GRBL 0.9 printed, is ignored), and the "$I" lines "[VER:...]",
// "[OPT:...,blocks,rx]" and a grblHAL "[FIRMWARE:grblHAL]"; "ok", the welcome
// banner and blank lines are skipped. Settings the listing lacks keep the
// GRBL 1.1 defaults. Throws std::invalid_argument with the line number for a
// setting whose value is not a number, and when the text holds no setting.
TMachineProfile ParseGrblListing(std::string_view text);

// The INI text of a profile ([Machine] section) and back. Reading starts from
// the defaults; throws std::invalid_argument when the text has no [Machine]
// section or a value is unusable.
std::string MachineProfileText(const TMachineProfile& profile);
TMachineProfile ParseMachineProfile(std::string_view text);

// machines/NAME.ini in the data folder. Throws std::invalid_argument for a name
// that is empty or holds a path separator or "..".
std::filesystem::path MachineProfileFile(const std::filesystem::path& dataFolder, std::string_view name);
// Writes atomically; throws std::runtime_error naming the file on failure.
void SaveMachineProfile(const std::filesystem::path& dataFolder, std::string_view name,
                        const TMachineProfile& profile);

// A profile file: a saved profile (INI) or a saved listing, told apart by
// content. Throws std::runtime_error naming the file when it cannot be read,
// std::invalid_argument (with the file name) when it holds neither.
TMachineProfile LoadMachineProfile(const std::filesystem::path& file);

// The names of the profiles saved in the data folder, sorted.
std::vector<std::string> ListMachineProfiles(const std::filesystem::path& dataFolder);
// The profile chosen for a post (post_machines.ini in the data folder), or
// empty when none is. Setting an empty name removes the choice; setting a
// name checks it as MachineProfileFile does. Writes atomically; throws
// std::runtime_error naming the file on failure.
std::string PostMachine(const std::filesystem::path& dataFolder, std::string_view post);
void SetPostMachine(const std::filesystem::path& dataFolder, std::string_view post, std::string_view name);
// The profile chosen for the post, loaded, or nothing when none is chosen.
// Throws as LoadMachineProfile does when the chosen profile is unusable.
std::optional<TMachineProfile> LoadPostMachine(const std::filesystem::path& dataFolder, std::string_view post);

}  // namespace vornik
