#include "simulation/machine_profile.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "config/file_util.h"
#include "config/ini_file.h"
#include "config/number_format.h"

namespace vornik {

namespace {

constexpr const char* kSection = "Machine";
constexpr const char* kAxes = "XYZ";
// A ring larger than any firmware's keeps a mistyped profile from making the
// estimate crawl: planning costs a little per queued block.
constexpr int kMaxPlannerBlocks = 1024;

const char* FamilyName(TFirmwareFamily f) {
    switch (f) {
        case TFirmwareFamily::Grbl:
            return "GRBL";
        case TFirmwareFamily::GrblHal:
            return "grblHAL";
        default:
            return "other";
    }
}

TFirmwareFamily FamilyFromName(std::string_view name) {
    if (EqualsNoCase(name, "GRBL")) return TFirmwareFamily::Grbl;
    if (EqualsNoCase(name, "grblHAL")) return TFirmwareFamily::GrblHal;
    return TFirmwareFamily::Other;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// The value of "$n=value": up to a blank or "(" (GRBL 0.9 adds a comment).
std::string_view SettingValue(std::string_view rest) {
    const auto end = rest.find_first_of(" \t(");
    return TrimBlanks(end == std::string_view::npos ? rest : rest.substr(0, end));
}

void ApplySetting(TMachineProfile& p, long long number, std::string_view text, std::size_t lineNo) {
    double* target = nullptr;
    if (number == 11)
        target = &p.JunctionDeviation;
    else if (number == 12)
        target = &p.ArcTolerance;
    else if (number >= 110 && number <= 112)
        target = &p.MaxRate[static_cast<std::size_t>(number - 110)];
    else if (number >= 120 && number <= 122)
        target = &p.Acceleration[static_cast<std::size_t>(number - 120)];
    if (!target && number != 32) return;  // settings the planner does not use
    const auto value = ParseDouble(text);
    if (!value)
        throw std::invalid_argument("line " + std::to_string(lineNo) + ": $" + std::to_string(number) + "=" +
                                    std::string(text) + " is not a number");
    if (target)
        *target = *value;
    else
        p.LaserMode = *value != 0;
}

// "[OPT:VNM,15,128]": option letters, queued planner blocks, receive buffer.
void ApplyOptions(TMachineProfile& p, std::string_view body) {
    const auto first = body.find(',');
    if (first == std::string_view::npos) return;
    const auto rest = body.substr(first + 1);
    const auto blocks = ParseInteger(rest.substr(0, rest.find(',')));
    if (blocks && *blocks >= 1 && *blocks < kMaxPlannerBlocks)
        p.PlannerBlocks = static_cast<int>(*blocks) + 1;
}

std::string AxisKey(const char* what, std::size_t axis) {
    return std::string(what) + kAxes[axis];
}

}  // namespace

void TMachineProfile::Validate() const {
    auto positive = [](double v) { return std::isfinite(v) && v > 0; };
    for (std::size_t i = 0; i < 3; ++i) {
        if (!positive(MaxRate[i]))
            throw std::invalid_argument(std::string("the ") + kAxes[i] + " maximum rate ($11" +
                                        std::to_string(i) + ") must be a positive number");
        if (!positive(Acceleration[i]))
            throw std::invalid_argument(std::string("the ") + kAxes[i] + " acceleration ($12" +
                                        std::to_string(i) + ") must be a positive number");
    }
    if (!std::isfinite(JunctionDeviation) || JunctionDeviation < 0)
        throw std::invalid_argument("the junction deviation ($11) must be zero or more");
    if (!positive(ArcTolerance))
        throw std::invalid_argument("the arc tolerance ($12) must be a positive number");
    if (PlannerBlocks < 1 || PlannerBlocks > kMaxPlannerBlocks)
        throw std::invalid_argument("the planner blocks must be 1 to " + std::to_string(kMaxPlannerBlocks));
}

TMachineProfile ParseGrblListing(std::string_view text) {
    TMachineProfile p;
    std::size_t lineNo = 0, settings = 0;
    while (!text.empty()) {
        const auto eol = text.find('\n');
        std::string_view line = TrimBlanks(text.substr(0, eol));
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line = TrimBlanks(line.substr(0, line.size() - 1));
        if (line.size() > 2 && line[0] == '$' && line[1] >= '0' && line[1] <= '9') {
            const auto eq = line.find('=');
            if (eq == std::string_view::npos) continue;
            const auto number = ParseInteger(line.substr(1, eq - 1));
            if (!number) continue;
            ApplySetting(p, *number, SettingValue(line.substr(eq + 1)), lineNo);
            ++settings;
        } else if (StartsWithNoCase(line, "[VER:")) {
            // "[VER:1.1h.20190825:]": the version, then the build date.
            const auto body = line.substr(5);
            p.Version = std::string(body.substr(0, body.find_first_of(":]")));
            if (auto dot = p.Version.find('.'); dot != std::string::npos)
                if (auto second = p.Version.find('.', dot + 1); second != std::string::npos)
                    p.Version.resize(second);
        } else if (StartsWithNoCase(line, "[OPT:")) {
            const auto body = line.substr(5);
            ApplyOptions(p, body.substr(0, body.find(']')));
        } else if (StartsWithNoCase(line, "[FIRMWARE:")) {
            p.Firmware = StartsWithNoCase(line.substr(10), "grblHAL") ? TFirmwareFamily::GrblHal
                                                                      : TFirmwareFamily::Other;
        } else if (StartsWithNoCase(line, "GrblHAL ")) {
            p.Firmware = TFirmwareFamily::GrblHal;
        } else if (StartsWithNoCase(line, "Grbl ")) {
            // The welcome banner: "Grbl 1.1h ['$' for help]".
            const auto v = line.substr(5);
            p.Version = std::string(v.substr(0, v.find(' ')));
        }
    }
    if (settings == 0) throw std::invalid_argument("no controller settings (\"$n=value\" lines of $$)");
    p.Validate();
    return p;
}

std::string MachineProfileText(const TMachineProfile& p) {
    IniFile ini;
    ini.WriteString(kSection, "Firmware", FamilyName(p.Firmware));
    ini.WriteString(kSection, "Version", p.Version);
    for (std::size_t i = 0; i < 3; ++i)
        ini.WriteString(kSection, AxisKey("MaxRate", i), FormatShortest(p.MaxRate[i]));
    for (std::size_t i = 0; i < 3; ++i)
        ini.WriteString(kSection, AxisKey("Acceleration", i), FormatShortest(p.Acceleration[i]));
    ini.WriteString(kSection, "JunctionDeviation", FormatShortest(p.JunctionDeviation));
    ini.WriteString(kSection, "ArcTolerance", FormatShortest(p.ArcTolerance));
    ini.WriteInteger(kSection, "PlannerBlocks", p.PlannerBlocks);
    ini.WriteBool(kSection, "LaserMode", p.LaserMode);
    return ini.ToText();
}

TMachineProfile ParseMachineProfile(std::string_view text) {
    const IniFile ini = IniFile::Parse(text);
    if (!ini.HasSection(kSection)) throw std::invalid_argument("no [Machine] section");
    TMachineProfile p;
    auto number = [&](const std::string& key, double def) {
        if (!ini.HasKey(kSection, key)) return def;
        const std::string value = ini.ReadString(kSection, key);
        const auto v = ParseDouble(value);
        if (!v) throw std::invalid_argument(key + "=" + value + " is not a number");
        return *v;
    };
    p.Firmware = FamilyFromName(ini.ReadString(kSection, "Firmware", FamilyName(p.Firmware)));
    p.Version = ini.ReadString(kSection, "Version", p.Version);
    for (std::size_t i = 0; i < 3; ++i) p.MaxRate[i] = number(AxisKey("MaxRate", i), p.MaxRate[i]);
    for (std::size_t i = 0; i < 3; ++i)
        p.Acceleration[i] = number(AxisKey("Acceleration", i), p.Acceleration[i]);
    p.JunctionDeviation = number("JunctionDeviation", p.JunctionDeviation);
    p.ArcTolerance = number("ArcTolerance", p.ArcTolerance);
    const double blocks = number("PlannerBlocks", p.PlannerBlocks);
    if (blocks != std::floor(blocks) || blocks < 1 || blocks > kMaxPlannerBlocks)
        throw std::invalid_argument("PlannerBlocks must be a whole number from 1 to " +
                                    std::to_string(kMaxPlannerBlocks));
    p.PlannerBlocks = static_cast<int>(blocks);
    p.LaserMode = ini.ReadBool(kSection, "LaserMode", p.LaserMode);
    p.Validate();
    return p;
}

std::filesystem::path MachineProfileFile(const std::filesystem::path& dataFolder, std::string_view name) {
    if (name.empty() || name.find_first_of("/\\") != std::string_view::npos || name == "." || name == "..")
        throw std::invalid_argument("\"" + std::string(name) + "\" is not a machine name");
    return dataFolder / "machines" / (std::string(name) + ".ini");
}

void SaveMachineProfile(const std::filesystem::path& dataFolder, std::string_view name,
                        const TMachineProfile& profile) {
    profile.Validate();
    const auto file = MachineProfileFile(dataFolder, name);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) throw std::runtime_error(file.parent_path().string() + ": cannot create the folder");
    WriteFileAtomic(file, MachineProfileText(profile));
}

TMachineProfile LoadMachineProfile(const std::filesystem::path& file) {
    const auto bytes = ReadFileBytes(file);
    if (!bytes) throw std::runtime_error(file.string() + ": cannot read the file");
    try {
        if (IniFile::Parse(*bytes).HasSection(kSection)) return ParseMachineProfile(*bytes);
        return ParseGrblListing(*bytes);
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(file.string() + ": " + e.what());
    }
}

namespace {

constexpr std::string_view kPostMachinesFile = "post_machines.ini";
constexpr std::string_view kPostMachinesSection = "Machines";

}  // namespace

std::vector<std::string> ListMachineProfiles(const std::filesystem::path& dataFolder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dataFolder / "machines", ec), end; !ec && it != end;
         it.increment(ec))
        if (it->path().extension() == ".ini" && it->is_regular_file(ec)) names.push_back(it->path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string PostMachine(const std::filesystem::path& dataFolder, std::string_view post) {
    const auto ini = IniFile::Load(dataFolder / kPostMachinesFile);
    return ini ? ini->ReadString(kPostMachinesSection, post) : std::string();
}

void SetPostMachine(const std::filesystem::path& dataFolder, std::string_view post, std::string_view name) {
    if (!name.empty()) MachineProfileFile(dataFolder, name);  // checks the name
    const auto file = dataFolder / kPostMachinesFile;
    IniFile ini = IniFile::Load(file).value_or(IniFile());
    if (name.empty())
        ini.DeleteKey(kPostMachinesSection, post);
    else
        ini.WriteString(kPostMachinesSection, post, name);
    WriteFileAtomic(file, ini.ToText());
}

std::optional<TMachineProfile> LoadPostMachine(const std::filesystem::path& dataFolder, std::string_view post) {
    const std::string name = PostMachine(dataFolder, post);
    if (name.empty()) return std::nullopt;
    return LoadMachineProfile(MachineProfileFile(dataFolder, name));
}

}  // namespace vornik
